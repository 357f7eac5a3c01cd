// A bare host for the configuration dialog alone: runs dialog 2003 the way the screen saver's
// configure mode does and exits with the dialog's result. Lets the dialog be driven before, and
// apart from, the full screen saver program.
#include <windows.h>

#include <scrnsave.h>

HINSTANCE hMainInstance = nullptr;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  hMainInstance = instance;
  if (!RegisterDialogClasses(instance)) {
    return 2;
  }
  return static_cast<int>(DialogBoxParamA(instance, MAKEINTRESOURCEA(DLG_SCRNSAVECONFIGURE),
                                          nullptr, ScreenSaverConfigureDialog, 0));
}
