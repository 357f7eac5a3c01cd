// The screen saver host: the process entry, the command line, the saver windows (full screen: one
// over every monitor, or one per monitor as the settings choose, re-made when the monitors change;
// or a child of the preview window) and closing the full-screen saver on input on any of them.
// The system's own work comes in through ScreenSaverProc, ScreenSaverConfigureDialog and
// RegisterDialogClasses; DefScreenSaverProc and hMainInstance are the host's.
#include "host.h"

#include "config_dialog.h"

#include <cstdint>

#include "profile_store.h"
#include "saver/host_command_line.h"
#include "saver/host_input.h"
#include "saver/monitor_layout.h"
#include "settings/settings_store.h"
#include "window_dpi.h"

HINSTANCE hMainInstance = nullptr;
HWND hMainWindow = nullptr;
WINBOOL fChildPreview = FALSE;

namespace poromeki {
namespace {

// The host's record of the saver windows of this process.
struct HostRecords {
  bool preview = false;
  bool armed = false;    // the windows are up: input and deactivation count from now on
  bool closing = false;  // WM_CLOSE is on its way
  PointerStart pointer;  // where the pointer was when the saver started
  MonitorChoice monitors = MonitorsUnset;  // the choice in force, once the settings are read
  bool arranging = false;  // windows are being made again: one destroyed or deactivated is not
                           // the saver's end
  HWND windows[kMaxSaverMonitors] = {};      // the full-screen windows (null: a free entry)
  ClockWindowPlan plans[kMaxSaverMonitors];  // what each was made from
};

HostRecords host;

constexpr UINT kParentWatchMs = 500;
// Posted to the thread when the monitors have changed: the windows are made again to match them.
constexpr UINT kMonitorsChanged = WM_APP + 7;

// A saver window of this process, also one being made (whose handle the host has not yet kept).
bool IsSaverWindow(HWND window) {
  char name[32] = {};
  DWORD process = 0;
  return window != nullptr && GetClassNameA(window, name, sizeof name) != 0 &&
         lstrcmpA(name, kSaverClassName) == 0 && GetWindowThreadProcessId(window, &process) != 0 &&
         process == GetCurrentProcessId();
}

bool IsInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_SETCURSOR;
}

// The messages ScreenSaverProc never sees.
bool KeptFromSaver(UINT message, WPARAM wParam) {
  if (message == WM_SETTEXT)
    return true;
  if (host.closing && (message == WM_TIMER || message == WM_PAINT || IsInputMessage(message)))
    return true;
  if (!host.preview && message == WM_SYSCOMMAND) {
    const WPARAM command = wParam & 0xFFF0;
    return command == SC_SCREENSAVE || command == SC_NEXTWINDOW || command == SC_PREVWINDOW;
  }
  return host.preview && (message == WM_HELP || message == WM_CONTEXTMENU);
}

LRESULT OnKeptMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:  // validated, so that it does not come back
    case WM_HELP:   // the preview's parent answers these
    case WM_CONTEXTMENU:
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return 0;
  }
}

// Input on any window ends them all.
void CloseSaver(HWND window) {
  if (!host.armed || host.closing)
    return;
  host.closing = true;
  if (host.preview) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return;
  }
  for (HWND own : host.windows) {
    if (own != nullptr)
      PostMessageA(own, WM_CLOSE, 0, 0);
  }
}

void OnMouseMove(HWND window) {
  POINT cursor;
  if (!GetCursorPos(&cursor))
    return;
  if (host.pointer.MovedAway(cursor.x, cursor.y))
    CloseSaver(window);
}

// What the full-screen saver does with a message before the platform's default handling;
// true when the message is answered here.
bool OnFullScreenMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(nullptr);
      result = TRUE;
      return true;
    case WM_MOUSEMOVE:
      OnMouseMove(window);
      return false;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL:
      CloseSaver(window);
      return false;
    case WM_ACTIVATE:  // another window of the saver becoming active is no reason to close
      if (LOWORD(wParam) == WA_INACTIVE && !host.arranging &&
          !IsSaverWindow(reinterpret_cast<HWND>(lParam)))
        CloseSaver(window);
      return false;
    case WM_DISPLAYCHANGE:  // every window hears of it; the windows are made again once per post
      PostThreadMessageA(GetCurrentThreadId(), kMonitorsChanged, 0, 0);
      return false;
    case WM_ACTIVATEAPP:  // (not while windows of gone monitors go: the keyboard comes back)
      if (wParam == FALSE && !host.arranging)
        CloseSaver(window);
      return false;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMSUSPEND)
        CloseSaver(window);
      return false;
    default:
      return false;
  }
}

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (KeptFromSaver(message, wParam))
    return OnKeptMessage(window, message, wParam, lParam);
  return ScreenSaverProc(window, message, wParam, lParam);
}

bool RegisterSaverClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = SaverWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(ID_APP));  // none: the icon is 102
  windowClass.hCursor = nullptr;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kSaverClassName;
  return RegisterClassA(&windowClass) != 0;
}

HWND CreatePreviewWindow(HINSTANCE instance, HWND parent) {
  RECT client{};
  GetClientRect(parent, &client);
  return CreateWindowExA(0, kSaverClassName, kPreviewTitle, WS_CHILD | WS_VISIBLE, 0, 0,
                         client.right - client.left, client.bottom - client.top, parent, nullptr,
                         instance, nullptr);
}

struct MonitorList {
  MonitorDescription monitors[kMaxSaverMonitors];
  size_t count = 0;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto& list = *reinterpret_cast<MonitorList*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (list.count < kMaxSaverMonitors && GetMonitorInfoA(monitor, &info)) {
    MonitorDescription& m = list.monitors[list.count++];
    m.rect = {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
    m.dpi = MonitorDpi(monitor);
    m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  }
  return TRUE;
}

// The windows the monitors call for now: one over the virtual screen for one clock across, one
// per monitor otherwise (the virtual screen when the system lists no monitor).
size_t PlanWindows(ClockWindowPlan* plans) {
  MonitorList list;
  if (host.monitors != MonitorsOneAcross)
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
  size_t count = PlanClockWindows(host.monitors, list.monitors, list.count, plans);
  if (count == 0) {
    const int32_t left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int32_t top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    plans[0] = ClockWindowPlan{};
    plans[0].clock = true;
    plans[0].rect = {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    count = 1;
  }
  return count;
}

// One topmost window for a plan. The one window across all monitors takes its scale from its own
// DPI, as the system gives it; a window of one monitor from the plan.
HWND CreateFullScreenWindow(HINSTANCE instance, ClockWindowPlan& plan) {
  const ScreenRect& r = plan.rect;
  return CreateWindowExA(WS_EX_TOPMOST, kSaverClassName, kFullScreenTitle, WS_POPUP | WS_VISIBLE,
                         r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                         instance, host.monitors == MonitorsOneAcross ? nullptr : &plan);
}

// Makes the windows match the plans: a window whose plan is gone is destroyed, a plan without a
// window gets one, and the others stay as they are. Gives false when no window could be made at
// all.
bool ArrangeWindows(HINSTANCE instance) {
  ClockWindowPlan plans[kMaxSaverMonitors];
  const size_t count = PlanWindows(plans);
  bool standing[kMaxSaverMonitors];
  for (size_t i = 0; i < kMaxSaverMonitors; ++i) standing[i] = host.windows[i] != nullptr;
  bool keep[kMaxSaverMonitors];
  size_t slotFor[kMaxSaverMonitors];
  MatchClockWindows(standing, host.plans, plans, count, keep, slotFor);
  host.arranging = true;
  for (size_t i = 0; i < kMaxSaverMonitors; ++i) {
    if (standing[i] && !keep[i]) {
      const HWND gone = host.windows[i];
      host.windows[i] = nullptr;
      DestroyWindow(gone);
    }
  }
  for (size_t k = 0; k < count; ++k) {
    const size_t slot = slotFor[k];
    if (slot < kMaxSaverMonitors) {
      host.plans[slot] = plans[k];
      host.windows[slot] = CreateFullScreenWindow(instance, host.plans[slot]);
    }
  }
  HWND first = nullptr;
  for (HWND own : host.windows) first = first != nullptr ? first : own;
  // A window that went may have had the keyboard: it comes back to one of the saver's.
  if (first != nullptr && !IsSaverWindow(GetForegroundWindow()))
    SetForegroundWindow(first);
  host.arranging = false;
  return first != nullptr;
}

int RunSaver(HINSTANCE instance, HWND parent) {
  if (parent != nullptr) {
    if (!IsWindow(parent))
      return 0;
    host.preview = true;
  } else if (const HWND running = FindWindowA(kSaverClassName, kFullScreenTitle)) {
    SetForegroundWindow(running);
    return 0;
  }
  if (!RegisterSaverClass(instance))
    return 0;
  HWND window = nullptr;
  if (host.preview) {
    window = CreatePreviewWindow(instance, parent);
  } else {
    ClockSettings settings;
    WinSettingsStore store;
    LoadSettings(settings, store.Store());
    host.monitors = EffectiveMonitors(settings, kWindowsMonitors);
    if (ArrangeWindows(instance)) {
      for (HWND own : host.windows) window = window != nullptr ? window : own;
    }
  }
  if (window == nullptr)
    return 0;
  hMainWindow = window;
  fChildPreview = host.preview;
  if (!host.preview) {
    SetCursor(nullptr);
    POINT cursor;
    if (GetCursorPos(&cursor)) {
      host.pointer.Restart(cursor.x, cursor.y);
    }
  }
  host.armed = true;
  // The preview watches its parent: when the parent's owner ends without destroying it (killed,
  // crashed, or just exited), the system removes both windows without telling this process, and
  // a timer of the window would go with it. A timer of the thread stays.
  if (host.preview)
    SetTimer(nullptr, 0, kParentWatchMs, nullptr);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (host.preview && message.message == WM_TIMER && message.hwnd == nullptr) {
      if (!IsWindow(window) || !IsWindow(parent))
        return 0;
      continue;
    }
    if (message.message == kMonitorsChanged && message.hwnd == nullptr) {
      // Every window of the old monitors may go before those of the new ones come: the saver
      // ends only when none could be made.
      if (!host.closing && host.monitors != MonitorsOneAcross && !ArrangeWindows(instance))
        return 0;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

int RunConfigure(HINSTANCE instance, HWND owner) {
  if (!RegisterDialogClasses(instance))
    return 0;
  return static_cast<int>(RunConfigureDialog(instance, owner));
}

}  // namespace
}  // namespace poromeki

LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!poromeki::host.preview) {
    LRESULT result = 0;
    if (poromeki::OnFullScreenMessage(window, message, wParam, lParam, result))
      return result;
  }
  // The saver ends with its last window (a window of a monitor that went away is not the last).
  if (message == WM_DESTROY) {
    for (HWND& own : poromeki::host.windows) {
      if (own == window)
        own = nullptr;
    }
    bool last = true;
    for (HWND own : poromeki::host.windows) last = last && own == nullptr;
    if ((last && !poromeki::host.arranging) || poromeki::host.preview)
      PostQuitMessage(0);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  using poromeki::HostMode;
  hMainInstance = instance;
  const poromeki::HostCommand command = poromeki::ParseHostCommandLine(commandLine);
  const HWND window = reinterpret_cast<HWND>(command.window);
  switch (command.mode) {
    case HostMode::FullScreen:
      return poromeki::RunSaver(instance, nullptr);
    case HostMode::Preview:
      return poromeki::RunSaver(instance, window);
    case HostMode::Configure:
      return poromeki::RunConfigure(instance, window != nullptr ? window : GetForegroundWindow());
    case HostMode::ConfigureUnowned:
      return poromeki::RunConfigure(instance, nullptr);
    case HostMode::ChangePassword:
    case HostMode::None:
      return 0;
  }
  return 0;
}
