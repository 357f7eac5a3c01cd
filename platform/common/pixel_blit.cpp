// Frame copies and black fills on pixels in memory, clipped with the saver's 64-bit block rule so
// positions anywhere in the 32-bit range are safe.
#include "pixel_blit.h"

#include <algorithm>

namespace poromeki {

// Both drawing calls let ClipBlock reduce the request to the visible part, write just those rows,
// and return that block so a caller can tell what changed; MergeDamage then shortens a list of
// such rectangles. A copy is first limited to the frame's own size, which keeps reads inside its
// rows. A 32-pixel-wide frame at x = -10 gets srcX 10 and width 22, so its columns 10 to 31 land
// at target columns 0 to 21.
ClippedBlock CopyFramePixels(const PixelView& target, const DibImage& frame, int32_t x, int32_t y,
                             int32_t w, int32_t h) {
  const ClippedBlock b = ClipBlock(x, y, std::min(w, frame.width), std::min(h, frame.height),
                                   target.width, target.height);
  if (b.empty || frame.empty())
    return ClippedBlock{};
  for (int32_t row = 0; row < b.height; ++row) {
    const uint32_t* src =
        &frame
             .pixels[static_cast<size_t>(b.srcY + row) * frame.width + static_cast<size_t>(b.srcX)];
    uint32_t* dst =
        &target.pixels[static_cast<size_t>(b.y + row) * target.stride + static_cast<size_t>(b.x)];
    std::copy(src, src + b.width, dst);
  }
  return b;
}

ClippedBlock FillBlackPixels(const PixelView& target, int32_t x, int32_t y, int32_t w, int32_t h) {
  const ClippedBlock b = ClipBlock(x, y, w, h, target.width, target.height);
  if (b.empty)
    return b;
  for (int32_t row = 0; row < b.height; ++row) {
    uint32_t* dst =
        &target.pixels[static_cast<size_t>(b.y + row) * target.stride + static_cast<size_t>(b.x)];
    std::fill(dst, dst + b.width, 0u);
  }
  return b;
}

std::vector<PixelRect> MergeDamage(std::vector<PixelRect> rects) {
  std::erase_if(rects, [](const PixelRect& r) { return r.width <= 0 || r.height <= 0; });
  // Sorting by rows first and then by x puts joinable rectangles next to each other, so one pass
  // that looks only at the last merged rectangle is enough. Rectangles with a different y or
  // height stay separate even where they overlap.
  std::sort(rects.begin(), rects.end(), [](const PixelRect& a, const PixelRect& b) {
    if (a.y != b.y)
      return a.y < b.y;
    if (a.height != b.height)
      return a.height < b.height;
    if (a.x != b.x)
      return a.x < b.x;
    return a.width < b.width;
  });
  std::vector<PixelRect> merged;
  for (const PixelRect& r : rects) {
    if (!merged.empty()) {
      PixelRect& last = merged.back();
      // Right edges are 64-bit because x + width can pass the 32-bit range.
      const int64_t lastRight = static_cast<int64_t>(last.x) + last.width;
      // Same rows, and touching or overlapping: one rectangle over both.
      if (last.y == r.y && last.height == r.height && r.x <= lastRight) {
        // The maximum matters when r lies inside last: 0..64 followed by 10..20 must stay 64 wide.
        // Spans 0..32 and 32..64 touch and become 0..64, while one starting at 100 begins a new
        // rectangle.
        const int64_t right = std::max<int64_t>(lastRight, static_cast<int64_t>(r.x) + r.width);
        last.width = static_cast<int32_t>(right - last.x);
        continue;
      }
    }
    merged.push_back(r);
  }
  return merged;
}

}  // namespace poromeki
