// preview-parent OUTFILE: a 152 x 112 popup at the screen's top-left corner standing in for the
// Display control panel's preview area. Writes its window number to OUTFILE and, while it has a
// child window, the child's class, title, visibility and client rectangle in parent coordinates
// to OUTFILE.child; as soon as the file OUTFILE.quit exists it ends as that file says: empty, it
// destroys its window and exits two seconds later; "exit", it exits at once without destroying
// its window; "terminate", the process is terminated. As soon as the file OUTFILE.repaint exists,
// the whole of a window is invalidated, to be erased and painted again (as when it is uncovered):
// its child, or the top-level window whose title the file holds; the file is then removed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string quitFile;
std::string childFile;
std::string repaintFile;
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kExitTimer = 2;

void ReportChild(HWND window) {
  const HWND child = GetWindow(window, GW_CHILD);
  if (child == nullptr)
    return;
  char className[64] = "", title[64] = "";
  GetClassNameA(child, className, sizeof className);
  GetWindowTextA(child, title, sizeof title);
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  // Written beside and moved over the report, which is read while it is rewritten each poll: a
  // reader sees the old line or the new one, never an emptied file.
  const std::string written = childFile + ".new";
  if (FILE* file = std::fopen(written.c_str(), "w")) {
    std::fprintf(file, "%s|%s|%d|%ld %ld %ld %ld\n", className, title,
                 IsWindowVisible(child) ? 1 : 0, rect.left, rect.top, rect.right, rect.bottom);
    if (std::fclose(file) == 0)
      MoveFileExA(written.c_str(), childFile.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

void Repaint(HWND window) {
  if (GetFileAttributesA(repaintFile.c_str()) == INVALID_FILE_ATTRIBUTES)
    return;
  char title[64] = "";
  if (FILE* file = std::fopen(repaintFile.c_str(), "r")) {
    if (std::fgets(title, sizeof title, file) == nullptr)
      title[0] = '\0';
    std::fclose(file);
  }
  title[std::strcspn(title, "\r\n")] = '\0';
  const HWND target = title[0] != '\0' ? FindWindowA(nullptr, title) : GetWindow(window, GW_CHILD);
  if (target != nullptr && InvalidateRect(target, nullptr, TRUE))
    DeleteFileA(repaintFile.c_str());
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kPollTimer) {
    ReportChild(window);
    Repaint(window);
  }
  if (message == WM_TIMER && wParam == kPollTimer &&
      GetFileAttributesA(quitFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
    char how[16] = "";
    if (FILE* file = std::fopen(quitFile.c_str(), "r")) {
      if (std::fgets(how, sizeof how, file) == nullptr)
        how[0] = '\0';
      std::fclose(file);
    }
    if (std::strncmp(how, "exit", 4) == 0)
      ExitProcess(0);
    if (std::strncmp(how, "terminate", 9) == 0)
      TerminateProcess(GetCurrentProcess(), 0);
    KillTimer(window, kPollTimer);
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    SetTimer(nullptr, kExitTimer, 2000, nullptr);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  const std::string outFile = commandLine;
  quitFile = outFile + ".quit";
  childFile = outFile + ".child";
  repaintFile = outFile + ".repaint";
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ParentProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = "PoromekiPreviewParent";
  RegisterClassA(&windowClass);
  const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "preview parent",
                                      WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 152, 112,
                                      nullptr, nullptr, instance, nullptr);
  if (window == nullptr)
    return 1;
  if (FILE* file = std::fopen(outFile.c_str(), "w")) {
    std::fprintf(file, "%llu\n",
                 static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    std::fclose(file);
  }
  SetTimer(window, kPollTimer, 100, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == nullptr)
      break;  // the exit timer
    DispatchMessageA(&message);
  }
  return 0;
}
