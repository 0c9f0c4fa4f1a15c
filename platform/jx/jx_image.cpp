// The image object and the screen bitmap of the core library.
#include "bmp_file.h"
#include "jx.h"

#include <cstring>
#include <new>

// The struct is only declared in jx.h, so plug-ins hold it by pointer and do not depend on its
// layout.
struct JxImage {
  quorl::bmp::Pixels pixels;
};

// A bitmap owns its own copy of the pixels, so changing or releasing the source image leaves it as
// it is.
struct JxBitmap {
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::vector<unsigned char> bits;
};

extern "C" {

JxImage* jxLoadImage(const char* path, int) {
  if (!path)
    return nullptr;
  auto pixels = quorl::bmp::read(path);
  if (!pixels)
    return nullptr;
  return new (std::nothrow) JxImage{std::move(*pixels)};
}

JxImage* jxCreateImage(const int* size, int channels, const unsigned char* pixels, int bytesPerRow, int) {
  if (!size || !pixels || (channels != 1 && channels != 3))
    return nullptr;
  const int width = size[0];
  const int height = size[1];
  // The sides are bounded before width * channels is worked out. A three-channel image 5 pixels
  // wide needs rows at least 15 bytes apart.
  if (width <= 0 || height <= 0 || width > quorl::bmp::kMaxSide || height > quorl::bmp::kMaxSide ||
      bytesPerRow < width * channels)
    return nullptr;
  auto* image = new (std::nothrow) JxImage{quorl::bmp::Pixels::blank(width, height, channels)};
  if (!image)
    return nullptr;
  // Rows are copied one at a time because the two row distances can differ: 5 pixels of three
  // channels are 15 bytes, while the image's own rows are 16 apart. Padding is not read, so the
  // caller's last row may end with its last pixel.
  for (int y = 0; y < height; ++y)
    std::memcpy(image->pixels.row(y), pixels + static_cast<size_t>(y) * bytesPerRow, size_t(width) * channels);
  return image;
}

int jxGetImageProperty(const JxImage* image, int id) {
  if (!image)
    return -1;
  switch (id) {
    case JX_IMAGE_WIDTH:
      return image->pixels.width;
    case JX_IMAGE_HEIGHT:
      return image->pixels.height;
    case JX_IMAGE_CHANNELS:
      return image->pixels.channels;
    case JX_IMAGE_BYTES_PER_ROW:
      return image->pixels.bytesPerRow;
    default:
      return -1;
  }
}

// The pointer is good until the image is released. Step between rows by JX_IMAGE_BYTES_PER_ROW,
// not by width * channels.
unsigned char* jxGetImageData(JxImage* image) { return image ? image->pixels.data.data() : nullptr; }

void jxReleaseImage(JxImage* image) { delete image; }

HBITMAP jxCreateDDB(const JxImage* image, int) {
  if (!image)
    return nullptr;
  const quorl::bmp::Pixels& source = image->pixels;
  auto* bitmap = new (std::nothrow) JxBitmap;
  if (!bitmap)
    return nullptr;
  bitmap->width = source.width;
  bitmap->height = source.height;
  bitmap->bytesPerRow = source.width * 4;
  bitmap->bits.assign(static_cast<size_t>(bitmap->bytesPerRow) * source.height, 0);
  for (int y = 0; y < source.height; ++y) {
    const unsigned char* src = source.row(y);
    unsigned char* dst = bitmap->bits.data() + static_cast<size_t>(y) * bitmap->bytesPerRow;
    for (int x = 0; x < source.width; ++x) {
      const unsigned char* pixel = src + x * source.channels;
      // With one channel, last is 0 and the three colours take the same byte: grey 90 becomes 90,
      // 90, 90, 0. With three, 10, 20, 30 becomes 10, 20, 30, 0. The fourth byte keeps the zero
      // from assign.
      const int last = source.channels - 1;
      dst[4 * x] = pixel[0];
      dst[4 * x + 1] = pixel[last > 0 ? 1 : 0];
      dst[4 * x + 2] = pixel[last];
    }
  }
  return bitmap;
}

int jxGetBitmapInfo(HBITMAP bitmap, int* width, int* height, int* bytesPerRow) {
  if (!bitmap)
    return -1;
  if (width)
    *width = bitmap->width;
  if (height)
    *height = bitmap->height;
  if (bytesPerRow)
    *bytesPerRow = bitmap->bytesPerRow;
  return 0;
}

const unsigned char* jxGetBitmapBits(HBITMAP bitmap) { return bitmap ? bitmap->bits.data() : nullptr; }

int jxDeleteBitmap(HBITMAP bitmap) {
  if (!bitmap)
    return -1;
  delete bitmap;
  return 0;
}

}  // extern "C"
