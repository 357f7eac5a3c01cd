// The screen saver host: the process entry, the command line, the saver window (full screen over
// every monitor, or a child of the preview window) and closing the full-screen saver on input.
// The system's own work comes in through ScreenSaverProc, ScreenSaverConfigureDialog and
// RegisterDialogClasses; DefScreenSaverProc and hMainInstance are the host's.
#include "host.h"

#include "config_dialog.h"

#include <cstdint>

#include "saver/host_command_line.h"
#include "saver/host_input.h"

HINSTANCE hMainInstance = nullptr;
HWND hMainWindow = nullptr;
WINBOOL fChildPreview = FALSE;

namespace poromeki {
namespace {

// The host's record of the one saver window of this process.
struct HostRecords {
  bool preview = false;
  bool armed = false;    // the window is up: input and deactivation count from now on
  bool closing = false;  // WM_CLOSE is on its way
  PointerStart pointer;  // where the pointer was when the saver started
};

HostRecords host;

constexpr UINT kParentWatchMs = 500;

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

void CloseSaver(HWND window) {
  if (!host.armed || host.closing)
    return;
  host.closing = true;
  PostMessageA(window, WM_CLOSE, 0, 0);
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
bool OnFullScreenMessage(HWND window, UINT message, WPARAM wParam, LRESULT& result) {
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
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE)
        CloseSaver(window);
      return false;
    case WM_ACTIVATEAPP:
      if (wParam == FALSE)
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

HWND CreateFullScreenWindow(HINSTANCE instance) {
  return CreateWindowExA(WS_EX_TOPMOST, kSaverClassName, kFullScreenTitle, WS_POPUP | WS_VISIBLE,
                         GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                         GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                         nullptr, nullptr, instance, nullptr);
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
  const HWND window =
      host.preview ? CreatePreviewWindow(instance, parent) : CreateFullScreenWindow(instance);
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
    if (poromeki::OnFullScreenMessage(window, message, wParam, result))
      return result;
  }
  if (message == WM_DESTROY)
    PostQuitMessage(0);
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
