// The window's DPI, from user32's GetDpiForWindow where it exists, else from the device context.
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

}  // namespace poromeki
