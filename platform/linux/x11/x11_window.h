// The window the X11 saver draws on: one it is given (the root window, XScreenSaver's window,
// any window by identifier), which it draws on without taking its input, or one of its own
// (a resizable window, or a full-screen one that closes on input).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "saver_options.h"

namespace poromeki {

struct X11TargetWindow {
  Window window = 0;
  bool own = false;         // made by the saver, destroyed when it ends
  bool root = false;        // the root window itself
  bool fullscreen = false;  // closes on a key, a click or a mouse move
  bool preview = false;     // a preview (see IsPreviewWindow): no music
  bool shown = false;       // can show a picture: an own window once exposed, a foreign one mapped
  int32_t scale = 1;        // the sprites' integer scale: --scale, or the screen's Xft.dpi / 96
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  int32_t width = 0;
  int32_t height = 0;
  Atom wmDeleteWindow = 0;
  Cursor blankCursor = 0;
};

// Finds or makes the window the options ask for, selects the events the saver may take from it
// and settles the sprites' scale. False, with a one-line reason, when that cannot be done.
bool OpenTargetWindow(Display* display, const SaverOptions& options, X11TargetWindow* window,
                      std::string* error);

// Takes the keyboard and the pointer for a full-screen window once it is mapped; the pointer's
// position then is returned in (x, y) as the place a mouse move is measured from.
void GrabForFullscreen(Display* display, const X11TargetWindow& window, int* x, int* y);

// Destroys what OpenTargetWindow made (a foreign window is left alone).
void CloseTargetWindow(Display* display, X11TargetWindow& window);

}  // namespace poromeki
