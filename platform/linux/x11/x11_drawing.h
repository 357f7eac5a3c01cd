// Drawing the clock on an X window the way the Windows saver draws it: each frame is a pixmap of
// the window's depth, a lit cell is an XCopyArea from it and an erased cell an XFillRectangle
// in black, straight onto the window, nothing composed off screen.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "animation/animation.h"
#include "saver/saver_window.h"
#include "x11_pixel_format.h"

namespace poromeki {

// The window's colours: computed from the visual's masks for true-colour visuals, allocated in
// the window's colour map for every other kind.
class X11Colours {
 public:
  X11Colours(Display* display, Visual* visual, Colormap colormap);
  ~X11Colours();
  X11Colours(const X11Colours&) = delete;
  X11Colours& operator=(const X11Colours&) = delete;

  unsigned long Pixel(uint32_t rgb);  // rgb as 0x00RRGGBB

 private:
  Display* display_;
  Colormap colormap_;
  std::optional<PixelFormat> trueColour_;
  std::map<uint32_t, unsigned long> allocated_;
};

// One loaded frame: a pixmap of w x h pixels.
struct X11Frame {
  Pixmap pixmap;
  int32_t width;
  int32_t height;
};

// Loads the frames as pixmaps for one window: the built-in bitmaps, or the BMP files of a
// directory, each scaled `scale` times (nearest neighbour) before the core sees its size. A
// failing entry gets one line on standard error.
class X11FrameLoader : public FrameLoader {
 public:
  X11FrameLoader(Display* display, Window window, Visual* visual, int depth, X11Colours& colours,
                 std::optional<std::string> spritesDir, int32_t scale = 1);
  FrameHandle LoadFrame(const char* name) override;
  void ReportLoadFailure(const char* name) override;
  void FreeFrame(FrameHandle frame) override;

 private:
  Display* display_;
  Window window_;
  Visual* visual_;
  int depth_;
  X11Colours& colours_;
  std::optional<std::string> spritesDir_;
  int32_t scale_;
};

// The platform side of one tick on an X window, or on an area of it (a monitor's part of the root
// window). The client size is the area's (for a whole window what its configure notices last
// said); positions are clipped to it, and moved to the area's place, before they reach the server.
class X11TickPlatform : public TickPlatform {
 public:
  X11TickPlatform(Display* display, Window window, unsigned long blackPixel);
  ~X11TickPlatform() override;
  X11TickPlatform(const X11TickPlatform&) = delete;
  X11TickPlatform& operator=(const X11TickPlatform&) = delete;

  void SetClientSize(int32_t width, int32_t height);
  // The area at (x, y) of the window that is this clock's client area.
  void SetArea(int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  void CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) override;
  FrameSize DescribeFrame(FrameHandle frame) override;
  ClientRect BeginDrawing() override;
  bool SelectFrame(FrameHandle frame) override;
  LocalTime ReadLocalTime() override;
  int32_t NextRandom() override;
  void EndDrawing(bool selected) override;

 private:
  Display* display_;
  Window window_;
  GC copyGc_;
  GC blackGc_;
  int32_t originX_ = 0;
  int32_t originY_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  const X11Frame* selected_ = nullptr;
};

}  // namespace poromeki
