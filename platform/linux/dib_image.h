// Decoding of the sprite bitmap files (device-independent bitmaps) into 0x00RRGGBB pixels for
// the Linux front-ends.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace poromeki {

struct DibImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // row-major, top-down, 0x00RRGGBB

  bool empty() const { return pixels.empty(); }
};

// The picture of a bitmap file (BITMAPFILEHEADER first), or an empty image when the bytes are
// not a whole, readable bitmap.
DibImage DecodeDib(std::span<const uint8_t> bytes);

}  // namespace poromeki
