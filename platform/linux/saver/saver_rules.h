// The small decisions of the Linux saver that need no display: the timer period the event loop can
// wait, what counts as a preview window, how far the pointer may wander before a full-screen run
// ends, and the largest window side X can address.
#pragma once

#include <climits>
#include <cstdint>

#include "clip_block.h"

namespace poromeki {

// The shortest and longest timer periods the event loop waits for, in milliseconds.
constexpr int64_t kMinTimerPeriodMs = 10;
constexpr int64_t kMaxTimerPeriodMs = INT_MAX;

// The period for `interval` (units of 100 ms), kept within what the loop can wait: a hand-edited
// 0 or negative interval runs at the shortest period, a huge one at the longest.
constexpr int64_t SaverTimerPeriodMs(int32_t interval) {
  const int64_t period = static_cast<int64_t>(interval) * 100;
  if (period < kMinTimerPeriodMs)
    return kMinTimerPeriodMs;
  if (period > kMaxTimerPeriodMs)
    return kMaxTimerPeriodMs;
  return period;
}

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

// A full-screen run ends when the pointer is more than this many pixels, in x or in y, away from
// where it was when the run began.
constexpr int32_t kPointerSlackPixels = 4;
constexpr bool PointerMovedFar(int64_t dx, int64_t dy) {
  return dx > kPointerSlackPixels || dx < -kPointerSlackPixels || dy > kPointerSlackPixels ||
         dy < -kPointerSlackPixels;
}

// The largest window side X can address; sizes reported by the server never exceed it.
constexpr int32_t kMaxWindowSide = 32767;

}  // namespace poromeki
