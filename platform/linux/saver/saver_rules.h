// The small decisions of the Linux saver that need no display, shared by X11 and Wayland: what
// counts as a preview window, the keys that close a window of the saver's own (its size is the
// core's kOwnWindowWidth x kOwnWindowHeight), and the largest window side X can address. (The timer
// period and the pointer's slack are the core's, in saver/host_input.h.)
#pragma once

#include <cstdint>

#include "clip_block.h"
#include "saver/saver_window.h"

namespace poromeki {

// A window given by someone else that is smaller than this in either direction is a preview
// (a host's thumbnail): it shows the clock, but plays no music.
constexpr int32_t kPreviewMaxWidth = 320;
constexpr int32_t kPreviewMaxHeight = 240;
constexpr bool IsPreviewSize(int32_t width, int32_t height) {
  return width < kPreviewMaxWidth || height < kPreviewMaxHeight;
}

// Whether a foreign window is a preview. A window named with -window-id always is, whatever its
// size: that is how XScreenSaver's settings program (and other hosts) show a saver in a pane,
// while the daemon's full-screen run names its window in XSCREENSAVER_WINDOW. The root window
// never is; XSCREENSAVER_WINDOW's window is one when it is of preview size.
constexpr bool IsPreviewWindow(bool isRoot, bool fromWindowIdOption, int32_t width,
                               int32_t height) {
  if (isRoot)
    return false;
  return fromWindowIdOption || IsPreviewSize(width, height);
}

// The keys that close a window of the saver's own: q and Esc (keysyms, the same values in X11
// and XKB).
constexpr bool KeyClosesOwnWindow(uint32_t keysym) {
  return keysym == 0x0071 || keysym == 0x0051 || keysym == 0xff1b;
}

// The largest window side X can address; sizes reported by the server never exceed it.
constexpr int32_t kMaxWindowSide = 32767;

}  // namespace poromeki
