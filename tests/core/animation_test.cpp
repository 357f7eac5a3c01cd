// Tests of the animation tick on a recording platform with a fixed time and scripted random
// numbers: frame choice and the fire pass, motion (re-entry, bounce, jitter and clamps), the
// 12-hour conversion, the characters shown, and the ticks whose frame cannot be drawn; the redraw
// of the last tick's picture.
#include "animation/animation.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "clock_reader.h"
#include "recording_platform.h"

namespace poromeki {
namespace {

using testing::FakeTickPlatform;
using testing::SurfaceCall;

// Runs ClockTick and ClockRedraw on a fake platform that supplies a set time and scripted random
// numbers, and that records events, selected frames and drawing calls. The tests then look at the
// AnimationState itself, at the recorded events and frames, or at the lit cells left after
// replaying the calls, which can also be read back as clock text. The state carries position,
// direction and frame from one tick to the next, so a test reaches a situation either by running
// the ticks before it or by setting the state's fields first.
constexpr int32_t kCell = 32;

// 24 distinct non-null frame handles: dance entries 0..15, then fire entries 0..7.
struct Frames {
  // The handles are the addresses of these bytes, which lets Name turn a handle back into its
  // index. A copy of a Frames would still hold handles into the original's storage, so build one
  // where it is used.
  char storage[24] = {};
  SpriteFrames frames;
  Frames() {
    for (size_t i = 0; i < kDanceLength; ++i) frames.danceFrames[i] = &storage[i];
    for (size_t i = 0; i < kFireLength; ++i) frames.fireFrames[i] = &storage[16 + i];
  }
  // "D5" for dance entry 5, "F0" for fire entry 0.
  std::string Name(FrameHandle f) const {
    // Holds only for a handle that points into this object's storage; offset 21, for example,
    // gives "F5".
    const auto i = static_cast<const char*>(f) - storage;
    return i < 16 ? "D" + std::to_string(i) : "F" + std::to_string(i - 16);
  }
};

// The step counts cells: with the fake platform's 32-pixel cell, step 1 moves the clock by 32
// pixels a tick.
ClockSettings Settings(int32_t mode, int32_t step, uint8_t fire = 1) {
  ClockSettings s;
  s.displayMode = mode;
  s.horizontalStep = step;
  s.interval = 5;
  s.fireOnTheHour = fire;
  return s;
}

// What the screen shows at the state's origin after replaying every call.
std::string Shown(const FakeTickPlatform& p, const AnimationState& s) {
  const auto lit = p.LitCells();
  // ReadClock asks by column and row within the clock, while the lit cells are kept by pixel
  // position, so the origin is added here. With the clock at x = -32, column 2 is looked up at x =
  // 32.
  return testing::ReadClock([&](int32_t c, int32_t r) {
    return lit.count({s.x + c * kCell, s.y + r * kCell}) > 0;
  });
}

struct TimeCase {
  int32_t mode, hour, minute, second;
  // The expected text; a leading space stands for an hour without a tens digit.
  const char* shown;
};

class ClockTextTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ClockTextTest, ShowsTheTimeInTheLayout) {
  const TimeCase c = GetParam();
  Frames f;
  FakeTickPlatform p;
  p.time = {c.hour, c.minute, c.second};
  AnimationState s;
  ClockTick(s, Settings(c.mode, 0), f.frames, p);
  EXPECT_EQ(Shown(p, s), c.shown);
}

// In layout 1 hour 0 becomes 12 AM, hour 12 stays 12 PM and hour 13 becomes 1 PM. Layout values
// outside 1 to 3 (0, 4 and -7 here) must come out as hours and minutes.
INSTANTIATE_TEST_SUITE_P(
    TwelveHourConversionAndLayouts, ClockTextTest,
    ::testing::Values(TimeCase{1, 0, 30, 0, "12:30:00 AM"}, TimeCase{1, 11, 59, 7, "11:59:07 AM"},
                      TimeCase{1, 12, 0, 0, "12:00:00 PM"}, TimeCase{1, 13, 5, 9, " 1:05:09 PM"},
                      TimeCase{1, 23, 59, 59, "11:59:59 PM"}, TimeCase{2, 0, 0, 0, " 0:00:00"},
                      TimeCase{2, 13, 5, 9, "13:05:09"}, TimeCase{3, 9, 41, 3, " 9:41"},
                      TimeCase{0, 21, 7, 0, "21:07"}, TimeCase{4, 21, 7, 0, "21:07"},
                      TimeCase{-7, 10, 0, 0, "10:00"}));

TEST(ClockTick, TensDigitOfThePreviousTickIsErasedWhenTheHourLosesIt) {
  struct Change {
    int32_t mode;
    LocalTime before, after;
    const char* shown;
  };
  for (const Change& c : {Change{1, {12, 59, 59}, {13, 0, 0}, " 1:00:00 PM"},
                          Change{2, {23, 59, 59}, {0, 0, 0}, " 0:00:00"},
                          Change{3, {9, 59, 0}, {10, 0, 0}, "10:00"}}) {
    Frames f;
    FakeTickPlatform p;
    AnimationState s;
    p.time = c.before;
    ClockTick(s, Settings(c.mode, 0), f.frames, p);
    p.time = c.after;
    ClockTick(s, Settings(c.mode, 0), f.frames, p);
    EXPECT_EQ(Shown(p, s), c.shown);
    // The text alone could miss cells left lit outside the places ReadClock looks at, so the
    // number of lit cells is also compared with that of a single tick at the same time on an
    // unused platform.
    EXPECT_EQ(p.LitCells().size(), [&] {
      FakeTickPlatform fresh;
      AnimationState t;
      fresh.time = c.after;
      ClockTick(t, Settings(c.mode, 0), f.frames, fresh);
      return fresh.LitCells().size();
    }()) << "nothing of the previous tick is left";
  }
}

// The sums are 219 fills for layout 1, 166 for layout 2, and 110 for layout 3 and for the unknown
// layout 0.
TEST(ClockTick, CallsThePlatformInOrderAndMakesTheFillsOfEachLayout) {
  struct Case {
    int32_t mode;
    size_t fills;
  };
  // 27 per digit, 2 per colon, 53 for the mark.
  for (const Case& c : {Case{1, 6 * 27 + 2 * 2 + 53}, Case{2, 6 * 27 + 2 * 2}, Case{3, 4 * 27 + 2},
                        Case{0, 4 * 27 + 2}}) {
    Frames f;
    FakeTickPlatform p;
    AnimationState s;
    ClockTick(s, Settings(c.mode, 0), f.frames, p);
    EXPECT_EQ(p.Count(SurfaceCall::Fill), c.fills) << "mode " << c.mode;
    const std::vector<std::string> events(p.events.begin(), p.events.end());
    // The time is read only after the frame is selected. A tick that gets no frame selected closes
    // with "end" instead of "end-selected", as the tests of empty and failing frames below expect.
    EXPECT_EQ(events,
              (std::vector<std::string>{"describe", "begin", "select", "time", "end-selected"}));
  }
}

// The limit itself does not count as beyond: tick 53 leaves x at -1696, and only tick 54, which
// would reach -1728, re-enters. The random number 1000 then gives the height 1000 % 448 = 104.
TEST(ClockTick, TwelveHourReEntryHappensOnlyBeyondFiftyThreeCells) {
  Frames f;
  FakeTickPlatform p;
  p.randoms = {1000};
  AnimationState s;
  const ClockSettings settings = Settings(1, 1);
  for (int tick = 1; tick <= 53; ++tick) {
    ClockTick(s, settings, f.frames, p);
    ASSERT_EQ(s.x, -tick * kCell);
  }
  EXPECT_EQ(s.y, 0);
  ClockTick(s, settings, f.frames, p);
  EXPECT_EQ(s.x, 1024) << "re-enters at the right edge";
  EXPECT_EQ(s.y, 1000 % (768 - 320)) << "at a random height that keeps the clock inside";
  // The previous position is the one before the jump, where the last drawing still has to be
  // erased.
  EXPECT_EQ(s.prevX, -53 * kCell);
  EXPECT_EQ(s.movingLeft, 1);
}

TEST(ClockTick, ReEntryHeightRanges) {
  struct Case {
    int32_t mode;
    ClientRect client;
    int32_t random;
    int32_t y;
  };
  for (const Case& c : {
           Case{2, {0, 0, 1024, 768}, 447, 447},
           Case{2, {0, 0, 1024, 768}, 448, 0},
           // A preview less than 10 cells tall: the range is negative, the remainder truncates.
           Case{1, {0, 0, 152, 112}, 207, 207},
           Case{1, {0, 0, 152, 112}, 208, 0},
           Case{1, {0, 0, 152, 112}, 500, 84},
           // Exactly 10 cells tall: no range; the clock comes back at the top, where it fits.
           Case{1, {0, 0, 1024, 320}, 12345, 0},
           // top is not added.
           Case{2, {0, 100, 1024, 868}, 10, 10},
       }) {
    Frames f;
    FakeTickPlatform p;
    p.client = c.client;
    p.randoms = {c.random};
    AnimationState s;
    s.x = -39 * kCell;  // one more step re-enters in both seconds layouts
    // Layout 1 leaves the window later: from -39 cells one step reaches only -40, well short of
    // its limit of -53 cells, so it has to start at that limit.
    if (c.mode == 1)
      s.x = -53 * kCell;
    ClockTick(s, Settings(c.mode, 1), f.frames, p);
    // The height follows from random % (bottom - 320). With bottom 112 the divisor is -208, and
    // 500 leaves 84, because C++ gives the remainder the sign of the dividend.
    EXPECT_EQ(s.x, c.client.right);
    EXPECT_EQ(s.y, c.y) << "random " << c.random << " bottom " << c.client.bottom;
  }
}

TEST(ClockTick, BouncesOnlyBeyondTheLimitsWithAJitterWithinTheWindow) {
  struct Case {
    uint8_t movingLeft;
    int32_t x, y;  // before the tick
    int32_t random;
    uint8_t movingLeftAfter;
    int32_t xAfter, yAfter;
  };
  // The hours-and-minutes layout is 26 cells (832 pixels) wide, so at x = 192 its right side
  // touches the window's edge.
  const int32_t limit = 1024 - 26 * kCell;  // 192
  for (const Case& c : {
           Case{0, limit - kCell, 64, 0, 0, limit, 64},  // reaching the limit is no bounce
           Case{0, limit, 64, 2, 1, limit, 96},          // one step further: bounce, down a cell
           Case{1, kCell, 64, 0, 1, 0, 64},              // reaching the left edge is no bounce
           Case{1, 0, 64, 1, 0, 0, 64},                  // bounce, jitter 0
           Case{1, 0, 0, 0, 0, 0, 0},                    // a jump above the top is clamped
           Case{0, limit, 448, 2, 1, limit, 448},        // and one below the lowest height
       }) {
    Frames f;
    FakeTickPlatform p;
    // On a bounce the random numbers 0, 1 and 2 move the clock one cell up, not at all, or one
    // cell down. The cases without a bounce use 0, so a wrong bounce would show as y = 32 instead
    // of 64.
    p.randoms = {c.random};
    AnimationState s;
    s.movingLeft = c.movingLeft;
    s.x = c.x;
    s.y = c.y;
    ClockTick(s, Settings(3, 1), f.frames, p);
    EXPECT_EQ(s.movingLeft, c.movingLeftAfter) << "x " << c.x;
    EXPECT_EQ(s.x, c.xAfter) << "x " << c.x;
    EXPECT_EQ(s.y, c.yAfter) << "x " << c.x;
  }
}

TEST(ClockTick, HoursAndMinutesStartByBouncingAndAlternateInANarrowWindow) {
  Frames f;
  FakeTickPlatform p;
  p.client = {0, 0, 152, 112};
  p.randoms = {2, 2, 0, 1};
  AnimationState s;
  const int32_t lowest = 112 - 10 * kCell;
  // This is -680, left of the left limit 0, so every position is beyond one of the two limits. The
  // clock starts moving left, bounces at once to 0, and then each step bounces to the opposite
  // limit.
  const int32_t right = 152 - 26 * kCell;
  ClockTick(s, Settings(3, 1), f.frames, p);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, lowest) << "in a window less than 10 cells tall the second clamp wins";
  for (int32_t want : {right, 0, right}) {
    ClockTick(s, Settings(3, 1), f.frames, p);
    EXPECT_EQ(s.x, want);
    EXPECT_EQ(s.y, lowest);
  }
}

// In the hours-and-minutes layout x = 0 lies on the left limit, which is not beyond it, so a clock
// that stands still must not bounce or jitter either.
TEST(ClockTick, StepZeroKeepsTheClockAtTheOriginInEveryLayout) {
  for (int32_t mode : {1, 2, 3}) {
    Frames f;
    FakeTickPlatform p;
    AnimationState s;
    for (int i = 0; i < 40; ++i) ClockTick(s, Settings(mode, 0), f.frames, p);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_TRUE(p.randoms.empty());
  }
}

// The sequence changes only at the end of a pass, so a change of the minute never cuts one short.
TEST(ClockTick, FirePassStartsAfterTheDancePassUnderWayAndStopsAfterItsOwn) {
  Frames f;
  FakeTickPlatform p;
  AnimationState s;
  p.time = {9, 59, 58};
  const ClockSettings settings = Settings(1, 0);
  std::string shown;
  for (int i = 0; i < 5; ++i) ClockTick(s, settings, f.frames, p);
  p.time = {10, 0, 0};  // the minute turns to 00 while frame 5 of the dance is next
  // These 27 ticks finish the dance with its 11 remaining frames and then play two whole fire
  // passes.
  for (int i = 0; i < 11 + 8 + 8; ++i) ClockTick(s, settings, f.frames, p);
  p.time = {10, 1, 0};
  // The third fire pass still starts at 10:01, because the last time read before it had minute 00.
  // Nothing asks for fire during that pass, so the dance follows from D0.
  for (int i = 0; i < 8 + 2; ++i) ClockTick(s, settings, f.frames, p);
  for (FrameHandle h : p.selected) shown += f.Name(h) + " ";
  EXPECT_EQ(shown,
            "D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 D10 D11 D12 D13 D14 D15 "
            "F0 F1 F2 F3 F4 F5 F6 F7 F0 F1 F2 F3 F4 F5 F6 F7 "
            "F0 F1 F2 F3 F4 F5 F6 F7 D0 D1 ");
}

TEST(ClockTick, WithoutFireOnTheHourTheFireFramesNeverShow) {
  Frames f;
  FakeTickPlatform p;
  AnimationState s;
  p.time = {10, 0, 0};
  // 100 ticks make six whole dance passes and four frames more, so the choice at the end of a pass
  // is met several times while the minute is 00.
  for (int i = 0; i < 100; ++i) ClockTick(s, Settings(1, 1, 0), f.frames, p);
  for (FrameHandle h : p.selected) EXPECT_EQ(f.Name(h)[0], 'D');
}

TEST(ClockTick, AnEmptyFrameDrawsNothingHoldsTheClockAndTheNextFrameFollows) {
  Frames f;
  f.frames.danceFrames[1] = nullptr;
  FakeTickPlatform p;
  p.randoms = {7};
  AnimationState s;
  const ClockSettings settings = Settings(2, 1);
  ClockTick(s, settings, f.frames, p);
  const size_t callsAfterFirst = p.calls.size();
  const AnimationState before = s;
  // Keeps the first tick's events out of the comparison below.
  p.events.clear();
  ClockTick(s, settings, f.frames, p);
  EXPECT_EQ(p.calls.size(), callsAfterFirst) << "nothing drawn";
  EXPECT_EQ(s.frameIndex, 2) << "the frame index still advances";
  EXPECT_EQ(s.x, before.x) << "no step without a cell size";
  EXPECT_EQ(s.prevX, before.prevX);
  const std::vector<std::string> events(p.events.begin(), p.events.end());
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "select", "end"}));
  ClockTick(s, settings, f.frames, p);
  EXPECT_EQ(f.Name(p.selected.back()), "D2");
  EXPECT_EQ(s.prevX, -kCell) << "the next drawn tick erases where the last drawing stands";
  EXPECT_EQ(s.x, -2 * kCell);
}

// Unlike an empty frame, this one has a cell size, so the clock takes its step. The request stays
// 0 although fire is on and the minute is 00: a tick that draws nothing does not ask for the fire
// pass.
TEST(ClockTick, AFailedSelectionStillMovesButDrawsNothingAndKeepsTheFireRequest) {
  Frames f;
  FakeTickPlatform p;
  p.failingFrame = f.frames.danceFrames[0];
  p.time = {10, 0, 0};
  AnimationState s;
  ClockTick(s, Settings(1, 1), f.frames, p);
  EXPECT_TRUE(p.calls.empty());
  EXPECT_EQ(s.x, -kCell);
  EXPECT_EQ(s.fireRequested, 0);
  EXPECT_EQ(s.frameIndex, 1);
  EXPECT_EQ(std::string(p.events.back()), "end");
}

// No positions are compared; the test passes when the ticks run to their end. Signed overflow in
// them would be reported by a build with an undefined-behaviour sanitizer.
TEST(ClockTick, HugeStepsAndPositionsWrapWithoutUndefinedBehaviour) {
  for (int32_t mode : {1, 2, 3}) {
    for (int32_t step : {INT32_MAX, INT32_MIN, -1, 40}) {
      Frames f;
      FakeTickPlatform p;
      p.randoms = {INT32_MAX, 0, 1, 2, INT32_MAX, 5};
      AnimationState s;
      for (int i = 0; i < 50; ++i) ClockTick(s, Settings(mode, step), f.frames, p);
      SUCCEED();
    }
  }
  Frames f;
  FakeTickPlatform p;
  // The width and height of this window do not fit in 32 bits, and neither does a clock many cells
  // wide at this cell size. One state goes through the three layouts, so each starts from the
  // position the one before left.
  p.client = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  p.cell = {INT32_MAX, INT32_MAX};
  AnimationState s;
  for (int32_t mode : {1, 2, 3}) ClockTick(s, Settings(mode, INT32_MAX), f.frames, p);
}

// A field not listed here is not compared, so a new field of the state that a redraw must leave
// alone has to be added.
bool SameState(const AnimationState& a, const AnimationState& b) {
  return a.x == b.x && a.y == b.y && a.prevX == b.prevX && a.prevY == b.prevY &&
         a.movingLeft == b.movingLeft && a.frameIndex == b.frameIndex &&
         a.activeSequence == b.activeSequence && a.sequenceLength == b.sequenceLength &&
         a.fireRequested == b.fireRequested;
}

// The cases stop at moments where the next frame, the position or the sequence is no simple guide
// to the last picture. For example, 17 ticks wrap the 16 dance frames back to D0, and 18 ticks at
// minute 00 end on F1.
TEST(ClockRedraw, DrawsTheLastTicksPictureAgainAndTheTicksGoOnAsWithoutIt) {
  struct Case {
    int32_t mode, step, ticks;
    LocalTime time;
    const char* lastFrame;
  };
  const Case cases[] = {
      {2, 3, 1, {9, 41, 3}, "D0"},
      {1, 10, 7, {13, 5, 9}, "D6"},  // after a re-entry at the right edge
      {2, 3, 17, {9, 41, 3}, "D0"},  // after the dance's wrap
      {3, 5, 1, {9, 41, 3}, "D0"},   // the first bounce
      {3, 5, 9, {9, 41, 3}, "D8"},   // after a bounce at the right
      {2, 1, 18, {10, 0, 0}, "F1"},  // in the fire pass
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.ticks) + " ticks");
    Frames f;
    const ClockSettings settings = Settings(c.mode, c.step);
    // Two runs alike; one of them redraws after its ticks.
    FakeTickPlatform plain, redrawn;
    // Both runs need the same random numbers, or their re-entry heights and jitters would differ
    // for reasons unrelated to the redraw.
    plain.randoms = redrawn.randoms = {5, 1, 2, 9, 4, 7};
    plain.time = redrawn.time = c.time;
    AnimationState a, b;
    for (int i = 0; i < c.ticks; ++i) {
      ClockTick(a, settings, f.frames, plain);
      ClockTick(b, settings, f.frames, redrawn);
    }
    const AnimationState before = b;
    // Nothing has been drawn on this platform, so the lit cells compared below come from the
    // redraw alone.
    FakeTickPlatform lost;  // the window, black again
    lost.time = c.time;
    EXPECT_TRUE(ClockRedraw(b, settings, f.frames, lost));
    EXPECT_TRUE(SameState(b, before)) << "the redraw changes nothing of the animation";
    EXPECT_EQ(lost.LitCells(), plain.LitCells()) << "the picture the ticks left, whole";
    ASSERT_EQ(lost.selected.size(), 1u);
    EXPECT_EQ(f.Name(lost.selected[0]), c.lastFrame);
    const std::vector<std::string> events(lost.events.begin(), lost.events.end());
    EXPECT_EQ(events,
              (std::vector<std::string>{"describe", "begin", "select", "time", "end-selected"}));

    // The next ticks are those of the run that did not redraw.
    plain.calls.clear();
    // Limits the comparison of calls to the three ticks after the redraw.
    redrawn.calls.clear();
    for (int i = 0; i < 3; ++i) {
      ClockTick(a, settings, f.frames, plain);
      ClockTick(b, settings, f.frames, redrawn);
    }
    EXPECT_TRUE(SameState(a, b));
    EXPECT_EQ(redrawn.calls, plain.calls);
  }
}

// Before the first tick the redraw returns false without touching the platform. Afterwards it
// reads the clock again, so the seconds go from 03 to 08 without a tick between.
TEST(ClockRedraw, ShowsTheTimeAsItIsNowAndNothingBeforeTheFirstTick) {
  Frames f;
  const ClockSettings settings = Settings(2, 1);
  AnimationState s;
  FakeTickPlatform p;
  EXPECT_FALSE(ClockRedraw(s, settings, f.frames, p));
  EXPECT_TRUE(p.events.empty());
  p.time = {9, 41, 3};
  ClockTick(s, settings, f.frames, p);
  FakeTickPlatform later;
  later.time = {9, 41, 8};
  EXPECT_TRUE(ClockRedraw(s, settings, f.frames, later));
  EXPECT_EQ(Shown(later, s), " 9:41:08");
}

// The last tick used the empty entry 1, and the redraw must pick that same entry rather than the
// next one, which could be drawn. It still returns true, since a tick has taken place.
TEST(ClockRedraw, AFrameTheLastTickCouldNotDrawDrawsNothingAgain) {
  Frames f;
  f.frames.danceFrames[1] = nullptr;
  const ClockSettings settings = Settings(2, 1);
  AnimationState s;
  FakeTickPlatform p;
  ClockTick(s, settings, f.frames, p);
  ClockTick(s, settings, f.frames, p);
  FakeTickPlatform lost;
  EXPECT_TRUE(ClockRedraw(s, settings, f.frames, lost));
  EXPECT_TRUE(lost.calls.empty());
  EXPECT_EQ(std::string(lost.events.back()), "end");
}

}  // namespace
}  // namespace poromeki
