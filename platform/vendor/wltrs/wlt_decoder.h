#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Decodes the simulated .wlt content (see wltrs.h) into 24-bit pixels, top row
// first, three bytes (blue, green, red) per pixel, no row padding.
std::optional<std::vector<uint8_t>> decodeWltPhoto(const std::vector<uint8_t>& wlt);
