// The renderer's settings, read through the Linux settings store.
#include "settings_file.h"

#include "settings/settings_store.h"
#include "settings_store.h"

namespace poromeki {

void LoadRenderSettings(const std::optional<std::string>& path, ClockSettings* settings) {
  FileProfileStore store(path ? *path : DefaultSettingsPath());
  LoadSettings(*settings, store);
}

}  // namespace poromeki
