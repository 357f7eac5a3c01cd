// PlanClockWindows: monitor rectangles and densities into the full-screen saver's windows, their
// clocks and their sprite scales, for each monitor choice.
#include "saver/monitor_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace poromeki {
namespace {

struct Expected {
  ScreenRect rect;
  bool clock;
  int32_t scale;
};

std::vector<ClockWindowPlan> Plan(MonitorChoice choice, const std::vector<MonitorDescription>& m) {
  std::vector<ClockWindowPlan> plans(kMaxSaverMonitors);
  plans.resize(PlanClockWindows(choice, m.data(), m.size(), plans.data()));
  return plans;
}

void ExpectPlans(const std::vector<ClockWindowPlan>& plans, const std::vector<Expected>& expected) {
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

TEST(PlanClockWindows, OneAcrossIsOneWindowOverTheVirtualScreen) {
  ExpectPlans(Plan(MonitorsOneAcross, kSideBySide), {{{0, 0, 2304, 800}, true, 1}});
  ExpectPlans(Plan(MonitorsOneAcross, kLeftOfMain), {{{-1920, -200, 2560, 1600}, true, 2}});
  ExpectPlans(Plan(MonitorsUnset, kSideBySide), {{{0, 0, 2304, 800}, true, 1}});
}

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

TEST(PlanClockWindows, MainOnlyLeavesTheOthersBlack) {
  ExpectPlans(Plan(MonitorsMainOnly, kSideBySide),
              {{{0, 0, 1280, 800}, true, 1}, {{1280, 0, 2304, 768}, false, 1}});
  // The main monitor listed second, with a monitor at negative coordinates first.
  ExpectPlans(
      Plan(MonitorsMainOnly, {{{-1024, 0, 0, 768}, 96, false}, {{0, 0, 2560, 1600}, 192, true}}),
      {{{-1024, 0, 0, 768}, false, 1}, {{0, 0, 2560, 1600}, true, 2}});
}

TEST(PlanClockWindows, NoMonitorMarkedMainTakesTheFirst) {
  const std::vector<MonitorDescription> unmarked = {{{0, 0, 800, 600}, 192, false},
                                                    {{800, 0, 1600, 600}, 96, false}};
  ExpectPlans(Plan(MonitorsMainOnly, unmarked),
              {{{0, 0, 800, 600}, true, 2}, {{800, 0, 1600, 600}, false, 1}});
  ExpectPlans(Plan(MonitorsOneAcross, unmarked), {{{0, 0, 1600, 600}, true, 2}});
}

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

}  // namespace
}  // namespace poromeki
