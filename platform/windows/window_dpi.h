// The density a window is shown at, for the saver's sprite scale: the window's own DPI where the
// system reports one per window, else the screen's.
#pragma once

#include <windows.h>

#include <cstdint>

namespace poromeki {

// GetDpiForWindow (Windows 10 1607 and later, looked up at run time) for a per-monitor aware
// window: the DPI of the monitor it is on, for a window across several monitors the one Windows
// gives it (where most of it lies); elsewhere LOGPIXELSX of the window's drawing context, the
// system DPI. 96 when neither answers.
int32_t WindowDpi(HWND window);

// GetDpiForMonitor's effective DPI of a monitor (Windows 8.1 and later, looked up at run time);
// elsewhere the system DPI. 96 when neither answers.
int32_t MonitorDpi(HMONITOR monitor);

}  // namespace poromeki
