// The music's output and its thread, through the sequencer in real time on an output of the
// test's own (or ALSA's null device): the same samples as offline, repeat, stop and destruction
// while playing, nothing left behind; an output that cannot open at first is found later, one
// that fails is opened again, an open that hangs holds up neither a play nor the end; and
// PulseAudio's open gives up a server that never answers.
#include "sequencer_fixture.h"

namespace poromeki {
namespace {

TEST_F(FluidSequencerTest, TheRealTimeOutputLeavesNoThreadOrDescriptorBehind) {
  // With no sound device (as on a build machine) the open is refused; with one, the music plays.
  // Either way nothing outlives the sequencer.
  WriteTune("blip.mid", kBlip);
  int fds = OpenDescriptors();
  int threads = Threads();
  {
    FluidSequencer::Options options = Offline();
    options.output = FluidSequencer::Output::kAudioDriver;
    FluidSequencer seq(options);
    BgmPlayer player(seq);
    player.Play("blip.mid", 1);
  }
  EXPECT_EQ(OpenDescriptors(), fds);
  EXPECT_EQ(Threads(), threads);
}

// A sound server that takes the connection but never answers (hung, or not a sound server at all)
// is given up after a few seconds: the open fails instead of holding the saver up (libpulse by
// itself would wait half a minute).
TEST(PulseOutput, AServerThatNeverAnswersIsGivenUp) {
  char dir[] = "/tmp/poromeki-pulse-test.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string socketPath = std::string(dir) + "/native";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);  // connections wait in the backlog, never accepted
  const pid_t child = fork();
  if (child == 0) {
    alarm(15);  // an open that takes longer has not been given up
    setenv("PULSE_SERVER", ("unix:" + socketPath).c_str(), 1);
    _exit(OpenPulseOutput(kRate) == nullptr ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(listener);
  fs::remove_all(dir);
  EXPECT_TRUE(WIFEXITED(status)) << "the open was not given up";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

TEST_F(RealTimeTest, TheRealTimeOutputIsGivenTheSamplesOfTheOfflineRender) {
  WriteTune("blip.mid", kBlip);
  const size_t frames = 3 * kRate / 2;  // most of the first pass
  std::vector<int16_t> heard;
  {
    FluidSequencer seq(RealTime(8.0));
    BgmPlayer player(seq);
    player.Play("blip.mid", 1);
    ASSERT_NE(player.deviceId, 0);
    ASSERT_TRUE(Serve(seq, &player, [&] { return HeardFrames() >= frames; }));
    heard = Heard();
  }
  FluidSequencer offline(Offline());
  BgmPlayer player(offline);
  player.Play("blip.mid", 1);
  std::vector<float> expected(2 * frames);
  offline.Render(expected.data(), int(frames));
  ASSERT_GE(heard.size(), expected.size());
  size_t differing = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    differing += int(std::lrint(expected[i] * 32768.0f)) != heard[i];
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(Rms(expected, 0, expected.size()), 0.01);  // effects and all, not silence
}

TEST_F(RealTimeTest, RepeatStopAndDestructionWhilePlayingOnTheOutputThread) {
  WriteTune("blip.mid", kBlip);
  int threads = Threads();
  int fds = OpenDescriptors();
  {
    FluidSequencer seq(RealTime(2.0));
    BgmPlayer player(seq);
    player.Play("blip.mid", 1);
    ASSERT_NE(player.deviceId, 0);
    EXPECT_GT(Threads(), threads);  // the output thread
    // Three passes, each ended by its notice and started again by the player.
    auto passes = [&] {
      return std::count_if(notices.begin(), notices.end(),
                           [](const Notice& n) { return n.code == MCI_NOTIFY_SUCCESSFUL; });
    };
    ASSERT_TRUE(Serve(seq, &player, [&] { return passes() >= 3; }));
    ASSERT_TRUE(Serve(seq, &player, [&] { return HeardFrames() >= notices[2].frame + kRate; }));
    std::vector<int16_t> heard = Heard();
    std::vector<float> audio(heard.begin(), heard.end());
    // The chord comes again at the start of every pass, a pass (two seconds) after the last one:
    // no gap between the passes.
    std::vector<size_t> chords;
    const size_t w = 2 * 441;  // 10 ms
    auto loud = [&](size_t at) { return Rms(audio, at, at + w) > 0.02 * 32768; };
    for (size_t at = 2 * w; at + w <= audio.size(); at += w) {
      if (loud(at) && !loud(at - w) && Rms(audio, at - 2 * w, at - w) < 0.005 * 32768)
        chords.push_back(at / 2);
    }
    chords.insert(chords.begin(), 0);  // the first pass starts the output
    ASSERT_GE(chords.size(), 4u);
    for (size_t i = 1; i < chords.size(); ++i)
      EXPECT_NEAR(double(chords[i] - chords[i - 1]) / kRate, 2.0, 0.015) << "pass " << i;
    EXPECT_NE(player.deviceId, 0);

    // A stop drops what was queued: nothing but silence is heard after it.
    MciParams params;
    ASSERT_EQ(seq.SendCommand(player.deviceId, MCI_STOP, 0, params), 0u);
    ASSERT_TRUE(Serve(seq, nullptr, [&] {
      std::lock_guard lock(record_->mutex);
      return record_->flushes >= 1 && notices.back().code == MCI_NOTIFY_ABORTED;
    }));
    size_t stoppedAt;
    {
      std::lock_guard lock(record_->mutex);
      stoppedAt = record_->framesAtLastFlush;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    heard = Heard();
    int loudest = 0;
    for (size_t i = 2 * stoppedAt; i < heard.size(); ++i)
      loudest = std::max(loudest, std::abs(int(heard[i])));
    EXPECT_EQ(loudest, 0) << "sound after the stop";

    // Playing again, then destroyed in the middle of it.
    params = {};
    ASSERT_EQ(seq.SendCommand(player.deviceId, MCI_PLAY, MCI_NOTIFY, params), 0u);
    size_t resumed = HeardFrames();
    ASSERT_TRUE(Serve(seq, &player, [&] { return HeardFrames() > resumed + kRate / 2; }));
  }
  std::lock_guard lock(record_->mutex);
  EXPECT_TRUE(record_->destroyed);
  EXPECT_EQ(Threads(), threads);
  EXPECT_EQ(OpenDescriptors(), fds);
}

// The ALSA output on ALSA's null device (no sound card needed, and no pacing): the music plays
// on its thread with repeat and is destroyed while playing, leaving nothing behind.
TEST_F(RealTimeTest, TheAlsaOutputPlaysAndRepeatsOnTheNullDevice) {
  WriteTune("blip.mid", kBlip);
  int threads = Threads();
  int fds = OpenDescriptors();
  {
    FluidSequencer::Options options = Offline();
    options.output = FluidSequencer::Output::kAudioDriver;
    options.openOutput = [](int rate, const std::atomic<bool>&) {
      return OpenAlsaOutput(rate, "null");
    };
    FluidSequencer seq(options);
    BgmPlayer player(seq);
    player.Play("blip.mid", 1);
    ASSERT_NE(player.deviceId, 0);
    auto passes = [&] {
      return std::count_if(notices.begin(), notices.end(),
                           [](const Notice& n) { return n.code == MCI_NOTIFY_SUCCESSFUL; });
    };
    ASSERT_TRUE(Serve(seq, &player, [&] { return passes() >= 3; }));
    EXPECT_NE(player.deviceId, 0);
  }
  EXPECT_EQ(Threads(), threads);
  EXPECT_EQ(OpenDescriptors(), fds);
}

// No output at first (no sound server yet): the open and the play are taken (no SoundFont loaded
// for them yet), the play ends with a failure notice once the output cannot be opened, which
// closes the player's device; the output
// is looked for again as after a failure, and once one opens the owner is told and a new play is
// heard on it.
TEST_F(RealTimeTest, AnOutputThatCannotOpenAtFirstIsFoundLater) {
  WriteTune("blip.mid", kBlip);
  struct Server {
    std::mutex mutex;
    bool away = true;
    int tries = 0;
  };
  auto server = std::make_shared<Server>();
  FluidSequencer::Options options = RealTime(2.0);
  AudioOutputOpener capture = options.openOutput;
  options.openOutput =
      [server, capture](int rate, const std::atomic<bool>& cancel) -> std::unique_ptr<AudioOutput> {
    std::lock_guard lock(server->mutex);
    ++server->tries;
    if (server->away)
      return nullptr;
    return capture(rate, cancel);
  };
  int threads = Threads();
  int fds = OpenDescriptors();
  {
    FluidSequencer seq(options);
    BgmPlayer player(seq);
    player.Play("blip.mid", 1);
    ASSERT_NE(player.deviceId, 0) << "an open waited for the output, or was refused without it";
    ASSERT_TRUE(Serve(seq, &player, [&] { return !notices.empty(); }));
    EXPECT_EQ(notices[0].code, MCI_NOTIFY_FAILURE);
    EXPECT_EQ(player.deviceId, 0) << "the failure notice did not close the device";
    EXPECT_EQ(HeardFrames(), 0u);
    EXPECT_EQ(seq.counts().soundFontLoads, 0) << "a SoundFont loaded for an output never opened";
    {
      std::lock_guard lock(server->mutex);
      server->away = false;  // the sound server comes up
    }
    ASSERT_TRUE(Serve(seq, &player, [&] { return seq.TakeOutputReturned(); }));
    player.Play("blip.mid", 1);
    ASSERT_NE(player.deviceId, 0);
    ASSERT_TRUE(Serve(seq, &player, [&] { return HeardFrames() >= size_t(kRate); }));
    const std::vector<int16_t> heard = Heard();
    EXPECT_GT(Rms(std::vector<float>(heard.begin(), heard.end()), 0, kRate), 300.0);
  }
  EXPECT_EQ(Threads(), threads);
  EXPECT_EQ(OpenDescriptors(), fds);
}

// An open that hangs (a sound server that takes the connection and never answers) holds up no
// command, and the sequencer's end gives it up: nothing waits for it to time out.
TEST_F(RealTimeTest, AnOpenThatHangsHoldsUpNeitherThePlayNorTheEnd) {
  WriteTune("blip.mid", kBlip);
  auto opening = std::make_shared<std::atomic<bool>>(false);
  FluidSequencer::Options options = RealTime(2.0);
  options.openOutput = [opening](int, const std::atomic<bool>& cancel) {
    *opening = true;
    while (!cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::unique_ptr<AudioOutput>();
  };
  int threads = Threads();
  {
    FluidSequencer seq(options);
    BgmPlayer player(seq);
    player.Play("blip.mid", 1);
    EXPECT_NE(player.deviceId, 0);
    while (!*opening) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MciParams params;
    EXPECT_EQ(seq.SendCommand(player.deviceId, MCI_STOP, 0, params), 0u);
    EXPECT_EQ(seq.counts().soundFontLoads, 0) << "a SoundFont loaded before the output opened";
  }  // ends only once the open has been given up
  EXPECT_EQ(Threads(), threads);
  EXPECT_TRUE(notices.empty());
}

// An output that fails in the middle of a play (a sound server that ends): the play ends with one
// failure notice, which closes the player's device; opens and plays are refused while no output
// is open; the output is tried again with pauses between the tries (never in a busy loop), and
// once one opens the owner is told, and a new play is heard from the start of the tune on it.
TEST_F(RealTimeTest, AFailedOutputEndsThePlayWithANoticeAndIsOpenedAgain) {
  WriteTune("blip.mid", kBlip);
  struct Server {
    std::mutex mutex;
    bool away = false;
    int refused = 0;  // opens tried while away
    std::vector<std::shared_ptr<CaptureOutput::Record>> outputs;
  };
  auto server = std::make_shared<Server>();
  FluidSequencer::Options options = Offline();
  options.output = FluidSequencer::Output::kAudioDriver;
  options.openOutput = [server](int, const std::atomic<bool>&) -> std::unique_ptr<AudioOutput> {
    std::lock_guard lock(server->mutex);
    if (server->away) {
      ++server->refused;
      return nullptr;
    }
    auto record = std::make_shared<CaptureOutput::Record>();
    if (server->outputs.empty())
      record->failAtFrames = kRate / 2;  // the first one fails half a second into the tune
    server->outputs.push_back(record);
    server->away = server->outputs.size() == 1;  // and the server stays away after it
    return std::make_unique<CaptureOutput>(record, 2.0);
  };
  auto heard = [&](size_t output) {
    std::lock_guard lock(server->mutex);
    std::lock_guard recorded(server->outputs[output]->mutex);
    return server->outputs[output]->heard;
  };
  int threads = Threads();
  int fds = OpenDescriptors();
  {
    FluidSequencer seq(options);
    BgmPlayer player(seq);
    player.Play("blip.mid", 1);
    ASSERT_NE(player.deviceId, 0);
    const uint16_t device = player.deviceId;
    ASSERT_TRUE(Serve(seq, &player, [&] { return !notices.empty(); }));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, MCI_NOTIFY_FAILURE);
    EXPECT_EQ(notices[0].device, device);
    EXPECT_EQ(player.deviceId, 0) << "the failure notice did not close the device";
    const std::vector<int16_t> first = heard(0);
    EXPECT_GT(Rms(std::vector<float>(first.begin(), first.end()), 0, kRate / 2), 300.0);

    // While the server is away nothing can be opened, and the output is tried again only now and
    // then: a few times in a second and a half.
    player.Play("blip.mid", 1);
    EXPECT_EQ(player.deviceId, 0) << "an open while no output is open";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    {
      std::lock_guard lock(server->mutex);
      EXPECT_GE(server->refused, 1);
      EXPECT_LE(server->refused, 6) << "the output is tried again in a busy loop";
      server->away = false;
    }
    EXPECT_FALSE(seq.TakeOutputReturned());
    ASSERT_TRUE(Serve(seq, &player, [&] { return seq.TakeOutputReturned(); }));
    EXPECT_FALSE(seq.TakeOutputReturned()) << "told only once";
    EXPECT_EQ(notices.size(), 1u);
    player.Play("blip.mid", 1);
    ASSERT_NE(player.deviceId, 0);
    ASSERT_TRUE(Serve(seq, &player, [&] { return heard(1).size() >= size_t(4 * kRate); }));
  }
  EXPECT_EQ(Threads(), threads);
  EXPECT_EQ(OpenDescriptors(), fds);
  // The new output heard the tune from its start, as the offline render has it.
  FluidSequencer offline(Offline());
  BgmPlayer player(offline);
  player.Play("blip.mid", 1);
  std::vector<float> expected(2 * size_t(kRate));
  offline.Render(expected.data(), kRate);
  std::vector<int16_t> again = heard(1);
  ASSERT_GE(again.size(), expected.size() + 256);
  // The synthesizer starts a play on its next block of 64 frames: the best of those offsets.
  double best = 1e300, signal = 0;
  for (float value : expected) signal += double(value) * value * 32768.0 * 32768.0;
  for (size_t lag = 0; lag < 64; ++lag) {
    double difference = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const double d = again[i + 2 * lag] - expected[i] * 32768.0;
      difference += d * d;
    }
    best = std::min(best, difference);
  }
  EXPECT_GT(signal, 0.0);
  EXPECT_LT(best, 0.01 * signal) << "not the tune from its start";
}

}  // namespace
}  // namespace poromeki
