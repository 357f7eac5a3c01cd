// An in-memory screen for the clock: 0x00RRGGBB pixels that keep what earlier ticks left, as a
// real window does, and the tick platform that draws on it with a simulated clock.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "animation/animation.h"
#include "dib_image.h"
#include "pixel_blit.h"

namespace poromeki {

// Row-major, top-down 0x00RRGGBB pixels: the screen, and the frames decoded from the sprites.
using RasterImage = DibImage;

class RasterTickPlatform : public TickPlatform {
 public:
  // A black screen of the given size; frames are RasterImage pointers given as FrameHandle.
  RasterTickPlatform(int32_t width, int32_t height, uint32_t seed);

  const RasterImage& screen() const { return screen_; }
  // The local time the next tick reads.
  void SetLocalTime(LocalTime t) { time_ = t; }

  void CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) override;
  FrameSize DescribeFrame(FrameHandle frame) override;
  ClientRect BeginDrawing() override;
  bool SelectFrame(FrameHandle frame) override;
  LocalTime ReadLocalTime() override { return time_; }
  int32_t NextRandom() override;
  void EndDrawing(bool selected) override;

 private:
  PixelView View();

  RasterImage screen_;
  const RasterImage* selected_ = nullptr;
  LocalTime time_{0, 0, 0};
  std::mt19937 random_;
};

}  // namespace poromeki
