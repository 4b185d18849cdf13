#pragma once
// A minimal PNG encoder (8-bit RGB, no interlace) for the demo pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace ql {

// `rgb` holds width × height × 3 bytes, rows top to bottom. Empty on a size mismatch.
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

} // namespace ql
