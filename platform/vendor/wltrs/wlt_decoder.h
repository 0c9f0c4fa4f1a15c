#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bmp_file.h"

// Decodes the simulated .wlt content (see wltrs.h) into a three-channel photo.
std::optional<quorl::bmp::Pixels> decodeWltPhoto(const std::vector<uint8_t>& wlt);
