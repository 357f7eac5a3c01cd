// The screen saver host's small decisions about input and timers, kept apart from the platform so
// they can be checked on their own.
#pragma once

#include <cstdint>

#include "saver/saver_window.h"

namespace poromeki {

struct ScreenPoint {
  int32_t x;
  int32_t y;
};

// How far, in pixels along either axis, the pointer may drift from where it was when the saver
// started before the saver closes. A move that did not move (the platform sends one when the
// window appears) and a jittery mouse stay below it.
constexpr int32_t kMouseMoveTolerance = 4;

// Whether a pointer that has moved by (dx, dy) pixels since the saver started has left the
// tolerance box. Front-ends whose positions are wider than 32 bits hand over the difference.
constexpr bool MouseMovedBeyondTolerance(int64_t dx, int64_t dy,
                                         int32_t tolerance = kMouseMoveTolerance) {
  return dx > tolerance || dx < -static_cast<int64_t>(tolerance) || dy > tolerance ||
         dy < -static_cast<int64_t>(tolerance);
}

// Whether the pointer now at `now` has left the tolerance box around `start`.
constexpr bool MouseMoveCloses(ScreenPoint start, ScreenPoint now,
                               int32_t tolerance = kMouseMoveTolerance) {
  return MouseMovedBeyondTolerance(static_cast<int64_t>(now.x) - start.x,
                                   static_cast<int64_t>(now.y) - start.y, tolerance);
}

// The pointer's closing rule of a full-screen run: the first position seen is where the pointer
// started (or the one a front-end sets with Restart, where it knows better: where the run began,
// or after the platform put the pointer elsewhere); a position that has left the tolerance box
// around it closes the run. Positions of one coordinate space, wider than 32 bits where need be.
class PointerStart {
 public:
  // Takes (x, y) as the start when none is known; true when it lies beyond the tolerance.
  constexpr bool MovedAway(int64_t x, int64_t y) {
    if (!known_) {
      Restart(x, y);
      return false;
    }
    return MouseMovedBeyondTolerance(x - x_, y - y_);
  }
  constexpr void Restart(int64_t x, int64_t y) {
    x_ = x;
    y_ = y;
    known_ = true;
  }

 private:
  bool known_ = false;
  int64_t x_ = 0;
  int64_t y_ = 0;
};

// The period a timer of periodMs milliseconds is given on a platform that takes periods from
// minimum to maximum as an unsigned 32-bit value. A hand-edited interval can make the period 0,
// negative or wider than 32 bits; converting such a value would wrap, so a period of 0 or less
// becomes the fastest the platform allows (which is what it does itself with 0) and one beyond the
// maximum becomes the maximum.
constexpr uint32_t PlatformTimerPeriod(int64_t periodMs, uint32_t minimum, uint32_t maximum) {
  if (periodMs <= static_cast<int64_t>(minimum))
    return minimum;
  if (periodMs >= static_cast<int64_t>(maximum))
    return maximum;
  return static_cast<uint32_t>(periodMs);
}

// The shortest and longest periods the front-ends' timers take: those of Windows' SetTimer
// (USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM), which the Linux loop and the page's timer keep too.
constexpr uint32_t kShortestTimerPeriodMs = 10;
constexpr uint32_t kLongestTimerPeriodMs = 0x7FFFFFFF;

// The clock timer's period for `interval` (units of 100 ms) on such a timer.
constexpr uint32_t ClockTimerPeriodMs(int32_t interval) {
  return PlatformTimerPeriod(TimerPeriodMs(interval), kShortestTimerPeriodMs,
                             kLongestTimerPeriodMs);
}

}  // namespace poromeki
