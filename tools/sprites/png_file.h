// PNG files of 8-bit RGB or RGBA pixels, written with libpng (the contact sheet, the
// application icon).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace poromeki::sprites {

// Writes width x height pixels, row-major with `channels` bytes each (3: RGB, 4: RGBA), as a PNG
// file; false when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height,
              int channels);

}  // namespace poromeki::sprites
