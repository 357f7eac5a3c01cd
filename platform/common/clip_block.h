// The clipping of a cell to the pixels it is drawn on: whatever the clock's motion made of its
// position, the visible part comes out in the target's range (and in X's 16-bit coordinates).
#pragma once

#include <cstdint>

namespace poromeki {

// A block of w x h pixels at (x, y), clipped to a window of width x height. `srcX` and `srcY`
// say how far into the block the visible part starts (for copying from a frame). Empty when
// nothing of it is inside. Positions are whatever the clock's motion made of them; the result
// always fits X's 16-bit coordinates.
struct ClippedBlock {
  bool empty = true;
  int32_t x = 0, y = 0, width = 0, height = 0, srcX = 0, srcY = 0;
};

constexpr ClippedBlock ClipBlock(int32_t x, int32_t y, int32_t w, int32_t h, int32_t width,
                                 int32_t height) {
  ClippedBlock r;
  const int64_t left = x > 0 ? x : 0;
  const int64_t top = y > 0 ? y : 0;
  int64_t right = static_cast<int64_t>(x) + (w > 0 ? w : 0);
  int64_t bottom = static_cast<int64_t>(y) + (h > 0 ? h : 0);
  if (right > width)
    right = width;
  if (bottom > height)
    bottom = height;
  if (left >= right || top >= bottom)
    return r;
  r.empty = false;
  r.x = static_cast<int32_t>(left);
  r.y = static_cast<int32_t>(top);
  r.width = static_cast<int32_t>(right - left);
  r.height = static_cast<int32_t>(bottom - top);
  r.srcX = static_cast<int32_t>(left - x);
  r.srcY = static_cast<int32_t>(top - y);
  return r;
}

}  // namespace poromeki
