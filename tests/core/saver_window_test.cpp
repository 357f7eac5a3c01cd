// Tests of the saver window's shared steps: one load per entry, one report per failing entry,
// everything freed once.
#include "saver/saver_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace poromeki {
namespace {

// Runs the frame loading and freeing steps against a fake loader that hands out distinct handles
// and records loads, failure reports and frees, and checks the timer period and sprite scale
// arithmetic at their limits. A name listed in missing is still recorded as a load but yields null
// and makes no handle. The tests therefore compare frame entries with handles by position only
// when no load fails.
class FakeLoader : public FrameLoader {
 public:
  FrameHandle LoadFrame(const char* name) override {
    loads.push_back(name);
    if (missing.count(name))
      return nullptr;
    return &handles.emplace_back(static_cast<char>(loads.size()));
  }
  void ReportLoadFailure(const char* name) override { reports.push_back(name); }
  void FreeFrame(FrameHandle frame) override { freed.insert(frame); }

  std::set<std::string> missing;
  std::vector<std::string> loads, reports;
  // A deque keeps the addresses of its elements when it grows at the end, so handles given out
  // earlier stay valid. The addresses are the handles; the stored chars are not read.
  std::deque<char> handles;
  // A multiset keeps duplicates, so a handle freed twice would raise the size.
  std::multiset<FrameHandle> freed;
};

TEST(LoadFrames, LoadsTheDanceThenTheFireSequenceNameByNameIntoTheirEntries) {
  const std::vector<std::string> dance = {
      "IDB_BITMAP_PIMO_L1", "IDB_BITMAP_PIMO_L2", "IDB_BITMAP_PIMO_L1", "IDB_BITMAP_PIMO_L3",
      "IDB_BITMAP_PIMO_L1", "IDB_BITMAP_PIMO_R1", "IDB_BITMAP_PIMO_R2", "IDB_BITMAP_PIMO_R1",
      "IDB_BITMAP_PIMO_R3", "IDB_BITMAP_PIMO_R1", "IDB_BITMAP_PIMO_LD", "IDB_BITMAP_PIMO_LU",
      "IDB_BITMAP_PIMO_LD", "IDB_BITMAP_PIMO_RD", "IDB_BITMAP_PIMO_RU", "IDB_BITMAP_PIMO_RD",
  };
  const std::vector<std::string> fire = {
      "IDB_BITMAP_PIMO_F1", "IDB_BITMAP_PIMO_F2", "IDB_BITMAP_PIMO_F2", "IDB_BITMAP_PIMO_F1",
      "IDB_BITMAP_PIMO_F3", "IDB_BITMAP_PIMO_F4", "IDB_BITMAP_PIMO_F3", "IDB_BITMAP_PIMO_F1",
  };
  FakeLoader loader;
  SpriteFrames frames;
  LoadFrames(frames, loader);
  ASSERT_EQ(loader.loads.size(), 24u);
  EXPECT_EQ(std::vector<std::string>(loader.loads.begin(), loader.loads.begin() + 16), dance);
  EXPECT_EQ(std::vector<std::string>(loader.loads.begin() + 16, loader.loads.end()), fire);
  EXPECT_TRUE(loader.reports.empty());
  // Entry i holds the bitmap loaded from name i: the loader's handles are made in load order.
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(frames.danceFrames[i], &loader.handles[i]) << i;
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(frames.fireFrames[i], &loader.handles[16 + i]) << i;
}

TEST(LoadFrames, LoadsEveryEntryAndReportsEachFailingOne) {
  FakeLoader loader;
  loader.missing = {"IDB_BITMAP_PIMO_L1"};
  SpriteFrames frames;
  LoadFrames(frames, loader);
  ASSERT_EQ(loader.loads.size(), 24u);
  EXPECT_EQ(loader.loads[16], "IDB_BITMAP_PIMO_F1") << "the fire sequence follows the dance";
  // The missing name stands at dance entries 0, 2 and 4, hence three reports and 24 - 3 = 21
  // handles to free.
  EXPECT_EQ(loader.reports, (std::vector<std::string>(3, "IDB_BITMAP_PIMO_L1")));
  for (size_t i : {0, 2, 4}) EXPECT_EQ(frames.danceFrames[i], nullptr);
  EXPECT_NE(frames.danceFrames[1], nullptr);

  FreeFrames(frames, loader);
  EXPECT_EQ(loader.freed.size(), 21u) << "each loaded entry freed once, no null freed";
  // Equal sizes of the multiset and the set mean that no handle was freed twice.
  EXPECT_EQ(std::set<FrameHandle>(loader.freed.begin(), loader.freed.end()).size(), 21u);
  for (FrameHandle h : frames.danceFrames) EXPECT_EQ(h, nullptr);
}

TEST(TimerPeriod, IsExactForEveryInterval) {
  EXPECT_EQ(TimerPeriodMs(5), 500);
  EXPECT_EQ(TimerPeriodMs(100), 10000);
  // The period is the interval times 100, which no longer fits 32 bits here, so the product has to
  // be formed in 64 bits.
  EXPECT_EQ(TimerPeriodMs(INT32_MAX), 214748364700LL);
  EXPECT_EQ(TimerPeriodMs(INT32_MIN), -214748364800LL);
}

// The Windows scaling settings and the values around each rounding edge.
TEST(SpriteScale, IsTheDensityOver96RoundedHalfUp) {
  // Half a step rounds up: 143 / 96 = 1.49 gives 1, while 144 / 96 = 1.5 gives 2. The result is
  // held within 1 to 8, so 47 dpi gives 1 and not 0, and 10000 dpi gives 8. INT32_MAX would
  // overflow if half the divisor were added in 32 bits.
  const struct {
    int32_t dpi;
    int32_t scale;
  } cases[] = {
      {96, 1},  {120, 1}, {143, 1}, {144, 2},       {168, 2},   {192, 2},       {239, 2},
      {240, 3}, {288, 3}, {336, 4}, {384, 4},       {720, 8},   {767, 8},       {768, 8},
      {0, 1},   {47, 1},  {-96, 1}, {INT32_MIN, 1}, {10000, 8}, {INT32_MAX, 8},
  };
  for (const auto& c : cases) EXPECT_EQ(SpriteScaleForDpi(c.dpi), c.scale) << c.dpi << " dpi";
}

}  // namespace
}  // namespace poromeki
