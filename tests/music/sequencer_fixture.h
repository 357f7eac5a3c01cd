// What the tests of the music's pieces share: a temporary directory of tunes per test, the
// sequencer offline and in real time through an output of the test's own (CaptureOutput), a
// loop that hands the notices on, and the figures of the audio (loudness, threads and
// descriptors left behind). Each test program includes it once.
#pragma once

#include "audio_output.h"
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

inline int CountEntries(const char* dir) {
  int n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
  return n;
}
inline int OpenDescriptors() {
  return CountEntries("/proc/self/fd");
}
inline int Threads() {
  return CountEntries("/proc/self/task");
}

inline bool Readable(int fd) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

inline double Rms(const std::vector<float>& audio, size_t from, size_t to) {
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

}  // namespace
}  // namespace poromeki
