// The clock's two drawing calls on 0x00RRGGBB pixels in memory (an in-memory screen, a shared
// memory buffer of a compositor): a frame copy and a black fill, clipped to the pixels, each
// giving back the rectangle it changed.
#pragma once

#include <cstdint>
#include <vector>

#include "dib_image.h"
#include "clip_block.h"

namespace poromeki {

// Row-major pixels, `stride` pixels from one row to the next.
struct PixelView {
  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

// Copies the top-left w x h pixels of `frame` (no more than it has) to (x, y).
ClippedBlock CopyFramePixels(const PixelView& target, const DibImage& frame, int32_t x, int32_t y,
                             int32_t w, int32_t h);
// Paints the w x h block at (x, y) black.
ClippedBlock FillBlackPixels(const PixelView& target, int32_t x, int32_t y, int32_t w, int32_t h);

// Rectangles in pixels, as a drawing damaged them.
struct PixelRect {
  int32_t x, y, width, height;
  bool operator==(const PixelRect&) const = default;
};

// The same pixels in fewer rectangles: repeats dropped, rectangles that lie side by side in the
// same rows joined. Empty rectangles are dropped.
std::vector<PixelRect> MergeDamage(std::vector<PixelRect> rects);

}  // namespace poromeki
