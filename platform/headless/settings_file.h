// The renderer's settings: the settings file (the user's, or the one given), or the defaults.
#pragma once

#include <optional>
#include <string>

#include "settings/clock_settings.h"

namespace poromeki {

// Loads the settings from path, or from the user's settings file when path is empty. A missing
// file gives the defaults; nothing is created.
void LoadRenderSettings(const std::optional<std::string>& path, ClockSettings* settings);

}  // namespace poromeki
