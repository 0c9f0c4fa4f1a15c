/*
 * Passes photo bytes through a file-based decoder and returns the whitened image, with a temporary
 * folder holding both files meanwhile.
 */
#include "card_photo.h"

#include <fstream>

#include "photo_whitening.h"
#include "private_temp_folder.h"

namespace {

// The decoder's interface selector for photo files read by this reader.
constexpr int kDecoderInterface = 2;

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Flushing before the test brings out write errors that buffering would hide.
  return static_cast<bool>(out.flush());
}

}  // namespace

ImagePtr decodeCardPhoto(const WltEntryPoints& wlt, const uint8_t* photo, size_t size) {
  const quorl::plugin::PrivateTempFolder folder("idcard_quorl");
  const std::string wltPath = folder.filePath("zp.wlt");
  if (wltPath.empty() || !writeFile(wltPath, photo, size)) {
    return nullptr;
  }
  // The decoder's result is not looked at: success is judged by whether zp.bmp loads.
  wlt.GetBmp(wltPath.c_str(), kDecoderInterface);
  ImagePtr image(jxLoadImage(folder.filePath("zp.bmp").c_str(), 0));
  if (image) {
    quorl::plugin::whitenPhoto(image.get());
  }
  return image;
}
