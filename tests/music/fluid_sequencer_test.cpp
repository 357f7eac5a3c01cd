// The FluidSynth sequencer rendering real audio offline: the default tune sounds, the file search,
// a play to the end gives one notice on the owner's descriptor, repeat starts the music again from
// the top, stop and play go on, and broken files, unknown devices, unsupported flags and a
// missing SoundFont are refused without leaking descriptors or threads.
#include "sequencer_fixture.h"

namespace poromeki {
namespace {

// Plays with repeat on and renders three seconds. The second half is measured apart from the whole
// because a short sound at the start alone could lift the average over all the audio.
TEST_F(FluidSequencerTest, TheDefaultTuneIsFoundByItsBareNameAndSounds) {
  FluidSequencer seq(Offline());
  BgmPlayer player(seq);
  char name[260] = "ポロメキ.mid";  // code page 932, as the settings hold it
  player.Play(name, 1);
  ASSERT_NE(player.deviceId, 0);
  std::vector<float> audio = Run(seq, 3.0, &player);
  EXPECT_GT(Rms(audio, 0, audio.size()), 0.01);
  EXPECT_GT(Rms(audio, audio.size() / 2, audio.size()), 0.01);  // still playing after 1.5 s
  // The tune is longer than the three seconds rendered, so no end notice may have come yet.
  EXPECT_TRUE(notices.empty());
}

TEST_F(FluidSequencerTest, TheStandardSearchLooksBesideTheProgramThenInTheCurrentDirectory) {
  WriteTune("here.mid", kBlip);
  fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
  fs::path before = fs::current_path();
  // The current directory belongs to the whole process, so it is saved before and put back at the
  // end for the tests that follow.
  fs::current_path(dir_);
  FluidSequencer::Options options = Offline();
  options.searchDirs.clear();  // the standard order
  FluidSequencer seq(options);
  char path[256];
  // This name has to come from the program's own directory, although the current directory is now
  // a different one that is also searched.
  uint32_t length = seq.SearchFile("ポロメキ.mid", 255, path);
  std::string besideProgram = (self / "ポロメキ.mid").string();  // code page 932 literal
  EXPECT_EQ(length, besideProgram.size());
  EXPECT_EQ(std::string(path), besideProgram);
  length = seq.SearchFile("here.mid", 255, path);
  EXPECT_EQ(std::string(path), (dir_ / "here.mid").string());
  EXPECT_EQ(length, (dir_ / "here.mid").string().size());
  // Five bytes cannot hold the path. The result is then the room needed with the terminating zero,
  // one more than the length returned on success, so a caller can tell a short buffer by a result
  // above the size it gave.
  EXPECT_EQ(seq.SearchFile("here.mid", 5, path), (dir_ / "here.mid").string().size() + 1);
  fs::current_path(before);
}

TEST_F(FluidSequencerTest, APlayToTheEndGivesExactlyOneSuccessfulNotice) {
  WriteTune("blip.mid", kBlip);
  FluidSequencer seq(Offline());
  BgmPlayer player(seq);
  player.Play("blip.mid", 0);
  ASSERT_NE(player.deviceId, 0);
  // Kept aside because the player sets its deviceId back to 0 once it has handled the end of the
  // tune.
  uint16_t device = player.deviceId;
  // The descriptor is readable only while a notice waits: not yet here, and no longer after Run
  // has collected the one at the end.
  EXPECT_FALSE(Readable(seq.NotifyFd()));
  std::vector<float> audio = Run(seq, 5.0, &player);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code, MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(notices[0].device, device);
  // At the end of the second bar, not before it and not long after.
  EXPECT_GE(notices[0].frame, size_t(2 * kRate));
  EXPECT_LE(notices[0].frame, size_t(2 * kRate + kRate / 10));
  EXPECT_EQ(player.deviceId, 0);  // no repeat: stopped and closed
  EXPECT_FALSE(Readable(seq.NotifyFd()));
  // Two floats make one stereo frame, so kRate / 2 floats are the first quarter of a second.
  EXPECT_GT(Rms(audio, 0, kRate / 2), 0.01);
}

TEST_F(FluidSequencerTest, WithRepeatTheMusicStartsAgainFromTheBeginning) {
  WriteTune("blip.mid", kBlip);
  FluidSequencer seq(Offline());
  BgmPlayer player(seq);
  player.Play("blip.mid", 1);
  // A pass lasts about two seconds, so seven seconds hold three ends, near 2, 4 and 6 s, and stop
  // within the fourth pass.
  std::vector<float> audio = Run(seq, 7.0, &player);
  ASSERT_EQ(notices.size(), 3u);
  for (const Notice& n : notices) {
    EXPECT_EQ(n.code, MCI_NOTIFY_SUCCESSFUL);
    // The chord is heard again right after each restart, after a quiet end of the loop.
    size_t at = 2 * n.frame;
    // Each window is 2 * kRate / 5 floats, which is 0.2 s of stereo, taken just before and just
    // after the restart.
    double before = Rms(audio, at - 2 * kRate / 5, at);
    double after = Rms(audio, at, at + 2 * kRate / 5);
    EXPECT_GT(after, 0.01) << "restart at frame " << n.frame;
    // Loudness alone would also pass if the old sound simply rang on; a fourfold rise shows that
    // the chord was struck anew.
    EXPECT_GT(after, 4 * before) << "restart at frame " << n.frame;
  }
  EXPECT_NE(player.deviceId, 0);
}

TEST_F(FluidSequencerTest, NoticesEndInterruptedPlays) {
  WriteTune("blip.mid", kBlip);
  FluidSequencer seq(Offline());
  struct Case {
    const char* what;
    uint32_t command;
    uint32_t flags;
    uint32_t code;
  } cases[] = {
      {"stop", MCI_STOP, 0, MCI_NOTIFY_ABORTED},
      {"seek", MCI_SEEK, MCI_SEEK_TO_START, MCI_NOTIFY_ABORTED},
      {"close", MCI_CLOSE, MCI_WAIT, MCI_NOTIFY_ABORTED},
      {"play again", MCI_PLAY, MCI_NOTIFY, MCI_NOTIFY_SUPERSEDED},
  };
  // All cases share one sequencer, so each opens its own device and closes it again, and the
  // notices are cleared first to count only that round's.
  for (const Case& c : cases) {
    notices.clear();
    char path[256];
    ASSERT_GT(seq.SearchFile("blip.mid", 255, path), 0u);
    MciParams open;
    open.deviceType = MCI_DEVTYPE_SEQUENCER;
    open.elementName = path;
    // Device 0 is given because none exists yet; the open fills in openedDeviceId, which the later
    // commands must use.
    ASSERT_EQ(seq.SendCommand(0, MCI_OPEN, kOpenFlags, open), 0u);
    uint32_t id = open.openedDeviceId;
    MciParams play;
    ASSERT_EQ(seq.SendCommand(id, MCI_PLAY, MCI_NOTIFY, play), 0u);
    // Half a second is well short of the two-second tune, so a notice found later can come only
    // from the interrupting command.
    Run(seq, 0.5);
    EXPECT_TRUE(notices.empty()) << c.what;
    MciParams params;
    EXPECT_EQ(seq.SendCommand(id, c.command, c.flags, params), 0u) << c.what;
    // Long enough to collect the notice of the interrupted play, but too short for the second play
    // of the last case to end and add its own.
    Run(seq, 0.1);
    ASSERT_EQ(notices.size(), 1u) << c.what;
    EXPECT_EQ(notices[0].code, c.code) << c.what;
    EXPECT_EQ(notices[0].device, id) << c.what;
    MciParams close;
    // The result is not checked, because in the close case the device is already gone.
    seq.SendCommand(id, MCI_CLOSE, MCI_WAIT, close);
  }
}

TEST_F(FluidSequencerTest, StopThenPlayGoesOnFromWhereItStopped) {
  // Four one-beat notes, then a silent bar: the file lasts two seconds.
  WriteTune("four.mid", "tempo 240\ntrack a channel 1 program 0\nv120 c5/4 e5 g5 c6 | r/1 |\n");
  FluidSequencer seq(Offline());
  BgmPlayer player(seq);
  player.Play("four.mid", 0);
  // At tempo 240 a beat is 0.25 s, so 0.6 s falls inside the third note, and a resumed play
  // differs clearly from one begun again.
  Run(seq, 0.6);
  MciParams params;
  seq.SendCommand(player.deviceId, MCI_STOP, 0, params);
  // The second of rendering while stopped must not move the position; if it did, the later play
  // would end about a second too early.
  Run(seq, 1.0);
  params = {};
  seq.SendCommand(player.deviceId, MCI_PLAY, MCI_NOTIFY, params);
  Run(seq, 3.0, &player);
  // The stop ended the first play; 0.6 s had played, so the second play's end comes about
  // 1.4 s after it began.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].code, MCI_NOTIFY_ABORTED);
  EXPECT_EQ(notices[1].code, MCI_NOTIFY_SUCCESSFUL);
  // The frame counts from the start of the last Run, which begins right after the second play: 2.0
  // - 0.6 = 1.4 s.
  double played = double(notices[1].frame) / kRate;
  EXPECT_NEAR(played, 1.4, 0.1);
}

TEST_F(FluidSequencerTest, BrokenFilesAreRefusedWithoutLeaks) {
  WriteTune("blip.mid", kBlip);
  std::vector<uint8_t> good;
  {
    std::ifstream in(dir_ / "blip.mid", std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  Write("empty.mid", {});
  Write("half.mid", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
  // The right four opening letters with no valid header behind them, so looking at the signature
  // alone is not enough to refuse it.
  Write("text.mid", {'M', 'T', 'h', 'd', ' ', 'i', 's', ' ', 'n', 'o', 't', '\n'});
  Write("noext", good);
  fs::create_directories(dir_ / "folder.mid");
  // Full paths of 254 characters (fits) and 255 (does not).
  size_t room = 254 - dir_.string().size() - 1;
  std::string fits(room, 'a'), tooLong(room + 1, 'b');
  Write(fits, good);
  Write(tooLong, good);

  struct Case {
    std::string name;
    bool plays;
  } cases[] = {
      {"blip.mid", true},     {"noext", true},      {fits, true},        {"", false},
      {"empty.mid", false},   {"half.mid", false},  {"text.mid", false}, {"folder.mid", false},
      {"missing.mid", false}, {"noext.mid", false}, {tooLong, false},
  };
  // Counted before the sequencer exists and again after the inner block has destroyed it, so
  // whatever it opened or started must be gone by then.
  int fds = OpenDescriptors();
  int threads = Threads();
  {
    FluidSequencer seq(Offline());
    for (const Case& c : cases) {
      BgmPlayer player(seq);
      player.Play(c.name.c_str(), 1);
      EXPECT_EQ(player.deviceId != 0, c.plays) << c.name;
      Run(seq, 0.05, &player);
      // A tune that plays is closed here by hand, so its device does not stay open into the next
      // case.
      if (player.deviceId != 0) {
        MciParams params;
        EXPECT_EQ(seq.SendCommand(player.deviceId, MCI_CLOSE, MCI_WAIT, params), 0u);
      }
    }
  }
  EXPECT_EQ(OpenDescriptors(), fds);
  EXPECT_EQ(Threads(), threads);
}

TEST_F(FluidSequencerTest, CommandsForUnknownDevicesAndUnsupportedFlagsAreRefused) {
  WriteTune("blip.mid", kBlip);
  FluidSequencer seq(Offline());
  BgmPlayer player(seq);
  player.Play("blip.mid", 1);
  uint32_t id = player.deviceId;
  ASSERT_NE(id, 0u);
  struct Case {
    uint32_t device;
    uint32_t command;
    uint32_t flags;
  } cases[] = {
      {id + 1, MCI_PLAY, MCI_NOTIFY}, {0, MCI_STOP, 0},  {id | 0x10000, MCI_STOP, 0},
      {id, MCI_PLAY, MCI_WAIT},       {id, MCI_SEEK, 0}, {id, 0x0809, 0},
  };
  // The device numbers include id | 0x10000, which equals id in its low 16 bits: 1 would become
  // 0x10001. Cutting the number to 16 bits before the lookup would wrongly accept it.
  for (const Case& c : cases) {
    MciParams params;
    EXPECT_NE(seq.SendCommand(c.device, c.command, c.flags, params), 0u)
        << c.device << " " << c.command << " " << c.flags;
  }
  char path[256];
  ASSERT_GT(seq.SearchFile("blip.mid", 255, path), 0u);
  MciParams open;
  open.deviceType = 514;  // not the sequencer
  open.elementName = path;
  // The path and flags are those of an open that works elsewhere, so only the device type can be
  // the reason for refusal.
  EXPECT_NE(seq.SendCommand(0, MCI_OPEN, kOpenFlags, open), 0u);
}

TEST_F(FluidSequencerTest, WithoutASoundFontOneLineIsPrintedAndEveryOpenIsRefused) {
  WriteTune("blip.mid", kBlip);
  FluidSequencer::Options options = Offline();
  options.soundFont = (dir_ / "none.sf2").string();
  FluidSequencer seq(options);
  BgmPlayer player(seq);
  ::testing::internal::CaptureStderr();
  player.Play("blip.mid", 1);
  // The second play fails as the first did but must add no further line.
  player.Play("blip.mid", 1);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(player.deviceId, 0);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_NE(printed.find("none.sf2"), std::string::npos);
  std::vector<float> audio = Run(seq, 0.1);
  // Exactly zero: with no device open the rendered output is pure silence, not merely quiet.
  EXPECT_EQ(Rms(audio, 0, audio.size()), 0.0);
}

TEST_F(FluidSequencerTest, ThePathSearchGoesOnPastADirectoryWithNoCodePage932Name) {
  WriteTune("blip.mid", kBlip);
  fs::path unnamed = dir_ / "caf\xC3\xA9";  // "café": no code page 932 form
  fs::create_directories(unnamed);
  // The tune is in both directories and the unnamed one is searched first, so a search that only
  // asked whether the file exists would stop there.
  fs::copy_file(dir_ / "blip.mid", unnamed / "blip.mid");
  FluidSequencer::Options options = Offline();
  options.searchDirs = {unnamed.string(), dir_.string()};
  FluidSequencer seq(options);
  char path[256];
  uint32_t length = seq.SearchFile("blip.mid", 255, path);
  // The string is built from the returned length, so this checks the length as well as the path.
  EXPECT_EQ(std::string(path, length), (dir_ / "blip.mid").string());
}

}  // namespace
}  // namespace poromeki
