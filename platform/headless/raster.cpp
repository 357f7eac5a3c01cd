// The in-memory screen: copies and fills clipped to the screen, with 64-bit edge arithmetic so
// that positions anywhere in the 32-bit range are safe.
#include "raster.h"

#include <algorithm>

#include "pixel_blit.h"

namespace poromeki {

RasterTickPlatform::RasterTickPlatform(int32_t width, int32_t height, uint32_t seed)
    : random_(seed) {
  screen_.width = std::max(width, 0);
  screen_.height = std::max(height, 0);
  screen_.pixels.assign(static_cast<size_t>(screen_.width) * screen_.height, 0);
}

void RasterTickPlatform::CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (selected_ != nullptr)
    CopyFramePixels(View(), *selected_, x, y, w, h);
}

void RasterTickPlatform::FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) {
  FillBlackPixels(View(), x, y, w, h);
}

PixelView RasterTickPlatform::View() {
  return {screen_.pixels.data(), screen_.width, screen_.height, screen_.width};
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
