// The idle watcher's policy over a fake idle source and a fake saver process: when the saver is
// shown, asked to end and made to; a saver that ends by itself, one that fails, one whose status
// was lost (a starter that ignored SIGCHLD); inhibitors; the watcher's own end. And the real
// saver process: its end seen, with its status, whatever the starter did to SIGCHLD. A source
// that comes back after its compositor ended shows the saver at its first idle report.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "idle_policy.h"
#include "saver_process.h"

namespace poromeki {
namespace {

class FakeSaver final : public SaverLauncher {
 public:
  int Start() override {
    ++starts;
    running = true;
    return 1000 + starts;
  }
  bool Running() const override { return running; }
  void Signal(int signal) override { signals.push_back(signal); }
  int starts = 0;
  bool running = false;
  std::vector<int> signals;
};

class FakeSource final : public IdleSource {
 public:
  const char* Name() const override { return "fake"; }
  bool Dispatch(short) override { return true; }
  void Restart() override { ++restarts; }
  int restarts = 0;
};

class IdlePolicyTest : public ::testing::Test {
 protected:
  IdlePolicyTest() : policy_(saver_, log_, 60, [this] { return inhibitedBy_; }) {
    policy_.SetSource(&source_);
  }
  void Idle() {
    policy_.OnIdle();
    policy_.HandleEvents(now_);
  }
  void Active() {
    policy_.OnActive();
    policy_.HandleEvents(now_);
  }
  void Ended(SaverEnd end) {
    saver_.running = false;
    policy_.OnSaverEnded(end);
  }
  void Pass(int64_t ms) {
    now_ += ms;
    policy_.OnTime(now_);
  }

  FakeSaver saver_;
  FakeSource source_;
  VerboseLog log_{false};
  std::string inhibitedBy_;
  int64_t now_ = 1000000;
  IdlePolicy policy_;
};

constexpr SaverEnd kClosedOnInput{true, true, 0, 0};
constexpr SaverEnd kFailed{true, true, 1, 0};
constexpr SaverEnd kTerminated{true, false, 0, SIGTERM};
constexpr SaverEnd kStatusLost{false, true, 0, 0};

TEST_F(IdlePolicyTest, ShowsOncePerIdlePeriodAndEndsTheSaverWhenTheUserComesBack) {
  Idle();
  EXPECT_EQ(saver_.starts, 1);
  Idle();  // a second report of the same period
  EXPECT_EQ(saver_.starts, 1);
  Active();
  EXPECT_EQ(saver_.signals, std::vector<int>{SIGTERM});
  Ended(kTerminated);
  EXPECT_EQ(source_.restarts, 0);
  Idle();
  EXPECT_EQ(saver_.starts, 2);
}

TEST_F(IdlePolicyTest, ASaverThatDoesNotEndIsKilledFiveSecondsLater) {
  Idle();
  Active();
  EXPECT_EQ(policy_.TimeoutMs(now_), kSaverEndWaitMs);
  Pass(kSaverEndWaitMs - 1);
  EXPECT_EQ(saver_.signals, std::vector<int>{SIGTERM});
  EXPECT_EQ(policy_.TimeoutMs(now_), 1);
  Active();  // more input meanwhile sends nothing more
  Pass(1);
  EXPECT_EQ(saver_.signals, (std::vector<int>{SIGTERM, SIGKILL}));
  EXPECT_EQ(policy_.TimeoutMs(now_), -1);
  Ended({true, false, 0, SIGKILL});
  Pass(60000);
  EXPECT_EQ(saver_.signals.size(), 2u);
}

TEST_F(IdlePolicyTest, ASaverThatClosedOnInputRestartsTheSourceAndShowsAtTheNextIdleTime) {
  Idle();
  Ended(kClosedOnInput);  // the saver saw the pointer move before the source told
  EXPECT_EQ(source_.restarts, 1);
  EXPECT_TRUE(saver_.signals.empty());
  Idle();
  EXPECT_EQ(saver_.starts, 2);
}

// A saver that failed, or whose end is known but not how (the kernel reaped it: the watcher's
// starter ignored SIGCHLD), is not started again in the same idle period: it is shown again
// after the user's return and the next idle time, and nothing is signalled at that return.
TEST_F(IdlePolicyTest, AFailedSaverOrOneWithALostStatusShowsAgainAfterTheNextIdleTime) {
  for (const SaverEnd& end : {kFailed, kStatusLost}) {
    const int starts = saver_.starts;
    Idle();
    ASSERT_EQ(saver_.starts, starts + 1);
    Ended(end);
    Idle();
    EXPECT_EQ(saver_.starts, starts + 1) << "started again in the same idle period";
    EXPECT_EQ(source_.restarts, 0);
    Active();
    EXPECT_TRUE(saver_.signals.empty()) << "a signal for a saver that has ended";
    Pass(kSaverEndWaitMs);
    EXPECT_TRUE(saver_.signals.empty());
    Idle();
    EXPECT_EQ(saver_.starts, starts + 2);
    Active();
    Ended(kTerminated);
    saver_.signals.clear();
  }
}

// The compositor or X server ends while the saver shows (the saver fails with it), and comes
// back: the new source's first idle report shows the saver again, without the user's return in
// between, and the saver's own end after input restarts the new source, not the old one.
TEST_F(IdlePolicyTest, ASourceThatCameBackShowsTheSaverAtItsFirstIdleReport) {
  Idle();
  ASSERT_EQ(saver_.starts, 1);
  policy_.OnIdle();  // reported by the old source before it went: forgotten
  policy_.ReplaceSource(nullptr);
  Ended(kFailed);
  FakeSource back;
  policy_.ReplaceSource(&back);
  policy_.HandleEvents(now_);
  EXPECT_EQ(saver_.starts, 1);
  Idle();
  EXPECT_EQ(saver_.starts, 2);
  Ended(kClosedOnInput);
  EXPECT_EQ(back.restarts, 1);
  EXPECT_EQ(source_.restarts, 0);
}

TEST_F(IdlePolicyTest, AnInhibitorKeepsTheSaverAwayUntilItGoes) {
  inhibitedBy_ = "org.gnome.SessionManager";
  Idle();
  EXPECT_EQ(saver_.starts, 0);
  policy_.OnInhibitorsChanged();  // another one came: still inhibited
  policy_.HandleEvents(now_);
  EXPECT_EQ(saver_.starts, 0);
  inhibitedBy_.clear();
  policy_.OnInhibitorsChanged();
  policy_.HandleEvents(now_);
  EXPECT_EQ(saver_.starts, 1);
  // Once the user is back, an inhibitor's end shows nothing.
  Active();
  Ended(kTerminated);
  policy_.OnInhibitorsChanged();
  policy_.HandleEvents(now_);
  EXPECT_EQ(saver_.starts, 1);
}

TEST_F(IdlePolicyTest, TheWatchersEndEndsTheSaverAndKillsItFiveSecondsLater) {
  policy_.End(now_);
  EXPECT_TRUE(saver_.signals.empty());  // no saver runs
  Idle();
  policy_.End(now_);
  EXPECT_EQ(saver_.signals, std::vector<int>{SIGTERM});
  Pass(kSaverEndWaitMs);
  EXPECT_EQ(saver_.signals, (std::vector<int>{SIGTERM, SIGKILL}));
}

// --- The real process -----------------------------------------------------------------------

class SaverProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { sigaction(SIGCHLD, nullptr, &saved_); }
  void TearDown() override { sigaction(SIGCHLD, &saved_, nullptr); }
  // What a launcher that ignores SIGCHLD hands on through exec.
  static void IgnoreChildSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ignore.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &ignore, nullptr);
  }
  struct sigaction saved_ {};
};

TEST_F(SaverProcessTest, ItsEndAndStatusAreSeenWhenTheStarterIgnoredSigchld) {
  IgnoreChildSignals();
  ResetChildSignals();
  struct sigaction now {};
  sigaction(SIGCHLD, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  EXPECT_EQ(now.sa_flags & SA_NOCLDWAIT, 0);
  SaverProcess saver("/bin/sh", {"sh", "-c", "exit 3"});
  ASSERT_GT(saver.Start(), 0);
  EXPECT_TRUE(saver.Running());
  const std::optional<SaverEnd> end = saver.WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->known);
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->code, 3);
  EXPECT_FALSE(saver.Running());
  EXPECT_EQ(saver.Fd(), -1);
}

// Even with the kernel reaping it, the end is seen (the status is lost), and nothing is sent to
// the pid afterwards.
TEST_F(SaverProcessTest, ItsEndIsSeenEvenWhereTheKernelReapsIt) {
  IgnoreChildSignals();
  SaverProcess saver("/bin/sh", {"sh", "-c", "sleep 0.2; exit 3"});
  ASSERT_GT(saver.Start(), 0);
  const std::optional<SaverEnd> end = saver.WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->known);
  EXPECT_FALSE(saver.Running());
  saver.Signal(SIGKILL);  // no process to signal: nothing happens
  EXPECT_EQ(saver.Reap(), std::nullopt);
}

TEST_F(SaverProcessTest, ASignalEndsTheRunningSaverAndItCanBeStartedAgain) {
  ResetChildSignals();
  SaverProcess saver("/bin/sleep", {"sleep", "30"});
  ASSERT_GT(saver.Start(), 0);
  EXPECT_EQ(saver.Reap(), std::nullopt);  // still running
  EXPECT_EQ(saver.Start(), -1);           // one run at a time
  saver.Signal(SIGTERM);
  std::optional<SaverEnd> end = saver.WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->exited);
  EXPECT_EQ(end->signal, SIGTERM);
  ASSERT_GT(saver.Start(), 0);
  saver.Signal(SIGKILL);
  end = saver.WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->signal, SIGKILL);
}

TEST_F(SaverProcessTest, AProgramThatCannotRunEndsWithStatus127) {
  ResetChildSignals();
  SaverProcess saver("/nonexistent/poromeki", {"poromeki"});
  ASSERT_GT(saver.Start(), 0);
  const std::optional<SaverEnd> end = saver.WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 127);
}

}  // namespace
}  // namespace poromeki
