// The in-memory screen: copies and fills clipped to the screen, with 64-bit edge arithmetic so
// that positions anywhere in the 32-bit range are safe.
#include "raster.h"

#include <algorithm>

namespace poromeki {
namespace {

struct Span {
  int32_t from, to;  // [from, to) within [0, limit)
};

Span Clip(int32_t start, int32_t length, int32_t limit) {
  const int64_t from = std::max<int64_t>(start, 0);
  const int64_t to = std::min<int64_t>(static_cast<int64_t>(start) + std::max(length, 0), limit);
  if (to <= from)
    return {0, 0};
  return {static_cast<int32_t>(from), static_cast<int32_t>(to)};
}

}  // namespace

RasterTickPlatform::RasterTickPlatform(int32_t width, int32_t height, uint32_t seed)
    : random_(seed) {
  screen_.width = std::max(width, 0);
  screen_.height = std::max(height, 0);
  screen_.pixels.assign(static_cast<size_t>(screen_.width) * screen_.height, 0);
}

void RasterTickPlatform::CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (selected_ == nullptr)
    return;
  // Only the part of the frame that exists is copied.
  const Span xs = Clip(x, std::min(w, selected_->width), screen_.width);
  const Span ys = Clip(y, std::min(h, selected_->height), screen_.height);
  for (int32_t py = ys.from; py < ys.to; ++py) {
    const uint32_t* src = &selected_->pixels[static_cast<size_t>(py - y) * selected_->width];
    uint32_t* dst = &screen_.pixels[static_cast<size_t>(py) * screen_.width];
    std::copy(src + (xs.from - x), src + (xs.to - x), dst + xs.from);
  }
}

void RasterTickPlatform::FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) {
  const Span xs = Clip(x, w, screen_.width);
  const Span ys = Clip(y, h, screen_.height);
  for (int32_t py = ys.from; py < ys.to; ++py) {
    uint32_t* row = &screen_.pixels[static_cast<size_t>(py) * screen_.width];
    std::fill(row + xs.from, row + xs.to, 0u);
  }
}

FrameSize RasterTickPlatform::DescribeFrame(FrameHandle frame) {
  const auto* image = static_cast<const RasterImage*>(frame);
  if (image == nullptr || image->empty())
    return {0, 0};
  return {image->width, image->height};
}

ClientRect RasterTickPlatform::BeginDrawing() {
  return {0, 0, screen_.width, screen_.height};
}

bool RasterTickPlatform::SelectFrame(FrameHandle frame) {
  const auto* image = static_cast<const RasterImage*>(frame);
  if (image == nullptr || image->empty())
    return false;
  selected_ = image;
  return true;
}

int32_t RasterTickPlatform::NextRandom() {
  return static_cast<int32_t>(random_() >> 1);  // 0 .. 2^31 - 1, as rand() on this platform
}

void RasterTickPlatform::EndDrawing(bool) {
  selected_ = nullptr;
}

}  // namespace poromeki
