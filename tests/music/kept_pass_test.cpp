// The kept pass, through the sequencer rendering offline: every repeat replays the kept pass
// sample for sample; across runs a pass stored in the cache directory is replayed from the start
// without the SoundFont; a damaged or foreign one is replaced; two runs storing at once leave one
// whole pass; a pass whose write fails is not kept. (The store's own file format:
// kept_pass_store_test.cpp.)
#include "sequencer_fixture.h"

namespace poromeki {
namespace {

// Offline, with repeat: every pass after the first is the kept pass (and the kept end of the one
// before it), sample for sample; a tune too long to keep is synthesised again and still loops.
TEST_F(FluidSequencerTest, RepeatsReplayTheKeptPassSampleForSample) {
  WriteTune("blip.mid", kBlip);
  for (size_t keep : {size_t{6} << 20, size_t{64} << 10}) {
    notices.clear();
    FluidSequencer::Options options = Offline();
    options.keptPassBytes = keep;
    FluidSequencer seq(options);
    BgmPlayer player(seq);
    player.Play("blip.mid", 1);
    std::vector<float> audio = Run(seq, 9.0, &player);
    ASSERT_EQ(notices.size(), 4u) << keep;
    // Each pass starts in the block after its predecessor's notice.
    size_t second = notices[0].frame, third = notices[1].frame, fourth = notices[2].frame;
    EXPECT_EQ(third - second, fourth - third) << keep;
    size_t length = third - second;
    size_t differing = 0;
    for (size_t i = 0; i < 2 * length; ++i)
      differing += audio[2 * second + i] != audio[2 * third + i];
    if (keep > 100000) {
      EXPECT_EQ(differing, 0u) << "the third pass is not the second one's samples";
    }
    EXPECT_GT(Rms(audio, 2 * third, 2 * third + kRate / 2), 0.01) << keep;
    // Replaying, the sequencer may let its synthesizer go; another tune still plays after it.
    MciParams close;
    ASSERT_EQ(seq.SendCommand(player.deviceId, MCI_CLOSE, MCI_WAIT, close), 0u);
    BgmPlayer other(seq);
    other.Play("blip.mid", 0);
    ASSERT_NE(other.deviceId, 0) << keep;
    std::vector<float> next = Run(seq, 0.5, &other);
    EXPECT_GT(Rms(next, 0, next.size()), 0.01) << keep;
  }
}

// The kept pass across runs: the first run synthesises the tune and stores its pass (a private
// file in a private directory, made when missing, and nothing else there); a second run replays
// it from the start without loading the SoundFont, sample for sample what the first one played,
// which is also what a pass kept in memory plays. A directory that cannot be used (under a
// regular file, or not absolute) keeps the pass in memory for the run: the same sound again.
TEST_F(FluidSequencerTest, ASecondRunReplaysTheStoredPassWithoutTheSoundFont) {
  WriteTune("blip.mid", kBlip);
  Write("plain-file", {1, 2, 3});
  const fs::path cache = dir_ / "cache" / "poromeki";
  const std::vector<float> inMemory = RenderKept("", 1, 0, 0);
  const std::vector<float> first = RenderKept(cache.string(), 1, 0, 1);
  const std::vector<fs::path> files = Entries(cache);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".pass");
  EXPECT_EQ(fs::status(cache).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::vector<float> second = RenderKept(cache.string(), 0, 1, 0);
  EXPECT_EQ(Differing(first, inMemory), 0u);
  EXPECT_EQ(Differing(second, first), 0u) << "the replayed run does not sound as the first";
  EXPECT_GT(Rms(second, 0, kRate), 0.01);
  for (const std::string& unusable :
       {(dir_ / "plain-file" / "poromeki").string(), std::string("relative-cache-dir")}) {
    EXPECT_EQ(Differing(RenderKept(unusable, 1, 0, 0), inMemory), 0u) << unusable;
  }
  EXPECT_FALSE(fs::exists("relative-cache-dir")) << "a relative directory was made";
  EXPECT_EQ(Entries(cache).size(), 1u);
}

// A stored pass that is not whole or not of this tune and sound is never played: the tune is
// synthesised as on a first run, the file replaced, and the run after replays it again.
TEST_F(FluidSequencerTest, ADamagedOrForeignStoredPassIsReplaced) {
  WriteTune("blip.mid", kBlip);
  WriteTune("other.mid",
            "tempo 240\ntrack t channel 1 program 40 volume 120\nv120 a4/4 r r r | r/1 |\n");
  const fs::path cache = dir_ / "cache";
  const std::vector<float> first = RenderKept(cache.string(), 1, 0, 1);
  ASSERT_EQ(Entries(cache).size(), 1u);
  const fs::path file = Entries(cache)[0];
  const std::string whole = Read(file);
  // Another tune's pass, under this tune's name.
  const fs::path otherCache = dir_ / "other-cache";
  RenderKept(otherCache.string(), 1, 0, 1, "other.mid");
  const std::string other = Read(Entries(otherCache)[0]);
  const fs::path elsewhere = dir_ / "elsewhere.pass";
  const struct {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"cut short by a byte", [&] { WriteFile(file, whole.substr(0, whole.size() - 1)); }},
      {"cut in the header", [&] { WriteFile(file, whole.substr(0, 20)); }},
      {"empty", [&] { WriteFile(file, ""); }},
      {"a sample changed",
       [&] {
         std::string bad = whole;
         bad[bad.size() / 2] ^= 0x10;
         WriteFile(file, bad);
       }},
      {"a byte more", [&] { WriteFile(file, whole + "x"); }},
      {"another tune's pass", [&] { WriteFile(file, other); }},
      {"not a kept pass at all", [&] { WriteFile(file, std::string(whole.size(), 'p')); }},
      {"a link to a whole pass",
       [&] {
         WriteFile(elsewhere, whole);
         fs::remove(file);
         fs::create_symlink(elsewhere, file);
       }},
  };
  for (const auto& c : cases) {
    c.damage();
    EXPECT_EQ(Differing(RenderKept(cache.string(), 1, 0, 1), first), 0u) << c.what;
    EXPECT_FALSE(fs::is_symlink(file)) << c.what;
    EXPECT_EQ(Read(file), whole) << c.what << ": not written again";
    EXPECT_EQ(Differing(RenderKept(cache.string(), 0, 1, 0), first), 0u) << c.what;
  }
  EXPECT_EQ(Read(elsewhere), whole) << "the link's target was touched";
}

// Two savers starting at once with an empty cache directory both synthesise and store the pass;
// what is left is one whole file, and the run after replays it.
TEST_F(FluidSequencerTest, TwoRunsStoringAtOnceLeaveOneWholePass) {
  WriteTune("blip.mid", kBlip);
  const fs::path cache = dir_ / "cache";
  const std::vector<float> alone = RenderKept("", 1, 0, 0);
  for (int round = 0; round < 3; ++round) {
    fs::remove_all(cache);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(go[1]);
        char start;
        _exit(read(go[0], &start, 1) == 1 && Differing(RenderKept(cache.string()), alone) == 0 ? 0
                                                                                               : 1);
      }
    }
    close(go[0]);
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    close(go[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a run at once sounded wrong";
    }
    EXPECT_EQ(Entries(cache).size(), 1u) << round;
    EXPECT_EQ(Differing(RenderKept(cache.string(), 0, 1, 0), alone), 0u) << round;
  }
}

// A kept pass whose write fails (the disk full: here a file size limit) is not kept: every pass
// is synthesised afresh, and what is heard is exactly what a tune too long to keep gives.
TEST_F(FluidSequencerTest, AKeptPassWhoseWriteFailsIsNotKept) {
  WriteTune("blip.mid", kBlip);
  auto render = [&](size_t keptPassBytes, const std::string& keptPassDir) {
    notices.clear();
    FluidSequencer::Options options = Offline();
    options.keptPassBytes = keptPassBytes;
    options.keptPassDir = keptPassDir;
    FluidSequencer seq(options);
    BgmPlayer player(seq);
    player.Play("blip.mid", 1);
    std::vector<float> audio = Run(seq, 9.0, &player);
    EXPECT_EQ(notices.size(), 4u);
    return audio;
  };
  const std::vector<float> unkept = render(size_t{16} << 10, "");
  // The first pass (about 350 kB) outgrows the limit; beyond it a write fails with EFBIG.
  rlimit kept{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
  const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = kept;
  limited.rlim_cur = 64 << 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::vector<float> failed = render(size_t{6} << 20, (dir_ / "cache").string());
  setrlimit(RLIMIT_FSIZE, &kept);
  signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(failed.size(), unkept.size());
  size_t differing = 0;
  for (size_t i = 0; i < failed.size(); ++i) differing += failed[i] != unkept[i];
  EXPECT_EQ(differing, 0u) << "a pass whose write failed was replayed";
  EXPECT_GT(Rms(failed, 2 * notices[2].frame, 2 * notices[2].frame + kRate / 2), 0.01);
}

}  // namespace
}  // namespace poromeki
