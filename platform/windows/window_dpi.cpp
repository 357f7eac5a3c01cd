// The window's DPI, from user32's GetDpiForWindow where it exists, else from the device context;
// a monitor's from shcore's GetDpiForMonitor, else the system's.
#include "window_dpi.h"

namespace poromeki {

int32_t WindowDpi(HWND window) {
  using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
  const HMODULE user32 = GetModuleHandleA("user32.dll");
  const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowProc>(reinterpret_cast<void*>(
      user32 != nullptr ? GetProcAddress(user32, "GetDpiForWindow") : nullptr));
  if (getDpiForWindow != nullptr) {
    if (const UINT dpi = getDpiForWindow(window); dpi != 0)
      return static_cast<int32_t>(dpi);
  }
  int32_t dpi = 0;
  if (const HDC dc = GetDC(window)) {
    dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(window, dc);
  }
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int32_t MonitorDpi(HMONITOR monitor) {
  using GetDpiForMonitorProc = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  const HMODULE shcore = LoadLibraryA("shcore.dll");
  const auto getDpiForMonitor = reinterpret_cast<GetDpiForMonitorProc>(reinterpret_cast<void*>(
      shcore != nullptr ? GetProcAddress(shcore, "GetDpiForMonitor") : nullptr));
  UINT x = 0, y = 0;
  const bool known = getDpiForMonitor != nullptr && getDpiForMonitor(monitor, 0, &x, &y) == S_OK;
  if (shcore != nullptr)
    FreeLibrary(shcore);
  // The system DPI: what a window without a DPI of its own is shown at.
  return known && x != 0 ? static_cast<int32_t>(x) : WindowDpi(nullptr);
}

}  // namespace poromeki
