// The two drawing calls the clock is made of.
//
// A surface stands for the window's drawing context with the current frame selected into a memory
// context beside it: CopyFrame copies the top-left w x h pixels of the current frame to (x, y)
// unchanged, FillBlack paints the w x h block at (x, y) black. Both are clipped by the surface;
// positions are handed over as they are, also far outside the window.
#pragma once

#include <cstdint>

namespace poromeki {

class Surface {
 public:
  virtual ~Surface() = default;
  virtual void CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
  virtual void FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
};

}  // namespace poromeki
