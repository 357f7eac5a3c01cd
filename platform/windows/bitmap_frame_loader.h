// The saver window's frame loading on Windows: the sprite bitmaps by name from the program's own
// resources, a message box for each one that fails, DeleteObject to free them.
#pragma once

#include <windows.h>

#include "saver/saver_window.h"

namespace poromeki {

class BitmapFrameLoader : public FrameLoader {
 public:
  BitmapFrameLoader(HINSTANCE module, HWND owner) : module_(module), owner_(owner) {}

  FrameHandle LoadFrame(const char* name) override;
  void ReportLoadFailure(const char* name) override;
  void FreeFrame(FrameHandle frame) override;

 private:
  HINSTANCE module_;
  HWND owner_;
};

}  // namespace poromeki
