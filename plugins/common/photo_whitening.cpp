/*
 * Reads an image's size, row length and channel count, then walks its pixel memory row by row and
 * overwrites nearly white values where they lie; without pixels or a positive size, nothing is
 * touched.
 */
#include "photo_whitening.h"

#include <cstddef>

namespace quorl::plugin {

void whitenPhoto(JxImage* image) {
  constexpr unsigned char kNearWhite = 240;
  const int width = jxGetImageProperty(image, JX_IMAGE_WIDTH);
  const int height = jxGetImageProperty(image, JX_IMAGE_HEIGHT);
  const int bytesPerRow = jxGetImageProperty(image, JX_IMAGE_BYTES_PER_ROW);
  const int channels = jxGetImageProperty(image, JX_IMAGE_CHANNELS);
  unsigned char* pixels = jxGetImageData(image);
  if (!pixels || width <= 0 || height <= 0)
    return;
  for (int y = 0; y < height; ++y) {
    unsigned char* p = pixels + static_cast<size_t>(y) * bytesPerRow;
    for (int x = 0; x < width; ++x) {
      if (channels == 3) {
        // (241, 250, 255) becomes white, while (250, 245, 240) stays, since 240 itself is not
        // enough.
        if (p[0] > kNearWhite && p[1] > kNearWhite && p[2] > kNearWhite)
          p[0] = p[1] = p[2] = 255;
        p += 3;
      } else {
        if (*p > kNearWhite)
          *p = 255;
        ++p;
      }
    }
  }
}

}  // namespace quorl::plugin
