// Choosing between XRandR's monitors and Xinerama's heads, and cutting them to the window that is
// drawn on.
#include "x11_monitors.h"

#include <algorithm>
#include <optional>

#include "saver/monitor_layout.h"

namespace poromeki {

std::vector<ScreenArea> PickMonitors(const std::vector<ScreenArea>& randr,
                                     const std::vector<ScreenArea>& xinerama) {
  // A tie goes to XRandR. Two empty lists give an empty one, which ClockAreas turns into a single
  // area for the whole window.
  return xinerama.size() > randr.size() ? xinerama : randr;
}

size_t MainMonitor(const std::vector<ScreenArea>& randr, const std::vector<ScreenArea>& xinerama,
                   std::optional<size_t> randrPrimary) {
  if (PickMonitors(randr, xinerama) != randr || !randrPrimary || *randrPrimary >= randr.size())
    return 0;
  return *randrPrimary;
}

namespace {

// A monitor's part inside a window of width x height at the root's origin, if any.
std::optional<ScreenArea> CutToWindow(const ScreenArea& m, int32_t width, int32_t height) {
  const int64_t left = std::max<int64_t>(m.x, 0);
  const int64_t top = std::max<int64_t>(m.y, 0);
  const int64_t right = std::min<int64_t>(static_cast<int64_t>(m.x) + std::max(m.width, 0), width);
  const int64_t bottom =
      std::min<int64_t>(static_cast<int64_t>(m.y) + std::max(m.height, 0), height);
  if (left >= right || top >= bottom)
    return std::nullopt;
  return ScreenArea{static_cast<int32_t>(left), static_cast<int32_t>(top),
                    static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

}  // namespace

std::vector<ScreenArea> ClockAreas(const std::vector<ScreenArea>& monitors, int32_t width,
                                   int32_t height) {
  std::vector<ScreenArea> areas;
  for (const ScreenArea& m : monitors) {
    const std::optional<ScreenArea> a = CutToWindow(m, width, height);
    if (a && std::find(areas.begin(), areas.end(), *a) == areas.end())
      areas.push_back(*a);
  }
  if (areas.size() < 2)
    return {ScreenArea{0, 0, std::max(width, 0), std::max(height, 0)}};
  return areas;
}

std::vector<ScreenArea> ChosenClockAreas(MonitorChoice choice,
                                         const std::vector<ScreenArea>& monitors, size_t main,
                                         int32_t width, int32_t height) {
  const std::vector<ScreenArea> whole = ClockAreas({}, width, height);
  if (choice != MonitorsOneAcross && choice != MonitorsMainOnly)
    choice = MonitorsEach;  // the Linux saver's own default
  // The monitors' parts inside the window, laid out by the core's rule of the choice.
  std::vector<MonitorDescription> parts;
  bool mainInside = false;
  for (size_t i = 0; i < monitors.size(); ++i) {
    if (const std::optional<ScreenArea> a = CutToWindow(monitors[i], width, height)) {
      parts.push_back({{a->x, a->y, a->x + a->width, a->y + a->height}, 96, i == main});
      mainInside = mainInside || i == main;
    }
  }
  if (choice == MonitorsMainOnly && !mainInside)
    return whole;
  ClockWindowPlan plans[kMaxSaverMonitors];
  const size_t count = PlanClockWindows(choice, parts.data(), parts.size(), plans);
  if (count < 2)
    return whole;  // one clock: over the whole window
  std::vector<ScreenArea> areas;
  for (size_t k = 0; k < count; ++k) {
    const ScreenRect& r = plans[k].rect;
    if (plans[k].clock)
      areas.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  return areas;
}

}  // namespace poromeki
