// The saver window's frame loading on Windows: the sprite bitmaps by name from the program's own
// resources, each scaled once by a whole factor for the window's DPI, a message box for each one
// that fails, DeleteObject to free them; and the scaling itself, which the dialog's icon uses too.
#pragma once

#include <windows.h>

#include <cstdint>

#include "saver/saver_window.h"

namespace poromeki {

// A bitmap `scale` times as wide and as tall as `source`, of its kind (monochrome or the screen's),
// each pixel a scale x scale block (StretchBlt in COLORONCOLOR mode, which drops or repeats whole
// pixels and blends none), or null when it cannot be made. The source is left as it is.
HBITMAP ScaledCopy(HBITMAP source, int32_t scale);

class BitmapFrameLoader : public FrameLoader {
 public:
  // scale: the factor every bitmap is enlarged by, nearest neighbour (1 keeps the resource's).
  BitmapFrameLoader(HINSTANCE module, HWND owner, int32_t scale = 1)
      : module_(module), owner_(owner), scale_(scale) {}

  FrameHandle LoadFrame(const char* name) override;
  void ReportLoadFailure(const char* name) override;
  void FreeFrame(FrameHandle frame) override;

 private:
  HINSTANCE module_;
  HWND owner_;
  int32_t scale_;
};

}  // namespace poromeki
