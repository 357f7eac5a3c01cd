// poromeki-render: the clock drawn headless, tick after tick, on an in-memory screen, written as
// a PNG of the last tick or an animated GIF of every tick.
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "image_files.h"
#include "raster.h"
#include "render_options.h"
#include "saver/saver_window.h"
#include "settings/setting_overrides.h"
#include "sprite_frames.h"
#include "settings_file.h"

namespace poromeki {
namespace {

// Simulates the clock for a fixed number of timer ticks and saves what it drew. main parses the
// arguments and hands them to Run, which loads the settings, lets the command line override them,
// and computes the local time of each tick instead of waiting for it. The screen carries over from
// tick to tick, so a PNG shows what all of them left. The exit status is 1 when the output cannot
// be written and 2 for bad arguments.
LocalTime Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

// The local time tickIndex timer periods after the start, wrapping around midnight.
LocalTime TimeAtTick(LocalTime start, int64_t periodMs, int64_t tickIndex) {
  constexpr int64_t kDayMs = 24 * 3600 * 1000;
  int64_t ms = ((start.hour * 60 + start.minute) * 60 + start.second) * 1000LL;
  // Reducing both factors first keeps the product inside 64 bits without changing the remainder.
  // From 23:59:59 with a 1000 ms period, tick 2 gives 86401000 % 86400000 = 1000 ms, which is
  // 00:00:01.
  ms = (ms + (periodMs % kDayMs) * (tickIndex % kDayMs)) % kDayMs;
  // The remainder takes the dividend's sign, so a negative period can leave it below zero.
  if (ms < 0)
    ms += kDayMs;
  const auto s = static_cast<int32_t>(ms / 1000);
  return {s / 3600, s / 60 % 60, s % 60};
}

int Run(const RenderOptions& o) {
  ClockSettings settings;
  LoadRenderSettings(o.settingsFile, &settings);
  ApplySettingOverrides(o, settings);

  const uint32_t seed = o.seed ? *o.seed : static_cast<uint32_t>(std::time(nullptr));
  RasterTickPlatform platform(o.width, o.height, seed);
  EmbeddedFrameLoader loader(o.scale);
  SpriteFrames frames;
  LoadFrames(frames, loader);
  AnimationState state;

  const LocalTime start = o.time ? *o.time : Now();
  const int64_t periodMs = TimerPeriodMs(settings.interval);
  const bool gif = o.out.size() > 4 && o.out.compare(o.out.size() - 4, 4, ".gif") == 0;
  std::vector<RasterImage> shots;
  for (int32_t i = 0; i < o.ticks; ++i) {
    platform.SetLocalTime(TimeAtTick(start, periodMs, i));
    ClockTick(state, settings, frames, platform);
    if (gif)
      shots.push_back(platform.screen());
  }
  // The shots and the screen own their pixels, so the sprites can go before anything is written.
  FreeFrames(frames, loader);

  std::string error;
  // GIF delays are 16-bit hundredths of a second: 1000 ms becomes 100.
  const int delay = periodMs <= 0 ? 0 : static_cast<int>(std::min<int64_t>(periodMs / 10, 65535));
  const bool ok = gif ? WriteAnimatedGif(o.out, shots, delay, &error)
                      : WritePng(o.out, platform.screen(), &error);
  if (!ok) {
    std::fprintf(stderr, "poromeki-render: cannot write %s: %s\n", o.out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace poromeki

int main(int argc, char** argv) {
  const auto parsed = poromeki::ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "poromeki-render: %s (see --help)\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(poromeki::kRenderUsage, stdout);
    return 0;
  }
  return poromeki::Run(parsed.options);
}
