// The parts of a window that get a clock of their own: one per monitor the window covers, as
// XRandR (or Xinerama) describes the monitors, so that no clock stands astride the seam between
// two of them; or, as the monitors choice says, one over the whole window or one on the main
// monitor only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "settings/clock_settings.h"

namespace poromeki {

struct ScreenArea {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenArea&) const = default;
};

// The monitors to lay the clocks out on: XRandR's, or the Xinerama heads where the server has
// more of those (Xephyr +xinerama lists one RandR monitor for all its screens). On a server whose
// Xinerama is RandR's own view of the CRTCs the two agree, and XRandR's monitors (which
// `xrandr --setmonitor` can split or join) are taken.
std::vector<ScreenArea> PickMonitors(const std::vector<ScreenArea>& randr,
                                     const std::vector<ScreenArea>& xinerama);

// The main monitor among those PickMonitors took: XRandR's primary one (`randrPrimary`, its index
// in `randr`, or none) where XRandR's were taken, else the first.
size_t MainMonitor(const std::vector<ScreenArea>& randr, const std::vector<ScreenArea>& xinerama,
                   std::optional<size_t> randrPrimary);

// The areas of a window of width x height at the root's origin that covers the given monitors
// (root coordinates): each monitor cut to the window, in the monitors' order, without empty ones
// and without repeats (mirrored monitors show one clock). Fewer than two such areas: the whole
// window is one.
std::vector<ScreenArea> ClockAreas(const std::vector<ScreenArea>& monitors, int32_t width,
                                   int32_t height);

// The areas that get a clock under the monitors choice, `monitors[main]` being the main monitor:
// for "each" those of ClockAreas; for "one across" the whole window; for "main only" the main
// monitor cut to the window (the rest of the window stays black), or the whole window where no
// other monitor is in it.
std::vector<ScreenArea> ChosenClockAreas(MonitorChoice choice,
                                         const std::vector<ScreenArea>& monitors, size_t main,
                                         int32_t width, int32_t height);

}  // namespace poromeki
