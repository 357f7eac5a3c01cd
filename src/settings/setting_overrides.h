// Settings given on a front-end's command line, each overriding the settings file's value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/clock_settings.h"

namespace poromeki {

struct SettingOverrides {
  // Taken as given; the flags (fire, music) turn any non-zero value into 1.
  std::optional<int32_t> mode, interval, step, fire, music;
  std::optional<std::string> bgmFile;  // code page 932, cut to the record's 259 bytes
};

// Sets the fields that are given and leaves the others as loaded.
void ApplySettingOverrides(const SettingOverrides& overrides, ClockSettings& settings);

}  // namespace poromeki
