// What the screen saver host shares with the rest of the Windows front-end: the declarations of
// the platform's screen saver interface (ScreenSaverProc, DefScreenSaverProc, hMainInstance, the
// configuration dialog's procedure) and the class name of the saver window.
#pragma once

#include <windows.h>

#include <scrnsave.h>

#include "settings/clock_settings.h"

namespace poromeki {

constexpr const char* kSaverClassName = "WindowsScreenSaverClass";
constexpr const char* kFullScreenTitle = "Screen Saver";
constexpr const char* kPreviewTitle = "Preview";
// The monitor choice where the settings file holds none: one clock across all monitors.
constexpr MonitorChoice kWindowsMonitors = MonitorsOneAcross;

}  // namespace poromeki
