// Turning 0x00RRGGBB colours into the pixel values of a true-colour visual, from the visual's
// own red, green and blue masks: no pixel format is assumed (16-bit 5-6-5, 15-bit, 24-bit,
// 30-bit, BGR orders all follow from the masks).
#pragma once

#include <cstdint>

namespace poromeki {

struct ChannelLayout {
  uint32_t shift = 0;  // position of the mask's lowest bit
  uint32_t bits = 0;   // width of the mask; 0 for an empty mask
};

// The layout of one mask (its lowest run of set bits).
ChannelLayout LayoutOfMask(unsigned long mask);

class PixelFormat {
 public:
  PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask);
  // The pixel value for a 0x00RRGGBB colour, each channel scaled to its mask's width with
  // rounding (so black is 0 and white sets every mask bit).
  unsigned long Pack(uint32_t rgb) const;

 private:
  ChannelLayout red_, green_, blue_;
};

}  // namespace poromeki
