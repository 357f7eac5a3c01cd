// One tick's platform side on Windows: the window's drawing context, a memory context holding the
// current frame bitmap, BitBlt and the stock black brush, the C library's clock and generator.
#pragma once

#include <windows.h>

#include <cstdint>

#include "animation/animation.h"

namespace poromeki {

// What the tick made and gave back, for the test build that watches for leaks over a long run.
struct GdiTickStats {
  uint64_t ticks = 0;
  uint64_t drawn = 0;           // ticks whose frame was selected, so that they drew
  uint64_t acquired = 0;        // drawing contexts got or made, bitmaps selected
  uint64_t released = 0;        // and given back
  uint64_t failedReleases = 0;  // a release the platform refused, or a context still alive after
};

class GdiTickPlatform : public TickPlatform {
 public:
  explicit GdiTickPlatform(HWND window, GdiTickStats* stats = nullptr)
      : window_(window), stats_(stats) {}

  FrameSize DescribeFrame(FrameHandle frame) override;
  ClientRect BeginDrawing() override;
  bool SelectFrame(FrameHandle frame) override;
  LocalTime ReadLocalTime() override;
  int32_t NextRandom() override;
  void EndDrawing(bool selected) override;
  void CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) override;

 private:
  void CountRelease(bool ok);

  HWND window_;
  GdiTickStats* stats_;
  HDC windowDc_ = nullptr;
  HDC memoryDc_ = nullptr;
  HGDIOBJ replaced_ = nullptr;
};

}  // namespace poromeki
