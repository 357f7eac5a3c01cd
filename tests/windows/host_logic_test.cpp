// Tests of the screen saver host's platform-free decisions: the command line, the mouse tolerance
// and the timer period handed to the platform.
#include <gtest/gtest.h>

#include <cstdint>

#include "saver/host_command_line.h"
#include "saver/host_input.h"
#include "saver/saver_window.h"

namespace poromeki {
namespace {

struct CommandCase {
  const char* commandLine;
  HostMode mode;
  uint64_t window;
};

constexpr uint64_t k32 = 0xFFFFFFFFu;  // the window width of a 32-bit build

TEST(ParseHostCommandLine, ReadsEveryFormWindowsAndUsersSend) {
  const CommandCase cases[] = {
      {"/s", HostMode::FullScreen, 0},
      {"-s", HostMode::FullScreen, 0},
      {"/S", HostMode::FullScreen, 0},
      {"  /s  ", HostMode::FullScreen, 0},
      {"/p 1234", HostMode::Preview, 1234},
      {"/p:1234", HostMode::Preview, 1234},
      {"/P   56", HostMode::Preview, 56},
      {"-p : 78", HostMode::Preview, 78},
      {"/p 4294967295", HostMode::Preview, 4294967295u},  // the widest 32-bit handle
      {"/p", HostMode::None, 0},                          // a preview needs a window
      {"/p 0", HostMode::None, 0},
      {"/p x12", HostMode::None, 0},
      {"/p 4294967296", HostMode::None, 0},  // wider than a pointer: not cut to 0
      {"/p 99999999999999999999999", HostMode::None, 0},
      {"/c", HostMode::Configure, 0},
      {"/C:9876", HostMode::Configure, 9876},
      {"/c 9876", HostMode::Configure, 9876},
      {"/c:4294967296", HostMode::Configure, 0},  // too wide: owned by the foreground window
      {"/a", HostMode::ChangePassword, 0},
      {"/A:12", HostMode::ChangePassword, 12},
      {"", HostMode::ConfigureUnowned, 0},
      {"   ", HostMode::ConfigureUnowned, 0},
      {"/", HostMode::None, 0},
      {"/x", HostMode::None, 0},
  };
  for (const CommandCase& c : cases) {
    const HostCommand command = ParseHostCommandLine(c.commandLine, k32);
    EXPECT_EQ(command.mode, c.mode) << '"' << c.commandLine << '"';
    EXPECT_EQ(command.window, c.window) << '"' << c.commandLine << '"';
  }
  EXPECT_EQ(ParseHostCommandLine(nullptr).mode, HostMode::ConfigureUnowned);
}

TEST(ParseHostCommandLine, TakesWindowNumbersAtFullPointerWidth) {
  if (UINTPTR_MAX < UINT64_MAX)
    GTEST_SKIP() << "pointers are narrower than 64 bits here";
  const HostCommand wide = ParseHostCommandLine("/p 4294967296");
  EXPECT_EQ(wide.mode, HostMode::Preview);
  EXPECT_EQ(static_cast<uint64_t>(wide.window), 4294967296u);
  EXPECT_EQ(static_cast<uint64_t>(ParseHostCommandLine("/p:18446744073709551615").window),
            UINT64_MAX);
  EXPECT_EQ(ParseHostCommandLine("/p:18446744073709551616").mode, HostMode::None);
}

TEST(MouseMoveCloses, ClosesOnlyBeyondTheToleranceOnEitherAxis) {
  struct Case {
    ScreenPoint start, now;
    bool closes;
  };
  const Case cases[] = {
      {{100, 100}, {100, 100}, false},  // the move that did not move
      {{100, 100}, {104, 96}, false},
      {{100, 100}, {105, 100}, true},
      {{100, 100}, {95, 100}, true},
      {{100, 100}, {100, 105}, true},
      {{100, 100}, {100, 95}, true},
      {{0, 0}, {-3, 2}, false},
      {{INT32_MIN, 0}, {INT32_MAX, 0}, true},  // no overflow in the difference
      {{INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MouseMoveCloses(c.start, c.now), c.closes)
        << "(" << c.start.x << "," << c.start.y << ") -> (" << c.now.x << "," << c.now.y << ")";
    EXPECT_EQ(MouseMovedBeyondTolerance(static_cast<int64_t>(c.now.x) - c.start.x,
                                        static_cast<int64_t>(c.now.y) - c.start.y),
              c.closes);
  }
  // A front-end with wider positions hands over a difference beyond 32 bits.
  EXPECT_TRUE(MouseMovedBeyondTolerance(INT64_MIN / 2, 0));
  EXPECT_TRUE(MouseMovedBeyondTolerance(0, INT64_MAX / 2));
}

TEST(PointerStart, TheFirstPositionIsTheStartAndAMoveBeyondTheToleranceCloses) {
  PointerStart pointer;
  EXPECT_FALSE(pointer.MovedAway(100, 100));  // the start
  EXPECT_FALSE(pointer.MovedAway(104, 96));
  EXPECT_TRUE(pointer.MovedAway(105, 100));
  EXPECT_FALSE(pointer.MovedAway(100, 100));  // measured from the start, not the last position
  pointer.Restart(1000, 1000);                // the platform put the pointer elsewhere
  EXPECT_FALSE(pointer.MovedAway(1003, 1004));
  EXPECT_TRUE(pointer.MovedAway(1000, 995));
  PointerStart set;
  set.Restart(INT64_MIN / 2, 0);  // a start given before any move: the first move is measured
  EXPECT_TRUE(set.MovedAway(0, 0));
}

TEST(PlatformTimerPeriod, HandsOverEveryIntervalWithoutWrapping) {
  constexpr uint32_t kMin = 10, kMax = 0x7FFFFFFF;  // the platform's range
  struct Case {
    int32_t interval;
    uint32_t period;
  };
  const Case cases[] = {
      {5, 500},
      {100, 10000},
      {1, 100},
      {0, kMin},
      {-1, kMin},
      {INT32_MIN, kMin},
      {21474836, 2147483600u},
      {21474837, kMax},  // 2147483700 ms: past the maximum, below 2^32
      {42949673, kMax},  // 4294967300 ms: would wrap to 4 in 32 bits
      {INT32_MAX, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformTimerPeriod(TimerPeriodMs(c.interval), kMin, kMax), c.period)
        << "interval " << c.interval;
    // The period every front-end's clock timer is given.
    EXPECT_EQ(ClockTimerPeriodMs(c.interval), c.period) << "interval " << c.interval;
  }
}

}  // namespace
}  // namespace poromeki
