// The FluidSynth sequencer rendering real audio offline: the default tune sounds, a play to the
// end gives one notice on the owner's descriptor, repeat starts the music again from the top, and
// broken files are refused without leaking descriptors or threads. And in real time, through an
// output of the test's own on the sequencer's output thread: the same samples as offline, and
// repeat, stop and destruction while playing.
#include "fluid_sequencer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tune_text.h"

namespace poromeki {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kBlock = 441;  // 10 ms

int CountEntries(const char* dir) {
  int n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
  return n;
}
int OpenDescriptors() {
  return CountEntries("/proc/self/fd");
}
int Threads() {
  return CountEntries("/proc/self/task");
}

bool Readable(int fd) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

double Rms(const std::vector<float>& audio, size_t from, size_t to) {
  double sum = 0;
  to = std::min(to, audio.size());
  if (from >= to)
    return 0;
  for (size_t i = from; i < to; ++i) sum += double(audio[i]) * audio[i];
  return std::sqrt(sum / double(to - from));
}

class FluidSequencerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("poromeki-music-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  FluidSequencer::Options Offline() {
    FluidSequencer::Options options;
    options.soundFont = POROMEKI_TEST_SOUNDFONT;
    options.output = FluidSequencer::Output::kOffline;
    options.searchDirs = {fs::read_symlink("/proc/self/exe").parent_path().string(), dir_.string()};
    return options;
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void WriteTune(const std::string& name, const char* text) {
    std::vector<uint8_t> midi;
    std::string error;
    ASSERT_TRUE(tune::CompileTune(text, midi, error)) << error;
    Write(name, midi);
  }

  // Renders `seconds` of audio in 10 ms blocks; between blocks, like an event loop, hands every
  // notice that has arrived on the descriptor to `player` (if any) and records it.
  std::vector<float> Run(FluidSequencer& seq, double seconds, BgmPlayer* player = nullptr) {
    std::vector<float> audio;
    std::vector<float> block(2 * kBlock);
    int blocks = int(seconds * kRate / kBlock);
    for (int b = 0; b < blocks; ++b) {
      seq.Render(block.data(), kBlock);
      audio.insert(audio.end(), block.begin(), block.end());
      if (Readable(seq.NotifyFd())) {
        seq.DispatchNotices([&](uint32_t code, uint32_t device) {
          notices.push_back({code, device, audio.size() / 2});
          if (player != nullptr)
            player->OnNotify(code, device);
        });
      }
    }
    return audio;
  }

  // Renders 9 s of `tune` repeated with the kept pass in `keptPassDir`, and checks what the
  // sequencer did (SoundFont loads, passes found in and written to the store) where asked.
  std::vector<float> RenderKept(const std::string& keptPassDir, int loads = -1, int found = -1,
                                int stored = -1, const char* tune = "blip.mid") {
    notices.clear();
    FluidSequencer::Options options = Offline();
    options.keptPassDir = keptPassDir;
    FluidSequencer seq(options);
    BgmPlayer player(seq);
    player.Play(tune, 1);
    std::vector<float> audio = Run(seq, 9.0, &player);
    EXPECT_EQ(notices.size(), 4u) << keptPassDir;
    const FluidSequencer::Counts counts = seq.counts();
    if (loads >= 0) {
      EXPECT_EQ(counts.soundFontLoads, loads) << keptPassDir;
    }
    if (found >= 0) {
      EXPECT_EQ(counts.passesFound, found) << keptPassDir;
    }
    if (stored >= 0) {
      EXPECT_EQ(counts.passesStored, stored) << keptPassDir;
    }
    return audio;
  }
  static size_t Differing(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size())
      return std::max(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    return differing;
  }
  static std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path());
    return entries;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
  }

  struct Notice {
    uint32_t code;
    uint32_t device;
    size_t frame;  // frames rendered by this Run when it was handled
  };
  std::vector<Notice> notices;
  fs::path dir_;
};

// One beat of a piano note, then silence: two bars at 240 beats a minute, two seconds in all.
const char* kBlip =
    "tempo 240\n"
    "track blip channel 1 program 0 volume 120\n"
    "v120 c5+e5+g5/4 r r r | r/1 |\n";

TEST_F(FluidSequencerTest, TheDefaultTuneIsFoundByItsBareNameAndSounds) {
  FluidSequencer seq(Offline());
  BgmPlayer player(seq);
  char name[260] = "ポロメキ.mid";  // code page 932, as the settings hold it
  player.Play(name, 1);
  ASSERT_NE(player.deviceId, 0);
  std::vector<float> audio = Run(seq, 3.0, &player);
  EXPECT_GT(Rms(audio, 0, audio.size()), 0.01);
  EXPECT_GT(Rms(audio, audio.size() / 2, audio.size()), 0.01);  // still playing after 1.5 s
  EXPECT_TRUE(notices.empty());
}

TEST_F(FluidSequencerTest, TheStandardSearchLooksBesideTheProgramThenInTheCurrentDirectory) {
  WriteTune("here.mid", kBlip);
  fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
  fs::path before = fs::current_path();
  fs::current_path(dir_);
  FluidSequencer::Options options = Offline();
  options.searchDirs.clear();  // the standard order
  FluidSequencer seq(options);
  char path[256];
  uint32_t length = seq.SearchFile("ポロメキ.mid", 255, path);
  std::string besideProgram = (self / "ポロメキ.mid").string();  // code page 932 literal
  EXPECT_EQ(length, besideProgram.size());
  EXPECT_EQ(std::string(path), besideProgram);
  length = seq.SearchFile("here.mid", 255, path);
  EXPECT_EQ(std::string(path), (dir_ / "here.mid").string());
  EXPECT_EQ(length, (dir_ / "here.mid").string().size());
  EXPECT_EQ(seq.SearchFile("here.mid", 5, path), (dir_ / "here.mid").string().size() + 1);
  fs::current_path(before);
}

TEST_F(FluidSequencerTest, APlayToTheEndGivesExactlyOneSuccessfulNotice) {
  WriteTune("blip.mid", kBlip);
  FluidSequencer seq(Offline());
  BgmPlayer player(seq);
  player.Play("blip.mid", 0);
  ASSERT_NE(player.deviceId, 0);
  uint16_t device = player.deviceId;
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
  EXPECT_GT(Rms(audio, 0, kRate / 2), 0.01);
}

TEST_F(FluidSequencerTest, WithRepeatTheMusicStartsAgainFromTheBeginning) {
  WriteTune("blip.mid", kBlip);
  FluidSequencer seq(Offline());
  BgmPlayer player(seq);
  player.Play("blip.mid", 1);
  std::vector<float> audio = Run(seq, 7.0, &player);
  ASSERT_EQ(notices.size(), 3u);
  for (const Notice& n : notices) {
    EXPECT_EQ(n.code, MCI_NOTIFY_SUCCESSFUL);
    // The chord is heard again right after each restart, after a quiet end of the loop.
    size_t at = 2 * n.frame;
    double before = Rms(audio, at - 2 * kRate / 5, at);
    double after = Rms(audio, at, at + 2 * kRate / 5);
    EXPECT_GT(after, 0.01) << "restart at frame " << n.frame;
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
  for (const Case& c : cases) {
    notices.clear();
    char path[256];
    ASSERT_GT(seq.SearchFile("blip.mid", 255, path), 0u);
    MciParams open;
    open.deviceType = MCI_DEVTYPE_SEQUENCER;
    open.elementName = path;
    ASSERT_EQ(seq.SendCommand(0, MCI_OPEN, kOpenFlags, open), 0u);
    uint32_t id = open.openedDeviceId;
    MciParams play;
    ASSERT_EQ(seq.SendCommand(id, MCI_PLAY, MCI_NOTIFY, play), 0u);
    Run(seq, 0.5);
    EXPECT_TRUE(notices.empty()) << c.what;
    MciParams params;
    EXPECT_EQ(seq.SendCommand(id, c.command, c.flags, params), 0u) << c.what;
    Run(seq, 0.1);
    ASSERT_EQ(notices.size(), 1u) << c.what;
    EXPECT_EQ(notices[0].code, c.code) << c.what;
    EXPECT_EQ(notices[0].device, id) << c.what;
    MciParams close;
    seq.SendCommand(id, MCI_CLOSE, MCI_WAIT, close);
  }
}

TEST_F(FluidSequencerTest, StopThenPlayGoesOnFromWhereItStopped) {
  // Four one-beat notes, then a silent bar: the file lasts two seconds.
  WriteTune("four.mid", "tempo 240\ntrack a channel 1 program 0\nv120 c5/4 e5 g5 c6 | r/1 |\n");
  FluidSequencer seq(Offline());
  BgmPlayer player(seq);
  player.Play("four.mid", 0);
  Run(seq, 0.6);
  MciParams params;
  seq.SendCommand(player.deviceId, MCI_STOP, 0, params);
  Run(seq, 1.0);
  params = {};
  seq.SendCommand(player.deviceId, MCI_PLAY, MCI_NOTIFY, params);
  Run(seq, 3.0, &player);
  // The stop ended the first play; 0.6 s had played, so the second play's end comes about
  // 1.4 s after it began.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].code, MCI_NOTIFY_ABORTED);
  EXPECT_EQ(notices[1].code, MCI_NOTIFY_SUCCESSFUL);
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
  int fds = OpenDescriptors();
  int threads = Threads();
  {
    FluidSequencer seq(Offline());
    for (const Case& c : cases) {
      BgmPlayer player(seq);
      player.Play(c.name.c_str(), 1);
      EXPECT_EQ(player.deviceId != 0, c.plays) << c.name;
      Run(seq, 0.05, &player);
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
  player.Play("blip.mid", 1);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(player.deviceId, 0);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_NE(printed.find("none.sf2"), std::string::npos);
  std::vector<float> audio = Run(seq, 0.1);
  EXPECT_EQ(Rms(audio, 0, audio.size()), 0.0);
}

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

TEST_F(FluidSequencerTest, ThePathSearchGoesOnPastADirectoryWithNoCodePage932Name) {
  WriteTune("blip.mid", kBlip);
  fs::path unnamed = dir_ / "caf\xC3\xA9";  // "café": no code page 932 form
  fs::create_directories(unnamed);
  fs::copy_file(dir_ / "blip.mid", unnamed / "blip.mid");
  FluidSequencer::Options options = Offline();
  options.searchDirs = {unnamed.string(), dir_.string()};
  FluidSequencer seq(options);
  char path[256];
  uint32_t length = seq.SearchFile("blip.mid", 255, path);
  EXPECT_EQ(std::string(path, length), (dir_ / "blip.mid").string());
}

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

// An output of the test's own: takes what the output thread writes, as fast as `speed` times
// real time would play it, and keeps every sample that is "heard" (written and not flushed).
class CaptureOutput : public AudioOutput {
 public:
  struct Record {
    std::mutex mutex;
    std::condition_variable written;
    std::vector<int16_t> heard;  // everything written, less what a flush dropped
    size_t flushes = 0;
    size_t framesAtLastFlush = 0;
    bool destroyed = false;
    size_t failAtFrames = SIZE_MAX;  // the output fails once this much has been written
  };
  CaptureOutput(std::shared_ptr<Record> record, double speed)
      : record_(std::move(record)), speed_(speed), start_(std::chrono::steady_clock::now()) {}
  ~CaptureOutput() override {
    std::lock_guard lock(record_->mutex);
    record_->destroyed = true;
  }
  int ChunkFrames() const override { return 4410; }
  bool WaitForRoom() override {
    // Room for a chunk once fewer than four chunks are queued ahead of the playing position.
    std::unique_lock lock(record_->mutex);
    while (!woken_.exchange(false) && Queued() > 3 * 4410)
      record_->written.wait_for(lock, std::chrono::milliseconds(2));
    return !Failed();
  }
  bool Write(const int16_t* interleaved, int frames) override {
    std::lock_guard lock(record_->mutex);
    if (Failed())
      return false;
    record_->heard.insert(record_->heard.end(), interleaved, interleaved + 2 * frames);
    record_->written.notify_all();
    return true;
  }
  void Flush() override {
    std::lock_guard lock(record_->mutex);
    size_t played = std::min(record_->heard.size() / 2, PlayedFrames());
    record_->heard.resize(2 * played);
    start_ = std::chrono::steady_clock::now() -
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::duration<double>(double(played) / kRate / speed_));
    ++record_->flushes;
    record_->framesAtLastFlush = played;
  }
  void Wake() override {
    woken_ = true;
    record_->written.notify_all();
  }

 private:
  size_t PlayedFrames() const {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return size_t(seconds * speed_ * kRate);
  }
  long Queued() const { return long(record_->heard.size() / 2) - long(PlayedFrames()); }
  bool Failed() const { return record_->heard.size() / 2 >= record_->failAtFrames; }

  std::shared_ptr<Record> record_;
  double speed_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<bool> woken_{false};
};

class RealTimeTest : public FluidSequencerTest {
 protected:
  FluidSequencer::Options RealTime(double speed) {
    FluidSequencer::Options options = Offline();
    options.output = FluidSequencer::Output::kAudioDriver;
    options.openOutput = [record = record_, speed](
                             int rate, const std::atomic<bool>&) -> std::unique_ptr<AudioOutput> {
      EXPECT_EQ(rate, kRate);
      return std::make_unique<CaptureOutput>(record, speed);
    };
    return options;
  }
  size_t HeardFrames() {
    std::lock_guard lock(record_->mutex);
    return record_->heard.size() / 2;
  }
  std::vector<int16_t> Heard() {
    std::lock_guard lock(record_->mutex);
    return record_->heard;
  }
  // Like an event loop: waits for notices on the descriptor and hands them to `player`, until
  // `done` holds or a generous deadline passes.
  template <typename Done>
  bool Serve(FluidSequencer& seq, BgmPlayer* player, Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      pollfd p = {seq.NotifyFd(), POLLIN, 0};
      if (poll(&p, 1, 10) == 1) {
        seq.DispatchNotices([&](uint32_t code, uint32_t device) {
          notices.push_back({code, device, HeardFrames()});
          if (player != nullptr)
            player->OnNotify(code, device);
        });
      }
    }
    return true;
  }
  std::shared_ptr<CaptureOutput::Record> record_ = std::make_shared<CaptureOutput::Record>();
};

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

// No output at first (no sound server yet): the open and the play are taken, the play ends with
// a failure notice once the output cannot be opened, which closes the player's device; the output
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
