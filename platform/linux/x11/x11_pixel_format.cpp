// Pixel values from a visual's masks.
#include "x11_pixel_format.h"

namespace poromeki {
namespace {

unsigned long Scale(uint32_t value8, const ChannelLayout& c) {
  if (c.bits == 0)
    return 0;
  const uint64_t max = c.bits >= 64 ? UINT64_MAX : (uint64_t{1} << c.bits) - 1;
  // Adding 127 before dividing rounds to nearest: with 5 bits (max 31), 128 gives (3968 + 127) /
  // 255 = 16, and 255 gives exactly 31.
  const uint64_t scaled = (uint64_t{value8} * max + 127) / 255;
  return static_cast<unsigned long>(scaled << c.shift);
}

}  // namespace

ChannelLayout LayoutOfMask(unsigned long mask) {
  ChannelLayout c;
  // An empty mask has no set bit to stop the shift loop below, so it must leave here, with bits 0.
  if (mask == 0)
    return c;
  while (((mask >> c.shift) & 1) == 0) ++c.shift;
  while (c.shift + c.bits < sizeof(mask) * 8 && ((mask >> (c.shift + c.bits)) & 1) != 0) ++c.bits;
  if (c.bits > 16)
    c.bits = 16;  // no visual has wider channels; keeps the scaling within 64 bits
  return c;
}

PixelFormat::PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask)
    : red_(LayoutOfMask(redMask)), green_(LayoutOfMask(greenMask)), blue_(LayoutOfMask(blueMask)) {}

unsigned long PixelFormat::Pack(uint32_t rgb) const {
  // With 5-6-5 masks, 0xFF8000 packs as 31 << 11 | 32 << 5 | 0 = 0xFC00.
  return Scale((rgb >> 16) & 0xFF, red_) | Scale((rgb >> 8) & 0xFF, green_) |
         Scale(rgb & 0xFF, blue_);
}

}  // namespace poromeki
