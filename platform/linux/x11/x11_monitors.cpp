// Choosing between XRandR's monitors and Xinerama's heads, and cutting them to the window that is
// drawn on.
#include "x11_monitors.h"

#include <algorithm>
#include <optional>

namespace poromeki {

std::vector<ScreenArea> PickMonitors(const std::vector<ScreenArea>& randr,
                                     const std::vector<ScreenArea>& xinerama) {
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
  switch (choice) {
    case MonitorsOneAcross:
      return ClockAreas({}, width, height);
    case MonitorsMainOnly: {
      // Where the window covers more than one monitor: the main one alone.
      const std::vector<ScreenArea> areas = ClockAreas(monitors, width, height);
      const std::optional<ScreenArea> alone =
          main < monitors.size() ? CutToWindow(monitors[main], width, height) : std::nullopt;
      if (areas.size() < 2 || !alone)
        return ClockAreas({}, width, height);
      return {*alone};
    }
    default:
      return ClockAreas(monitors, width, height);
  }
}

}  // namespace poromeki
