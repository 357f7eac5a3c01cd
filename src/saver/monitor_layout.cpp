// PlanClockWindows: the monitors' rectangles and densities into the saver's windows; and
// MatchClockWindows: the standing windows matched to new plans when the monitors change.
#include "saver/monitor_layout.h"

#include "saver/saver_window.h"

namespace poromeki {
namespace {

bool IsEmpty(const ScreenRect& rect) {
  return rect.right <= rect.left || rect.bottom <= rect.top;
}

ClockWindowPlan PlanFor(const ScreenRect& rect, int32_t dpi, bool clock) {
  ClockWindowPlan plan;
  plan.rect = rect;
  plan.clock = clock;
  plan.dpi = dpi;
  plan.spriteScale = SpriteScaleForDpi(dpi);
  return plan;
}

}  // namespace

size_t PlanClockWindows(MonitorChoice choice, const MonitorDescription* monitors, size_t count,
                        ClockWindowPlan* plans) {
  // The monitors that get a window: non-empty, one per rectangle, at most kMaxSaverMonitors.
  size_t kept[kMaxSaverMonitors];
  size_t keptCount = 0;
  size_t main = count;
  for (size_t i = 0; i < count && keptCount < kMaxSaverMonitors; ++i) {
    if (IsEmpty(monitors[i].rect))
      continue;
    size_t twin = keptCount;  // the kept monitor of the same rectangle, if any
    for (size_t k = 0; k < keptCount && twin == keptCount; ++k)
      twin = monitors[kept[k]].rect == monitors[i].rect ? k : keptCount;
    if (monitors[i].primary && main == count)
      main = twin < keptCount ? kept[twin] : i;  // a mirrored main monitor: its twin's window
    if (twin == keptCount)
      kept[keptCount++] = i;
  }
  if (keptCount == 0)
    return 0;
  if (main == count)
    main = kept[0];

  if (choice != MonitorsEach && choice != MonitorsMainOnly) {
    ScreenRect all = monitors[kept[0]].rect;
    for (size_t k = 1; k < keptCount; ++k) {
      const ScreenRect& r = monitors[kept[k]].rect;
      all.left = r.left < all.left ? r.left : all.left;
      all.top = r.top < all.top ? r.top : all.top;
      all.right = r.right > all.right ? r.right : all.right;
      all.bottom = r.bottom > all.bottom ? r.bottom : all.bottom;
    }
    plans[0] = PlanFor(all, monitors[main].dpi, true);
    return 1;
  }
  for (size_t k = 0; k < keptCount; ++k) {
    const MonitorDescription& monitor = monitors[kept[k]];
    plans[k] = PlanFor(monitor.rect, monitor.dpi, choice == MonitorsEach || kept[k] == main);
  }
  return keptCount;
}

bool SamePlan(const ClockWindowPlan& a, const ClockWindowPlan& b) {
  return a.rect == b.rect && a.clock == b.clock && a.spriteScale == b.spriteScale;
}

void MatchClockWindows(const bool* standing, const ClockWindowPlan* plans,
                       const ClockWindowPlan* newPlans, size_t count, bool* keep, size_t* slotFor) {
  bool made[kMaxSaverMonitors] = {};  // a new plan with a window already
  for (size_t i = 0; i < kMaxSaverMonitors; ++i) {
    keep[i] = false;
    for (size_t k = 0; k < count && standing[i] && !keep[i]; ++k) {
      if (!made[k] && SamePlan(plans[i], newPlans[k]))
        keep[i] = made[k] = true;
    }
  }
  // Each window that stays has a new plan of its own, so the free slots suffice for the rest.
  size_t free = 0;
  for (size_t k = 0; k < count; ++k) {
    while (!made[k] && free < kMaxSaverMonitors && keep[free]) ++free;
    slotFor[k] = made[k] ? kMaxSaverMonitors : free++;
  }
}

}  // namespace poromeki
