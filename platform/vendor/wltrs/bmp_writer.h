#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a 24-bit bottom-up BMP file from pixels given top row first, three bytes
// (blue, green, red) per pixel without row padding.
bool writeBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels);
