// Cost of one clock tick per layout: on a platform that only counts the calls (the tick's own
// work) and on the in-memory screen with 32 x 32 frames (the tick plus the pixels it moves).
#include <benchmark/benchmark.h>

#include "animation/animation.h"
#include "raster.h"

namespace poromeki {
namespace {

// Drives ClockTick with the layout number taken from the benchmark's argument, keeping one
// AnimationState across the iterations so that setup stays outside the timed loop. The counting
// platform answers each query with a constant and adds up copies and fills, which become the
// calls/tick figure. The raster benchmark passes the same settings to a platform that has real
// pixels to move, so the gap between the two timings is the drawing.
class CountingPlatform : public TickPlatform {
 public:
  void CopyFrame(int32_t, int32_t, int32_t, int32_t) override { ++copies; }
  void FillBlack(int32_t, int32_t, int32_t, int32_t) override { ++fills; }
  FrameSize DescribeFrame(FrameHandle) override { return {32, 32}; }
  ClientRect BeginDrawing() override { return {0, 0, 1024, 768}; }
  bool SelectFrame(FrameHandle frame) override { return frame != nullptr; }
  LocalTime ReadLocalTime() override { return {12, 34, 56}; }
  int32_t NextRandom() override { return 12345; }
  void EndDrawing(bool) override {}
  int64_t copies = 0, fills = 0;
};

ClockSettings Settings(int32_t mode) {
  ClockSettings s;
  s.displayMode = mode;
  s.horizontalStep = 1;
  s.interval = 5;
  s.fireOnTheHour = 1;
  return s;
}

void BM_TickCountingCalls(benchmark::State& st) {
  const ClockSettings settings = Settings(static_cast<int32_t>(st.range(0)));
  // The handles are mere addresses: this platform tests them for null and never reads through
  // them. Fire handles start at byte 16, so kDanceLength may be at most 16 for the two sets to
  // stay apart, and kFireLength at most 8 to stay inside the array.
  static const char storage[24] = {};
  SpriteFrames frames;
  for (size_t i = 0; i < kDanceLength; ++i) frames.danceFrames[i] = &storage[i];
  for (size_t i = 0; i < kFireLength; ++i) frames.fireFrames[i] = &storage[16 + i];
  CountingPlatform platform;
  AnimationState state;
  for (auto _ : st) ClockTick(state, settings, frames, platform);
  // The totals cover the whole run, so they are divided by hand: 600 calls in 200 iterations show
  // as 3.
  st.counters["calls/tick"] = benchmark::Counter(
      static_cast<double>(platform.copies + platform.fills) / static_cast<double>(st.iterations()));
}
BENCHMARK(BM_TickCountingCalls)->Arg(1)->Arg(2)->Arg(3);

void BM_TickOnRaster(benchmark::State& st) {
  const ClockSettings settings = Settings(static_cast<int32_t>(st.range(0)));
  // Every table entry points at this one local picture, so it must outlive the loop.
  RasterImage frame;
  frame.width = frame.height = 32;
  frame.pixels.assign(32 * 32, 0x00FFCC00u);
  SpriteFrames frames;
  frames.danceFrames.fill(&frame);
  frames.fireFrames.fill(&frame);
  RasterTickPlatform platform(1024, 768, 1);
  // The same time of day as CountingPlatform reports, to keep the two benchmarks comparable.
  platform.SetLocalTime({12, 34, 56});
  AnimationState state;
  for (auto _ : st) ClockTick(state, settings, frames, platform);
}
BENCHMARK(BM_TickOnRaster)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
}  // namespace poromeki

BENCHMARK_MAIN();
