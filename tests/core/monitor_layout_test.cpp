// PlanClockWindows: monitor rectangles and densities into the full-screen saver's windows, their
// clocks and their sprite scales, for each monitor choice; MatchClockWindows: the windows standing
// when the monitors change, kept, removed and added as the new monitors call for.
#include "saver/monitor_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace poromeki {
namespace {

// One window a plan should hold. Lists of these are compared by position, so they also fix the
// order of the windows, not just the set.
struct Expected {
  ScreenRect rect;
  bool clock;
  int32_t scale;
};

// Gives the planner room for kMaxSaverMonitors plans, then cuts the vector to the count it
// returns. The full size has to be there before the call, since the planner writes through a bare
// pointer; the resize afterwards only drops the unused tail.
std::vector<ClockWindowPlan> Plan(MonitorChoice choice, const std::vector<MonitorDescription>& m) {
  std::vector<ClockWindowPlan> plans(kMaxSaverMonitors);
  plans.resize(PlanClockWindows(choice, m.data(), m.size(), plans.data()));
  return plans;
}

void ExpectPlans(const std::vector<ClockWindowPlan>& plans, const std::vector<Expected>& expected) {
  // A wrong count ends this helper here, so the loop below can't index past the shorter list.
  ASSERT_EQ(plans.size(), expected.size());
  for (size_t i = 0; i < plans.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plans[i].rect, expected[i].rect);
    EXPECT_EQ(plans[i].clock, expected[i].clock);
    EXPECT_EQ(plans[i].spriteScale, expected[i].scale);
  }
}

// Wine's two monitors under Xephyr +xinerama: 1280 x 800 and 1024 x 768 beside it.
const std::vector<MonitorDescription> kSideBySide = {
    {{0, 0, 1280, 800}, 96, true},
    {{1280, 0, 2304, 768}, 96, false},
};

// A 200 % laptop as the main monitor and a 100 % monitor left of it, higher up.
const std::vector<MonitorDescription> kLeftOfMain = {
    {{0, 0, 2560, 1600}, 192, true},
    {{-1920, -200, 0, 880}, 96, false},
};

// The single window is the bounding box of the monitors: side by side, the right edge is 2304 from
// the second and the bottom 800 from the first, so it also covers the strip below the shorter
// monitor. The scale follows the main monitor: 2 from its density of 192, though the left one has
// 96. An unset choice plans the same as one across.
TEST(PlanClockWindows, OneAcrossIsOneWindowOverTheVirtualScreen) {
  ExpectPlans(Plan(MonitorsOneAcross, kSideBySide), {{{0, 0, 2304, 800}, true, 1}});
  ExpectPlans(Plan(MonitorsOneAcross, kLeftOfMain), {{{-1920, -200, 2560, 1600}, true, 2}});
  ExpectPlans(Plan(MonitorsUnset, kSideBySide), {{{0, 0, 2304, 800}, true, 1}});
}

// Plans come in the order the monitors are listed, each scaled by its own density: 96 gives 1, 192
// gives 2, and 144 is rounded up to 2.
TEST(PlanClockWindows, EachMonitorHasItsOwnClockAtItsOwnScale) {
  ExpectPlans(Plan(MonitorsEach, kSideBySide),
              {{{0, 0, 1280, 800}, true, 1}, {{1280, 0, 2304, 768}, true, 1}});
  ExpectPlans(Plan(MonitorsEach, kLeftOfMain),
              {{{0, 0, 2560, 1600}, true, 2}, {{-1920, -200, 0, 880}, true, 1}});
  // Mixed densities the other way round, and one at 150 %.
  ExpectPlans(Plan(MonitorsEach, {{{0, 0, 1920, 1080}, 96, true},
                                  {{1920, 0, 4800, 1920}, 192, false},
                                  {{0, 1080, 1920, 2160}, 144, false}}),
              {{{0, 0, 1920, 1080}, true, 1},
               {{1920, 0, 4800, 1920}, true, 2},
               {{0, 1080, 1920, 2160}, true, 2}});
}

// A monitor without the clock still gets a window, with its clock flag off and a scale from its
// own density. The second case shows that the main mark decides, not the place in the list.
TEST(PlanClockWindows, MainOnlyLeavesTheOthersBlack) {
  ExpectPlans(Plan(MonitorsMainOnly, kSideBySide),
              {{{0, 0, 1280, 800}, true, 1}, {{1280, 0, 2304, 768}, false, 1}});
  // The main monitor listed second, with a monitor at negative coordinates first.
  ExpectPlans(
      Plan(MonitorsMainOnly, {{{-1024, 0, 0, 768}, 96, false}, {{0, 0, 2560, 1600}, 192, true}}),
      {{{-1024, 0, 0, 768}, false, 1}, {{0, 0, 2560, 1600}, true, 2}});
}

// The first monitor stands in as the main one for both purposes: it gets the clock under main
// only, and its density of 192 gives the scale 2 for the window across both.
TEST(PlanClockWindows, NoMonitorMarkedMainTakesTheFirst) {
  const std::vector<MonitorDescription> unmarked = {{{0, 0, 800, 600}, 192, false},
                                                    {{800, 0, 1600, 600}, 96, false}};
  ExpectPlans(Plan(MonitorsMainOnly, unmarked),
              {{{0, 0, 800, 600}, true, 2}, {{800, 0, 1600, 600}, false, 1}});
  ExpectPlans(Plan(MonitorsOneAcross, unmarked), {{{0, 0, 1600, 600}, true, 2}});
}

// Of two monitors with the same rectangle the first listed counts: the scale stays 1 although the
// later copy is the main one at 192. A rectangle of no width is dropped even when it has a height,
// so a lone 5,5,5,9 leaves no window at all.
TEST(PlanClockWindows, MirroredAndEmptyMonitorsGetNoWindowOfTheirOwn) {
  ExpectPlans(Plan(MonitorsEach, {{{0, 0, 1280, 800}, 96, false},
                                  {{0, 0, 0, 0}, 96, false},
                                  {{0, 0, 1280, 800}, 192, true},
                                  {{1280, 0, 1280, 800}, 96, false}}),
              {{{0, 0, 1280, 800}, true, 1}});
  EXPECT_TRUE(Plan(MonitorsEach, {}).empty());
  EXPECT_TRUE(Plan(MonitorsOneAcross, {{{5, 5, 5, 9}, 96, true}}).empty());
}

TEST(PlanClockWindows, AtMostTheLargestNumberOfWindows) {
  std::vector<MonitorDescription> many;
  for (int32_t i = 0; i < 20; ++i) many.push_back({{i * 100, 0, i * 100 + 100, 100}, 96, i == 18});
  const std::vector<ClockWindowPlan> plans = Plan(MonitorsMainOnly, many);
  ASSERT_EQ(plans.size(), kMaxSaverMonitors);
  // The main monitor is beyond the kept ones: the first kept one shows the clock.
  EXPECT_TRUE(plans[0].clock);
  for (size_t i = 1; i < plans.size(); ++i) EXPECT_FALSE(plans[i].clock);
}

// A host's table of windows, each known by the number it was made with (a kept window keeps its
// number, and so its clock), changed as MatchClockWindows says.
struct WindowTable {
  // Says which slots hold a window. The plan and number of a slot that isn't standing are
  // leftovers and mean nothing.
  bool standing[kMaxSaverMonitors] = {};
  ClockWindowPlan plans[kMaxSaverMonitors];
  int number[kMaxSaverMonitors] = {};
  // Counts up only, so a number is never given twice and a remade window can be told from a kept
  // one.
  int made = 0;

  void Arrange(const std::vector<ClockWindowPlan>& newPlans) {
    bool keep[kMaxSaverMonitors];
    size_t slotFor[kMaxSaverMonitors];
    // Reads the table as it stood before the change. It fills keep by slot and slotFor by new
    // plan; keep is looked at only for standing slots.
    MatchClockWindows(standing, plans, newPlans.data(), newPlans.size(), keep, slotFor);
    // Removals come before additions, because a new window may take a slot freed in this same
    // change.
    for (size_t i = 0; i < kMaxSaverMonitors; ++i) standing[i] = standing[i] && keep[i];
    for (size_t k = 0; k < newPlans.size(); ++k) {
      // This value means a kept window already serves the plan, so nothing is made and its number
      // stays.
      if (slotFor[k] == kMaxSaverMonitors)
        continue;
      ASSERT_LT(slotFor[k], kMaxSaverMonitors);
      ASSERT_FALSE(standing[slotFor[k]]) << "a new window over one that stays";
      standing[slotFor[k]] = true;
      plans[slotFor[k]] = newPlans[k];
      number[slotFor[k]] = ++made;
    }
  }

  // The windows standing, as "NUMBER:LEFT,TOP,RIGHT,BOTTOM" with "c" for a clock, by slot.
  std::vector<std::string> Windows() const {
    // Listed by slot, not by age or plan order, so the expected texts also pin which slot a new
    // window takes.
    std::vector<std::string> out;
    for (size_t i = 0; i < kMaxSaverMonitors; ++i) {
      if (!standing[i])
        continue;
      const ScreenRect& r = plans[i].rect;
      out.push_back(std::to_string(number[i]) + ":" + std::to_string(r.left) + "," +
                    std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                    std::to_string(r.bottom) + (plans[i].clock ? "c" : ""));
    }
    return out;
  }
};

struct MonitorChange {
  const char* what;
  MonitorChoice choice;
  std::vector<MonitorDescription> before, after;
  std::vector<std::string> windows;  // after the change; windows 1, 2... were made before it
};

TEST(MatchClockWindows, MonitorsComingAndGoingGetAndLoseTheirWindowsAndTheOthersStay) {
  const MonitorDescription main{{0, 0, 1280, 800}, 96, true};
  const MonitorDescription right{{1280, 0, 2304, 768}, 96, false};
  const MonitorDescription left{{-1024, 0, 0, 768}, 96, false};
  // A window stays only if its rectangle, clock flag and scale are all unchanged. Doubling the
  // density alone remakes window 1 as 3 in the same slot; moving the main mark under main only
  // flips both clock flags, so both are remade as 3 and 4. Under a clock on each monitor the mark
  // alone changes nothing.
  const std::vector<MonitorChange> changes = {
      {"the same monitors",
       MonitorsEach,
       {main, right},
       {main, right},
       {"1:0,0,1280,800c", "2:1280,0,2304,768c"}},
      {"the same, listed the other way round",
       MonitorsEach,
       {main, right},
       {right, main},
       {"1:0,0,1280,800c", "2:1280,0,2304,768c"}},
      {"the second removed", MonitorsEach, {main, right}, {main}, {"1:0,0,1280,800c"}},
      {"the main one removed, the other made main",
       MonitorsEach,
       {main, right},
       {{right.rect, 96, true}},
       {"2:1280,0,2304,768c"}},
      {"one added", MonitorsEach, {main}, {main, right}, {"1:0,0,1280,800c", "2:1280,0,2304,768c"}},
      {"one removed and another added",
       MonitorsEach,
       {main, right},
       {left, main},
       {"1:0,0,1280,800c", "3:-1024,0,0,768c"}},
      {"the second at another resolution",
       MonitorsEach,
       {main, right},
       {main, {{1280, 0, 3200, 1080}, 96, false}},
       {"1:0,0,1280,800c", "3:1280,0,3200,1080c"}},
      {"the main one at twice the density",
       MonitorsEach,
       {main, right},
       {{main.rect, 192, true}, right},
       {"3:0,0,1280,800c", "2:1280,0,2304,768c"}},
      {"main only: the main monitor removed, the clock to the new main",
       MonitorsMainOnly,
       {main, right},
       {{right.rect, 96, true}},
       {"3:1280,0,2304,768c"}},
      {"main only: one added stays black",
       MonitorsMainOnly,
       {main},
       {main, left},
       {"1:0,0,1280,800c", "2:-1024,0,0,768"}},
      {"main only: another monitor made main",
       MonitorsMainOnly,
       {main, right},
       {{main.rect, 96, false}, {right.rect, 96, true}},
       {"3:0,0,1280,800", "4:1280,0,2304,768c"}},
  };
  for (const MonitorChange& change : changes) {
    SCOPED_TRACE(change.what);
    // A fresh table for each case, so numbering starts at 1 again.
    WindowTable table;
    table.Arrange(Plan(change.choice, change.before));
    table.Arrange(Plan(change.choice, change.after));
    EXPECT_EQ(table.Windows(), change.windows);
  }
}

TEST(MatchClockWindows, AFreedSlotIsUsedAgainAndTheTableNeverOverflows) {
  std::vector<MonitorDescription> many, shifted;
  // Sixteen monitors fill every slot, so the replacement has nowhere to go but the slot freed by
  // the fourth.
  for (int32_t i = 0; i < 16; ++i) many.push_back({{i * 100, 0, i * 100 + 100, 100}, 96, i == 0});
  shifted = many;
  shifted[3].rect = {5000, 0, 5100, 100};  // one monitor replaced by another
  WindowTable table;
  table.Arrange(Plan(MonitorsEach, many));
  table.Arrange(Plan(MonitorsEach, shifted));
  const std::vector<std::string> windows = table.Windows();
  ASSERT_EQ(windows.size(), kMaxSaverMonitors);
  // With all slots standing, the index here equals the slot. The new window is the 17th made and
  // sits in slot 3, while its neighbour keeps number 5.
  EXPECT_EQ(windows[3], "17:5000,0,5100,100c");
  EXPECT_EQ(windows[4], "5:400,0,500,100c");
}

}  // namespace
}  // namespace poromeki
