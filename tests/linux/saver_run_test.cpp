// Tests of the run the Linux window systems share: the full-screen closing rules (a key, a
// button, a touch, the pointer's slack measured from where it was first seen), that an own window
// keeps running on all of them, and the loop: one tick per period on every screen that can be
// drawn, the first one as soon as a screen can show it (under a clock of the test's), a picture a
// screen lost drawn again at once, --ticks, a signal, a connection that goes.
#include "saver_run.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recording_platform.h"
#include "sprite_data.h"
#include "sprite_source.h"

namespace poromeki {
namespace {

struct PointerCase {
  std::vector<std::pair<int64_t, int64_t>> positions;  // the first is the reference
  bool ends;
};

TEST(SaverRun, PointerSlackOfFourPixelsFromWhereItWasFirstSeen) {
  const PointerCase cases[] = {
      {{{100, 100}, {102, 100}, {100, 102}, {104, 96}}, false},
      {{{100, 100}, {105, 100}}, true},
      {{{100, 100}, {100, 95}}, true},
      {{{100, 100}, {103, 100}, {106, 100}}, true},  // measured from the first place, not the last
      {{{0, 0}, {-4, 4}, {4, -4}}, false},
      {{{INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}}, true},
  };
  SaverOptions options;
  for (const PointerCase& c : cases) {
    SaverRun run(options, -1, true);
    for (const auto& [x, y] : c.positions) run.OnPointer(x, y);
    EXPECT_EQ(run.quitting(), c.ends)
        << c.positions.back().first << "," << c.positions.back().second;
  }
  SaverRun run(options, -1, true);
  run.SetPointerReference(10, 10);
  run.OnPointer(15, 10);
  EXPECT_TRUE(run.quitting()) << "the reference given counts as the first position";
}

TEST(SaverRun, AnOwnWindowEndsOnlyOnTheKeysThatCloseIt) {
  SaverOptions options;
  for (bool closes : {true, false}) {
    SaverRun run(options, -1, false);
    run.OnKey(closes);
    EXPECT_EQ(run.quitting(), closes);
  }
  SaverRun fullscreen(options, -1, true);
  fullscreen.OnKey(false);
  EXPECT_TRUE(fullscreen.quitting()) << "any key ends a full-screen run";
}

TEST(SaverRun, KeysButtonsAndTouchesEndOnlyAFullScreenRun) {
  SaverOptions options;
  for (bool fullscreen : {true, false}) {
    for (int input = 0; input < 4; ++input) {
      SaverRun run(options, -1, fullscreen);
      switch (input) {
        case 0:
          run.OnKey();
          break;
        case 1:
          run.OnButton();
          break;
        case 2:
          run.OnTouch();
          break;
        default:
          run.OnPointer(0, 0);
          run.OnPointer(500, 500);
          break;
      }
      EXPECT_EQ(run.quitting(), fullscreen) << "input " << input << " fullscreen " << fullscreen;
    }
  }
}

// A display that is a pipe: nothing ever arrives unless the test writes.
class PipeDisplay : public SaverDisplay {
 public:
  PipeDisplay() { EXPECT_EQ(pipe(fds_), 0); }
  ~PipeDisplay() override {
    close(fds_[0]);
    if (fds_[1] >= 0)
      close(fds_[1]);
  }
  int Fd() override { return fds_[0]; }
  void DispatchPending() override { ++dispatches; }
  bool PrepareToWait() override {
    if (beforeWait)
      beforeWait();
    return true;
  }
  bool FinishWait(short revents) override { return (revents & POLLHUP) == 0; }
  void Hang() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int dispatches = 0;
  std::function<void()> beforeWait;  // called as the loop is about to wait

 private:
  int fds_[2];
};

// Counts loads and frees; every frame is the same non-null handle.
class CountingLoader : public FrameLoader {
 public:
  FrameHandle LoadFrame(const char*) override {
    ++loads;
    return this;
  }
  void ReportLoadFailure(const char*) override {}
  void FreeFrame(FrameHandle) override { ++frees; }
  int loads = 0, frees = 0;
};

class Screen : public SaverScreen {
 public:
  explicit Screen(bool ready) : ready_(ready) {}
  TickPlatform& Platform() override { return platform; }
  FrameLoader& Loader() override { return loader; }
  bool ReadyToDraw() override { return ready_; }
  int begins() const {
    int n = 0;
    for (const char* e : platform.events) n += std::string(e) == "begin";
    return n;
  }
  testing::FakeTickPlatform platform;
  CountingLoader loader;

 private:
  bool ready_;
};

TEST(SaverRun, TicksEveryScreenThatCanBeDrawnUntilTheCountIsReached) {
  SaverOptions options;
  options.interval = 0;  // the shortest period
  options.ticks = 5;
  options.noMusic = true;
  options.settingsFile = "/nonexistent/poromeki.ini";
  Screen a(true), b(true), waiting(false);  // outlive the run, which frees their frames
  SaverRun run(options, -1, false);
  run.LoadSettings();
  run.AddScreen(&a);
  run.AddScreen(&b);
  run.AddScreen(&waiting);
  EXPECT_EQ(a.loader.loads, 24);
  run.Begin(false, 1);
  EXPECT_FALSE(run.musicStarted());
  PipeDisplay display;
  EXPECT_EQ(run.Loop(display), 0);
  EXPECT_EQ(run.ticks(), 5);
  EXPECT_EQ(a.begins(), 5);
  EXPECT_EQ(b.begins(), 5);
  EXPECT_EQ(waiting.begins(), 0);
  run.RemoveScreen(&b);
  EXPECT_EQ(b.loader.frees, 24);
  EXPECT_EQ(run.screenCount(), 2u);
}

TEST(SaverRun, ASignalOrAConnectionThatGoesEndsTheLoop) {
  SaverOptions options;
  options.interval = 100;  // ten seconds: nothing but the event can end the wait
  options.noMusic = true;
  options.settingsFile = "/nonexistent/poromeki.ini";
  {
    const int signalFd = OpenSignalFd();
    ASSERT_GE(signalFd, 0);
    SaverRun run(options, signalFd, false);
    run.LoadSettings();
    run.Begin(false, 1);
    PipeDisplay display;
    display.beforeWait = [] { kill(getpid(), SIGTERM); };  // the loop's: read from the descriptor
    EXPECT_EQ(run.Loop(display), 0);
    EXPECT_EQ(run.ticks(), 0);
    close(signalFd);
  }
  SaverRun run(options, -1, false);
  run.LoadSettings();
  run.Begin(false, 1);
  PipeDisplay display;
  display.Hang();
  EXPECT_EQ(run.Loop(display), 0);
  EXPECT_EQ(run.ticks(), 0);
}

// Before a loop runs, and after it, an ending signal ends the process at once (status 0, as the
// loop ends on one), whatever it is doing (here: waiting for nothing); a signal in the loop's
// time is the loop's.
TEST(SaverRunDeathTest, ASignalOutsideTheLoopEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        InstallEndingSignals();
        kill(getpid(), SIGTERM);
        pause();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        const int signalFd = OpenSignalFd();
        SaverOptions options;
        options.noMusic = true;
        options.settingsFile = "/nonexistent/poromeki.ini";
        {
          SaverRun run(options, signalFd, false);
          run.LoadSettings();
          run.Begin(false, 1);
          PipeDisplay display;
          display.Hang();  // the loop ends at once
          run.Loop(display);
        }
        kill(getpid(), SIGINT);
        pause();
      },
      ::testing::ExitedWithCode(0), "");
}

// A clock that moves only while the loop waits.
class SteppingClock : public RunClock {
 public:
  int64_t NowMs() override { return now; }
  static constexpr int64_t kStart = 5'000'000;
  int64_t now = kStart;
};

// A display whose every wait ends at once, having taken `stepMs` of the test's clock; a run that
// is still going a minute after the start is ended as if the connection went.
class SteppedDisplay : public SaverDisplay {
 public:
  SteppedDisplay(SteppingClock& clock, int64_t stepMs)
      : clock_(clock), stepMs_(stepMs), fd_(eventfd(1, EFD_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
  }
  ~SteppedDisplay() override { close(fd_); }
  int Fd() override { return fd_; }
  void DispatchPending() override {}
  bool PrepareToWait() override { return true; }
  bool FinishWait(short) override {
    clock_.now += stepMs_;
    return clock_.now - SteppingClock::kStart < 60'000;
  }

 private:
  SteppingClock& clock_;
  int64_t stepMs_;
  int fd_;
};

// Notes the test clock's time, after the start, at which each tick begins drawing.
class TimedPlatform : public testing::FakeTickPlatform {
 public:
  TimedPlatform(SteppingClock& clock, std::vector<int64_t>& drawnAt)
      : clock_(clock), drawnAt_(drawnAt) {}
  ClientRect BeginDrawing() override {
    drawnAt_.push_back(clock_.now - SteppingClock::kStart);
    return FakeTickPlatform::BeginDrawing();
  }

 private:
  SteppingClock& clock_;
  std::vector<int64_t>& drawnAt_;
};

// A screen that can be drawn from `readyAtMs` after the start on, and notes when each tick
// began drawing on it.
class TimedScreen : public SaverScreen {
 public:
  TimedScreen(SteppingClock& clock, int64_t readyAtMs)
      : platform(clock, drawnAtMs), clock_(clock), readyAtMs_(readyAtMs) {}
  TickPlatform& Platform() override { return platform; }
  FrameLoader& Loader() override { return loader; }
  bool ReadyToDraw() override { return clock_.now - SteppingClock::kStart >= readyAtMs_; }

  std::vector<int64_t> drawnAtMs;
  TimedPlatform platform;
  CountingLoader loader;

 private:
  SteppingClock& clock_;
  int64_t readyAtMs_;
};

struct FirstTickCase {
  int interval;                               // the setting, in 100 ms
  std::vector<int64_t> readyAt;               // when each screen can be drawn, ms after the start
  std::vector<std::vector<int64_t>> drawnAt;  // when each screen is drawn on
};

TEST(SaverRun, TheFirstTickComesAsSoonAsAScreenCanShowItThenOnePerPeriod) {
  const FirstTickCase cases[] = {
      // The slowest interval the settings allow: no ten seconds of black.
      {100, {0}, {{0, 10000, 20000}}},
      {5, {0}, {{0, 500, 1000}}},
      // A screen shown only later (an X window's first exposure, a Wayland surface's
      // configure): the ticks start with it.
      {100, {300}, {{300, 10300, 20300}}},
      // A second screen shown after the first tick gets its first picture at once, then keeps
      // the run's rhythm.
      {100, {0, 4000}, {{0, 10000, 20000}, {4000, 10000, 20000}}},
      {5, {250, 1000}, {{250, 750, 1250}, {1000, 1250}}},
  };
  for (const FirstTickCase& c : cases) {
    SCOPED_TRACE("interval " + std::to_string(c.interval) + ", first ready at " +
                 std::to_string(c.readyAt[0]));
    SaverOptions options;
    options.interval = c.interval;
    options.ticks = 3;
    options.noMusic = true;
    options.settingsFile = "/nonexistent/poromeki.ini";
    SteppingClock clock;
    std::vector<std::unique_ptr<TimedScreen>> screens;
    for (int64_t at : c.readyAt) screens.push_back(std::make_unique<TimedScreen>(clock, at));
    SaverRun run(options, -1, true, &clock);
    run.LoadSettings();
    for (auto& screen : screens) run.AddScreen(screen.get());
    run.Begin(false, 1);
    ASSERT_EQ(run.periodMs(), c.interval * 100);
    SteppedDisplay display(clock, 50);
    EXPECT_EQ(run.Loop(display), 0);
    EXPECT_EQ(run.ticks(), 3);
    for (size_t i = 0; i < screens.size(); ++i) {
      EXPECT_EQ(screens[i]->drawnAtMs, c.drawnAt[i]) << "screen " << i;
      EXPECT_EQ(screens[i]->platform.time.hour, 12) << "drawn through the platform";
    }
    for (auto& screen : screens) run.RemoveScreen(screen.get());
  }
}

// A screen that loses its picture at `lostAtMs` (the window system says so then, through
// Redraw) and cannot be drawn from then until `readyAgainAtMs` (a Wayland surface waiting for its
// new buffer); before and after, it can.
class LosingScreen : public TimedScreen {
 public:
  LosingScreen(SteppingClock& clock, int64_t lostAtMs, int64_t readyAgainAtMs)
      : TimedScreen(clock, 0),
        clock_(clock),
        lostAtMs_(lostAtMs),
        readyAgainAtMs_(readyAgainAtMs) {}
  bool ReadyToDraw() override {
    const int64_t now = clock_.now - SteppingClock::kStart;
    return now < lostAtMs_ || now >= readyAgainAtMs_;
  }
  // The window system's events, as the loop dispatches them.
  void Dispatch(SaverRun& run) {
    if (!told_ && clock_.now - SteppingClock::kStart >= lostAtMs_) {
      told_ = true;
      run.Redraw(this);
    }
  }

 private:
  SteppingClock& clock_;
  int64_t lostAtMs_, readyAgainAtMs_;
  bool told_ = false;
};

class LosingDisplay : public SteppedDisplay {
 public:
  LosingDisplay(SteppingClock& clock, SaverRun& run, LosingScreen& screen)
      : SteppedDisplay(clock, 50), run_(run), screen_(screen) {}
  void DispatchPending() override { screen_.Dispatch(run_); }

 private:
  SaverRun& run_;
  LosingScreen& screen_;
};

struct LostPictureCase {
  int interval;
  int64_t lostAt, readyAgainAt;
  std::vector<int64_t> drawnAt;  // when the screen that lost its picture is drawn on
  int32_t missedTicks;           // ticks that came while it could not be drawn
};

TEST(SaverRun, AScreenThatLostItsPictureIsDrawnAgainAtOnceWithoutAStep) {
  const LostPictureCase cases[] = {
      // An exposure: drawn again at once, not ten seconds later.
      {100, 3000, 3000, {0, 3000, 10000, 20000}, 0},
      // Not ready again at once: drawn as soon as it is.
      {100, 3000, 4500, {0, 4500, 10000, 20000}, 0},
      // Ready again only after a tick, which passed it by: drawn again at once, as it stood.
      {100, 3000, 12000, {0, 12000, 20000}, 1},
      {5, 600, 650, {0, 500, 650, 1000}, 0},
  };
  for (const LostPictureCase& c : cases) {
    SCOPED_TRACE("interval " + std::to_string(c.interval) + ", lost at " +
                 std::to_string(c.lostAt) + ", ready again at " + std::to_string(c.readyAgainAt));
    SaverOptions options;
    options.interval = c.interval;
    options.step = 1;
    options.mode = 2;
    options.ticks = 3;
    options.noMusic = true;
    options.settingsFile = "/nonexistent/poromeki.ini";
    SteppingClock clock;
    LosingScreen losing(clock, c.lostAt, c.readyAgainAt);
    TimedScreen kept(clock, 0);
    SaverRun run(options, -1, true, &clock);
    run.LoadSettings();
    run.AddScreen(&losing);
    run.AddScreen(&kept);
    run.Begin(false, 1);
    LosingDisplay display(clock, run, losing);
    EXPECT_EQ(run.Loop(display), 0);
    EXPECT_EQ(run.ticks(), 3);
    EXPECT_EQ(losing.drawnAtMs, c.drawnAt);
    EXPECT_EQ(kept.drawnAtMs.size(), 3u) << "the other screen keeps its ticks";
    // The clock drawn again took no step of its own: it stands and dances as the other one does,
    // but for the ticks it could not take.
    EXPECT_EQ(losing.state.frameIndex + c.missedTicks, kept.state.frameIndex);
    EXPECT_EQ(losing.state.x - c.missedTicks * 32, kept.state.x);
    run.RemoveScreen(&losing);
    run.RemoveScreen(&kept);
  }
}

}  // namespace
}  // namespace poromeki

namespace poromeki {
namespace {

// --sprites DIR: a bitmap is read whole from a regular file; a FIFO or a directory in its place
// fails at once instead of holding the saver up.
TEST(SpriteSource, ReadsARegularFileAndRefusesAFifoAtOnce) {
  char pattern[] = "/tmp/poromeki-sprites.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  DibImage image;
  ASSERT_TRUE(LoadSpriteImage("IDB_BITMAP_PIMO_L1", std::nullopt, &image));
  const std::span<const uint8_t> bitmap = SpriteBitmap("IDB_BITMAP_PIMO_L1");
  FILE* out = std::fopen((dir + "/IDB_BITMAP_PIMO_L1.bmp").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bitmap.data(), 1, bitmap.size(), out);
  std::fclose(out);
  DibImage read;
  EXPECT_TRUE(LoadSpriteImage("IDB_BITMAP_PIMO_L1", dir, &read));
  EXPECT_EQ(read.width, image.width);
  ASSERT_EQ(mkfifo((dir + "/IDB_BITMAP_PIMO_L2.bmp").c_str(), 0600), 0);
  EXPECT_FALSE(LoadSpriteImage("IDB_BITMAP_PIMO_L2", dir, &read));
  mkdir((dir + "/IDB_BITMAP_PIMO_L3.bmp").c_str(), 0700);
  EXPECT_FALSE(LoadSpriteImage("IDB_BITMAP_PIMO_L3", dir, &read));
  EXPECT_FALSE(LoadSpriteImage("IDB_BITMAP_PIMO_L4", dir, &read));
  std::filesystem::remove_all(dir);
}

// A 24-bit bitmap file of the given size, every pixel the same grey.
void WriteGreyBitmap(const std::string& path, int32_t width, int32_t height) {
  const uint32_t stride = (3 * static_cast<uint32_t>(width) + 3) / 4 * 4;
  const uint32_t pixelBytes = stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> file(54, 0);
  auto put = [&file](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, 54 + pixelBytes, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, pixelBytes, 4);
  file.resize(54 + pixelBytes, 0x80);
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
}

// A bitmap of a sprites directory is at most 256 pixels on a side (a larger one counts as
// missing), and is scaled only as far as a drawn sprite of 512 pixels on a side.
TEST(SpriteSource, BitmapsAreBoundedInSizeAndInTheirScale) {
  char pattern[] = "/tmp/poromeki-sprites.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const struct {
    int32_t width, height;
    bool loads;
    int32_t scaleAt8;  // the factor at --scale 8
  } cases[] = {{32, 32, true, 8},    {64, 20, true, 8},   {65, 65, true, 7},
               {256, 256, true, 2},  {256, 1, true, 2},   {1, 200, true, 2},
               {257, 256, false, 0}, {16, 257, false, 0}, {2000, 2000, false, 0}};
  for (const auto& c : cases) {
    WriteGreyBitmap(dir + "/IDB_BITMAP_PIMO_F1.bmp", c.width, c.height);
    DibImage image;
    EXPECT_EQ(LoadSpriteImage("IDB_BITMAP_PIMO_F1", dir, &image), c.loads)
        << c.width << " x " << c.height;
    EXPECT_EQ(image.empty(), !c.loads);
    if (c.loads) {
      EXPECT_EQ(image.width, c.width);
      EXPECT_EQ(SpriteScale(image, 8), c.scaleAt8) << c.width << " x " << c.height;
      EXPECT_EQ(SpriteScale(image, 1), 1);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace poromeki
