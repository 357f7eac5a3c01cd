// The screen saver host's small decisions about input and timers, kept apart from the platform so
// they can be checked on their own.
#pragma once

#include <cstdint>

namespace poromeki {

struct ScreenPoint {
  int32_t x;
  int32_t y;
};

// How far, in pixels along either axis, the pointer may drift from where it was when the saver
// started before the saver closes. A move that did not move (the platform sends one when the
// window appears) and a jittery mouse stay below it.
constexpr int32_t kMouseMoveTolerance = 4;

// Whether the pointer now at `now` has left the tolerance box around `start`.
constexpr bool MouseMoveCloses(ScreenPoint start, ScreenPoint now,
                               int32_t tolerance = kMouseMoveTolerance) {
  const int64_t dx = static_cast<int64_t>(now.x) - start.x;
  const int64_t dy = static_cast<int64_t>(now.y) - start.y;
  return dx > tolerance || -dx > tolerance || dy > tolerance || -dy > tolerance;
}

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

}  // namespace poromeki
