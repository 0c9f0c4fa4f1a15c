#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "jx.h"
#include "sdt_entry_points.h"

struct ImageRelease {
  void operator()(JxImage* image) const { jxReleaseImage(image); }
};
using ImagePtr = std::unique_ptr<JxImage, ImageRelease>;

// Decodes the card's photo bytes: they go to the decoder as "zp.wlt" in a private
// temporary folder, the decoder writes "zp.bmp" beside it, and the loaded photo
// comes back whitened. Both files and the folder are gone when this returns.
// Null when the photo cannot be decoded or loaded.
ImagePtr decodeCardPhoto(const WltEntryPoints& wlt, const uint8_t* photo, size_t size);
