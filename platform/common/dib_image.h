// Decoding of the sprite bitmap files (device-independent bitmaps) into 0x00RRGGBB pixels for
// the Linux front-ends, and their integer scaling for high-density screens.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "saver/saver_window.h"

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

// The largest integer scale the front-ends offer: the core's (a cell of 32 pixels becomes at most
// 256).
constexpr int32_t kMaxImageScale = kMaxSpriteScale;

// The image `factor` times as wide and as tall, each pixel repeated as a factor x factor block
// (nearest neighbour: no new colours, edges stay sharp). A factor of 1 or less, or an empty
// image, gives a copy; a factor above kMaxImageScale is taken as kMaxImageScale.
DibImage ScaleDibImage(const DibImage& image, int32_t factor);

}  // namespace poromeki
