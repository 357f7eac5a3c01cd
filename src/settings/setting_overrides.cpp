// Command-line overrides of the settings record.
#include "settings/setting_overrides.h"

#include <algorithm>
#include <cstring>

namespace poromeki {

// Copies the given options over a record that is already filled; a LoadSettings afterwards would
// undo them, since it sets the same six fields.
void ApplySettingOverrides(const SettingOverrides& overrides, ClockSettings& settings) {
  if (overrides.mode)
    settings.displayMode = *overrides.mode;
  if (overrides.interval)
    settings.interval = *overrides.interval;
  if (overrides.step)
    settings.horizontalStep = *overrides.step;
  if (overrides.fire)
    settings.fireOnTheHour = *overrides.fire != 0 ? 1 : 0;
  if (overrides.music)
    settings.bgmEnabled = *overrides.music != 0 ? 1 : 0;
  if (overrides.bgmFile) {
    // Keeps one byte for the terminator: in the 260-byte buffer a 300-byte name is cut to 259.
    const size_t n = std::min(overrides.bgmFile->size(), settings.bgmFile.size() - 1);
    std::memcpy(settings.bgmFile.data(), overrides.bgmFile->data(), n);
    settings.bgmFile[n] = '\0';
  }
}

}  // namespace poromeki
