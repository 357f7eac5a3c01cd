// The command line of poromeki-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "animation/animation.h"

namespace poromeki {

struct RenderOptions {
  // Settings given on the command line; each overrides the settings file's value.
  std::optional<int32_t> mode, step, interval, fire;
  std::optional<LocalTime> time;  // the local time at the first tick; default now
  int32_t ticks = 1;
  int32_t width = 1024;
  int32_t height = 768;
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
