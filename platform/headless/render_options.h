// The command line of poromeki-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "saver/saver_window.h"
#include "settings/setting_overrides.h"

namespace poromeki {

// The settings given on the command line (mode, step, interval, fire) and the rest.
struct RenderOptions : SettingOverrides {
  std::optional<LocalTime> time;  // the local time at the first tick; default now
  int32_t ticks = 1;
  int32_t width = kOwnWindowWidth;  // without --size: the own window's size times the scale
  int32_t height = kOwnWindowHeight;
  int32_t scale = 1;             // the sprites scaled this many times (1..kMaxImageScale)
  std::optional<uint32_t> seed;  // default: from the time
  std::optional<std::string> settingsFile;
  std::string out;
  bool help = false;
};

// Parses argv (without the program name). Returns the options, or an error message of one line.
struct ParsedRenderOptions {
  RenderOptions options;
  std::string error;  // empty on success
};
ParsedRenderOptions ParseRenderOptions(const std::vector<std::string>& args);

extern const char kRenderUsage[];

}  // namespace poromeki
