// Tests of the run the Linux window systems share: the full-screen closing rules (a key, a
// button, a touch, the pointer's slack measured from where it was first seen), that an own window
// keeps running on all of them, and the loop: one tick per period on every screen that can be
// drawn, --ticks, a signal, a connection that goes.
#include "saver_run.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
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
  bool PrepareToWait() override { return true; }
  bool FinishWait(short revents) override { return (revents & POLLHUP) == 0; }
  void Hang() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int dispatches = 0;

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
    kill(getpid(), SIGTERM);  // blocked: waits in the descriptor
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

}  // namespace
}  // namespace poromeki
