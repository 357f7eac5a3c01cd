// Where the full-screen saver puts its windows and clocks on the monitors it is given: one window
// over all of them with one clock, or one window per monitor, each with a clock of its own (or,
// with the main monitor only, a clock on the main one and the others black), each clock laid out
// in its own monitor's rectangle at its own monitor's sprite scale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/clock_settings.h"

namespace poromeki {

// A rectangle in screen coordinates (the virtual screen's: a monitor left of or above the main
// one has a negative origin); right and bottom are outside it.
struct ScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct MonitorDescription {
  ScreenRect rect;
  int32_t dpi = 96;      // the monitor's own density
  bool primary = false;  // the main monitor (the one at the origin)
};

// One full-screen window: where it stands, whether it shows a clock, and the clock's sprite scale
// (SpriteScaleForDpi of its monitor's density). The clock is laid out in the window's client area,
// which is `rect` moved to the origin. (All zero until planned, so a program's table of plans
// takes no room in its file.)
struct ClockWindowPlan {
  ScreenRect rect;
  bool clock = false;
  int32_t spriteScale = 0;
  int32_t dpi = 0;
};

// The most monitors the saver gives windows of their own; further ones stay as the system leaves
// them (the saver's windows do not cover them).
constexpr size_t kMaxSaverMonitors = 16;

// The windows for `choice` (MonitorsUnset is taken as one across) on `count` monitors:
// - one across: one window over the smallest rectangle holding every monitor, the virtual
//   screen, at the density of the main monitor (the first, when none is marked main);
// - each: one window per monitor in the monitors' order, each with its clock;
// - main only: the same windows, the clock only on the main monitor's (the first when none is
//   marked), the others black.
// Empty monitors are left out; monitors of the same rectangle (mirrored) get one window. Writes at
// most kMaxSaverMonitors plans to `plans` and gives their number (0 only when no monitor has an
// area: the caller falls back to the virtual screen).
size_t PlanClockWindows(MonitorChoice choice, const MonitorDescription* monitors, size_t count,
                        ClockWindowPlan* plans);

// Windows of the same plan: where one stands, the other would stand, with the same clock at the
// same scale (a density that gives the same scale is no change).
bool SamePlan(const ClockWindowPlan& a, const ClockWindowPlan& b);

// How the standing windows become those of `count` new plans when the monitors change: slot i of
// the kMaxSaverMonitors holds a window when `standing[i]` is set, made from `plans[i]`. A window
// whose plan is among the new ones stays as it is, its clock going on (`keep[i]`); the others go.
// A new plan that no staying window has gets a window in a slot left free (`slotFor[k]`, which is
// kMaxSaverMonitors for a plan whose window stays).
void MatchClockWindows(const bool* standing, const ClockWindowPlan* plans,
                       const ClockWindowPlan* newPlans, size_t count, bool* keep, size_t* slotFor);

}  // namespace poromeki
