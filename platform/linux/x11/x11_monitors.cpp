// Choosing between XRandR's monitors and Xinerama's heads, and cutting them to the window that is
// drawn on.
#include "x11_monitors.h"

#include <algorithm>

namespace poromeki {

std::vector<ScreenArea> PickMonitors(const std::vector<ScreenArea>& randr,
                                     const std::vector<ScreenArea>& xinerama) {
  // A tie goes to XRandR. Two empty lists give an empty one, which ClockAreas turns into a single
  // area for the whole window.
  return xinerama.size() > randr.size() ? xinerama : randr;
}

std::vector<ScreenArea> ClockAreas(const std::vector<ScreenArea>& monitors, int32_t width,
                                   int32_t height) {
  std::vector<ScreenArea> areas;
  for (const ScreenArea& m : monitors) {
    // Edges are computed in 64 bits because x + width can exceed int32_t. In a window 1920 wide, a
    // monitor at x 1280 with width 1280 has its right edge cut from 2560 to 1920, leaving an area
    // 640 wide.
    const int64_t left = std::max<int64_t>(m.x, 0);
    const int64_t top = std::max<int64_t>(m.y, 0);
    const int64_t right =
        std::min<int64_t>(static_cast<int64_t>(m.x) + std::max(m.width, 0), width);
    const int64_t bottom =
        std::min<int64_t>(static_cast<int64_t>(m.y) + std::max(m.height, 0), height);
    if (left >= right || top >= bottom)
      continue;
    const ScreenArea a{static_cast<int32_t>(left), static_cast<int32_t>(top),
                       static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
    // A linear search rather than a sort, so the areas stay in the monitors' order.
    if (std::find(areas.begin(), areas.end(), a) == areas.end())
      areas.push_back(a);
  }
  if (areas.size() < 2)
    return {ScreenArea{0, 0, std::max(width, 0), std::max(height, 0)}};
  return areas;
}

}  // namespace poromeki
