// The FluidSynth sequencer: one synthesizer, made on the first open that needs it and kept
// while any device synthesises; every such device is a FluidSynth MIDI player on it, made from
// the file's bytes. What is heard is mixed here, block by block: the synthesizer's samples, and
// the kept pass of a device that replays its tune (kept in this run, or stored by an earlier
// one).
#include "fluid_sequencer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "kept_pass_store.h"
#include "music/midi_file.h"
#include "runtime_file.h"
#include "text_encoding.h"

#ifndef POROMEKI_DATA_DIR
#define POROMEKI_DATA_DIR "/usr/local/share/poromeki"
#endif

namespace poromeki {
namespace {

// Refusals, numbered as the Windows device numbers its errors.
constexpr uint32_t kErrInvalidDevice = 257;
constexpr uint32_t kErrHardware = 262;
constexpr uint32_t kErrBadFlags = 274;
constexpr uint32_t kErrFileNotFound = 275;
constexpr uint32_t kErrBadFile = 296;

// A MIDI file larger than this is not a tune; it is not read.
constexpr size_t kLargestFile = 8 << 20;

bool Convert(const char* to, const char* from, const std::string& text, std::string& out) {
  std::optional<std::string> converted = ConvertText(text, to, from);
  if (converted)
    out = std::move(*converted);
  return converted.has_value();
}

void Quiet(int, const char*, void*) {}

// Samples as the outputs take them: 16 bits, with the synthesizer's float scaled and clipped.
int16_t ToSample(float value) {
  long scaled = std::lrint(static_cast<double>(value) * 32768.0);
  return static_cast<int16_t>(std::clamp(scaled, -32768L, 32767L));
}

// FluidSynth renders in blocks of this many frames; a play's end is looked for after each one.
constexpr int kSynthBlock = 64;
// The largest piece mixed at once.
constexpr int kMixFrames = 4096;
// The synthesizer counts as silent after this many frames of nothing but zero samples.
constexpr int kQuietFrames = 1024;

// A failed output is opened again after a pause that doubles with every failed try, up to the
// longest: a sound server that restarts is heard again within a second or so, one that stays away
// costs one try every few seconds.
constexpr int kFirstReopenPauseMs = 250;
constexpr int kLongestReopenPauseMs = 4000;

// The synthesis settings (MakeSynth), which the key of a stored pass names too.
constexpr double kSynthGain = 0.5;
// The default tune sounds at most 34 voices at once; 64 leave room and save 2 MB.
constexpr int kSynthPolyphony = 64;
// What this file makes of the synthesizer's samples (the block, the conversion, the mix): a
// change to it that changes the sound changes this, and passes stored before are not used.
constexpr int kMixVersion = 1;

// A file in the store's directory that has no name: nothing is left behind when the process
// ends, however it ends. -1 when none can be made there.
int OpenUnnamedFile(const KeptPassStore* store) {
  if (store == nullptr || !store->usable())
    return -1;
  int fd = openat(store->dirFd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0)
    return fd;
  std::string name = store->dir() + "/pass-XXXXXX";  // a file system without unnamed files
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0)
    unlink(name.c_str());
  return fd;
}

// Samples kept for replay. Given a store (the user's cache directory), they go to an unnamed
// file there, so that a kept pass takes no memory of the process; otherwise, or where no such
// file can be made, to memory in blocks of a fixed size: growing never copies (nor holds twice)
// what is already kept. A pass found in the store is read from its file (Adopt).
class KeptSamples {
 public:
  KeptSamples() = default;
  ~KeptSamples() { CloseFile(); }
  KeptSamples(const KeptSamples&) = delete;
  KeptSamples& operator=(const KeptSamples&) = delete;
  KeptSamples(KeptSamples&& other) noexcept { *this = std::move(other); }
  KeptSamples& operator=(KeptSamples&& other) noexcept {
    if (this != &other) {
      CloseFile();
      blocks_ = std::move(other.blocks_);
      size_ = other.size_;
      fd_ = other.fd_;
      base_ = other.base_;
      other.blocks_.clear();
      other.size_ = 0;
      other.fd_ = -1;
      other.base_ = 0;
    }
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    CloseFile();
    size_ = 0;
    base_ = 0;
  }
  // Takes over `fd` (closed here), whose `n` samples start at byte `base`: read, never written.
  void Adopt(int fd, off_t base, size_t n) {
    Clear();
    if (n == 0) {
      close(fd);
      return;
    }
    fd_ = fd;
    base_ = base;
    size_ = n;
  }
  // Keeps `n` more samples, in an unnamed file of the store where one can be made when the
  // first samples come. False when they could not be kept (a full disk): keeping is given up.
  bool Append(const int16_t* from, size_t n, const KeptPassStore* store) {
    if (size_ == 0 && fd_ < 0)
      fd_ = OpenUnnamedFile(store);
    if (fd_ >= 0) {
      if (!WriteAt(fd_, from, n * sizeof(int16_t),
                   base_ + static_cast<off_t>(size_ * sizeof(int16_t))))
        return false;
      size_ += n;
      return true;
    }
    while (n > 0) {
      if (size_ == blocks_.size() * kBlock)
        blocks_.push_back(std::make_unique<int16_t[]>(kBlock));
      size_t at = size_ % kBlock;
      size_t piece = std::min(n, kBlock - at);
      std::copy(from, from + piece, blocks_.back().get() + at);
      from += piece;
      n -= piece;
      size_ += piece;
    }
    return true;
  }
  // Adds `n` samples from sample `at` on to `mix` (what a failing read cannot give stays
  // silent).
  void AddTo(size_t at, size_t n, int32_t* mix) const {
    if (fd_ >= 0) {
      int16_t buffer[4096];
      while (n > 0) {
        const size_t piece = std::min(n, std::size(buffer));
        const ssize_t got = pread(fd_, buffer, piece * sizeof(int16_t),
                                  base_ + static_cast<off_t>(at * sizeof(int16_t)));
        if (got < 0 && errno == EINTR)
          continue;
        const size_t samples = got > 0 ? static_cast<size_t>(got) / sizeof(int16_t) : 0;
        if (samples == 0)
          return;
        for (size_t i = 0; i < samples; ++i) mix[i] += buffer[i];
        mix += samples;
        at += samples;
        n -= samples;
      }
      return;
    }
    while (n > 0) {
      const int16_t* block = blocks_[at / kBlock].get() + at % kBlock;
      size_t piece = std::min(n, kBlock - at % kBlock);
      for (size_t i = 0; i < piece; ++i) mix[i] += block[i];
      mix += piece;
      at += piece;
      n -= piece;
    }
  }
  // Copies every sample to `out` (room for size()); false when the file cannot be read.
  bool CopyTo(char* out) const {
    if (fd_ >= 0) {
      return ReadAt(fd_, out, size_ * sizeof(int16_t), base_);
    }
    for (size_t at = 0; at < size_; at += kBlock) {
      const size_t piece = std::min(kBlock, size_ - at);
      std::memcpy(out, blocks_[at / kBlock].get(), piece * sizeof(int16_t));
      out += piece * sizeof(int16_t);
    }
    return true;
  }

 private:
  void CloseFile() {
    if (fd_ >= 0)
      close(fd_);
    fd_ = -1;
  }

  static constexpr size_t kBlock = size_t{1} << 16;
  std::vector<std::unique_ptr<int16_t[]>> blocks_;
  size_t size_ = 0;
  int fd_ = -1;
  off_t base_ = 0;  // where the samples start in the file
};

// FluidSynth itself, loaded (dlopen) only when a tune is to be synthesised: a run that replays
// a stored pass maps none of it, nor the many libraries it brings (GLib, SDL, JACK, libsndfile,
// libinstpatch, ...).
// clang-format off
#define POROMEKI_FLUID_FUNCTIONS(X)                                                           \
  X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setint)                     \
  X(fluid_settings_setnum) X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload)     \
  X(fluid_synth_write_float) X(fluid_synth_all_sounds_off) X(new_fluid_player)                \
  X(delete_fluid_player) X(fluid_player_add_mem) X(fluid_player_play) X(fluid_player_stop)    \
  X(fluid_player_get_status) X(fluid_player_get_current_tick) X(fluid_set_log_function)
// clang-format on
struct FluidLibrary {
#define POROMEKI_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  POROMEKI_FLUID_FUNCTIONS(POROMEKI_FLUID_POINTER)
#undef POROMEKI_FLUID_POINTER
};

#ifndef POROMEKI_FLUIDSYNTH_SONAME
#define POROMEKI_FLUIDSYNTH_SONAME "libfluidsynth.so.3"
#endif
#ifndef POROMEKI_FLUIDSYNTH_FILE
#define POROMEKI_FLUIDSYNTH_FILE "/usr/lib/x86_64-linux-gnu/libfluidsynth.so.3"
#endif
constexpr const char* kFluidSynthFile = POROMEKI_FLUIDSYNTH_FILE;

FluidLibrary fluidLibrary;
std::atomic<bool> fluidLoaded{false};

// The loaded library; only called once LoadFluidSynth has succeeded (a synthesizer exists).
const FluidLibrary& Fluid() {
  return fluidLibrary;
}

// Loads the library once for the process (it stays loaded); false with `why` when it cannot be.
bool LoadFluidSynth(std::string& why) {
  static std::mutex mutex;
  static std::string error;
  std::lock_guard lock(mutex);
  if (fluidLoaded)
    return true;
  if (!error.empty()) {
    why = error;
    return false;
  }
  void* handle = dlopen(POROMEKI_FLUIDSYNTH_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : POROMEKI_FLUIDSYNTH_SONAME " cannot be loaded";
    why = error;
    return false;
  }
  FluidLibrary library;
  bool complete = true;
#define POROMEKI_FLUID_RESOLVE(name)                                        \
  library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  complete = complete && library.name != nullptr;
  POROMEKI_FLUID_FUNCTIONS(POROMEKI_FLUID_RESOLVE)
#undef POROMEKI_FLUID_RESOLVE
  if (!complete) {
    error = POROMEKI_FLUIDSYNTH_SONAME " lacks a function the music needs";
    why = error;
    return false;
  }
  // The synthesizer's own chatter would break the silence the music keeps about its failures.
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
    library.fluid_set_log_function(level, &Quiet, nullptr);
  }
  fluidLibrary = library;
  fluidLoaded = true;
  return true;
}

// One open device: the file's bytes, the player made from them, and the kept pass.
struct Device {
  std::vector<uint8_t> bytes;
  std::string key;  // of its pass in the store (empty: not stored)
  uint32_t lengthTicks = 0;
  fluid_player_t* player = nullptr;
  bool started = false;  // played since the player was made (so not at the start any more)
  bool playing = false;
  bool atEnd = false;
  bool noticePending = false;
  // The play comes from the kept pass, at sample `replayAt`, instead of from the synthesizer.
  bool replaying = false;
  size_t replayAt = 0;
  // The kept pass: every sample of one play from the start of the file to its end, then the
  // sound that followed it until the synthesizer fell silent (the tail), which the next pass
  // is heard over.
  KeptSamples pass;
  KeptSamples tail;
  bool recording = false;  // this play, from the start, is being kept
  bool passKept = false;
  bool tailRecording = false;
  bool tailKept = false;
  bool tailPlaying = false;  // the kept tail sounds after a replayed pass, from `tailAt`
  size_t tailAt = 0;

  void DropRecording() {
    if (recording) {
      recording = false;
      pass.Clear();
    }
    if (tailRecording) {
      tailRecording = false;
      tail.Clear();
    }
  }
};

}  // namespace

struct FluidSequencer::Engine {
  std::mutex mutex;                 // guards everything here against the output thread
  std::condition_variable changed;  // wakes the output thread
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  bool failed = false;
  std::map<uint16_t, std::unique_ptr<Device>> devices;
  uint16_t lastId = 0;
  std::vector<std::pair<uint32_t, uint32_t>> notices;
  int notifyFd = -1;
  size_t keptPassSamples = 0;  // room for a kept pass and its tail, in samples
  int sampleRate = 44100;
  bool started = false;      // the SoundFont was found and the output opened (EnsureStarted)
  bool synthFailed = false;  // the SoundFont could not be loaded: nothing is synthesised
  std::string soundFont;
  struct stat soundFontInfo {};
  struct stat libraryInfo {};
  // Where kept passes go and come from; the thread that writes one.
  std::unique_ptr<KeptPassStore> store;
  std::thread saver;
  std::function<void(const std::string&)> log;
  int soundFontLoads = 0;
  int passesFound = 0;
  std::atomic<int> passesStored{0};

  // The synthesizer's state between blocks.
  int synthPhase = 0;      // frames into FluidSynth's current block
  bool ringing = false;    // it may still sound (a note or the effects dying away)
  bool muted = false;      // its sound is not heard until it has fallen silent (after a stop)
  int64_t quietRun = 0;    // frames of silence in a row
  int64_t unattended = 0;  // frames synthesised since no device last played on it
  std::vector<float> synthOut;
  std::vector<int16_t> synthSamples;
  std::vector<int32_t> mix;
  // The rest of the tail of a device closed while it sounded.
  KeptSamples lingering;
  size_t lingerAt = 0;

  // The real-time output and its thread.
  AudioOutputOpener openOutput;  // opens it (again, after a failure)
  std::unique_ptr<AudioOutput> output;
  std::thread thread;
  std::atomic<bool> quit{false};  // also gives up an open in progress
  bool flushWanted = false;
  bool outputFailed = false;    // until the output is open again
  bool outputReturned = false;  // open again after a failure, not yet told to the owner
  bool ended = false;           // a play reached its end in the block just made

  void Notify(uint32_t code, uint16_t id) {
    notices.emplace_back(code, id);
    Signal();
  }

  void Signal() {
    if (notifyFd >= 0) {
      uint64_t one = 1;
      ssize_t n = write(notifyFd, &one, sizeof one);
      (void)n;  // a full counter is still readable
    }
  }

  fluid_player_t* NewPlayer(const Device& device) {
    fluid_player_t* player = Fluid().new_fluid_player(synth);
    if (player == nullptr)
      return nullptr;
    if (Fluid().fluid_player_add_mem(player, device.bytes.data(), device.bytes.size()) !=
        FLUID_OK) {
      Fluid().delete_fluid_player(player);
      return nullptr;
    }
    return player;
  }

  bool Synthesising() const {
    for (const auto& [id, device] : devices) {
      if (device->playing && !device->replaying)
        return true;
    }
    return false;
  }

  // Something is to be heard (or the synthesizer still has to fall silent).
  bool Active() const {
    if (ringing || !lingering.empty())
      return true;
    for (const auto& [id, device] : devices) {
      if (device->playing || device->tailPlaying)
        return true;
    }
    return false;
  }

  void WakeOutput() {
    changed.notify_all();
    if (output)
      output->Wake();
  }

  // Makes everything playing inaudible at once: queued sound is dropped, sounding voices are
  // cut, and what the effects still hold dies away unheard.
  void Silence() {
    lingering.Clear();
    lingerAt = 0;
    if (ringing) {
      Fluid().fluid_synth_all_sounds_off(synth, -1);
      muted = true;
      for (auto& [id, device] : devices) {
        if (device->tailRecording)
          device->DropRecording();
      }
    }
    flushWanted = true;
    WakeOutput();
  }

  // Stops a playing device; its outstanding notice, if any, ends as aborted.
  void Halt(uint16_t id, Device& device) {
    if (device.playing) {
      if (!device.replaying) {
        Fluid().fluid_player_stop(device.player);
        device.DropRecording();  // an interrupted play is no pass to keep
      }
      device.playing = false;
      device.tailPlaying = false;
      Silence();
    }
    if (device.noticePending) {
      device.noticePending = false;
      Notify(MCI_NOTIFY_ABORTED, id);
    }
  }

  void Ended(uint16_t id, Device& device) {
    ended = true;
    device.playing = false;
    device.atEnd = true;
    if (device.noticePending) {
      device.noticePending = false;
      Notify(MCI_NOTIFY_SUCCESSFUL, id);
    }
  }

  // After every synthesised block: a device that has played to its end stops there.
  void CheckEnds() {
    for (auto& [id, device] : devices) {
      if (!device->playing || device->replaying)
        continue;
      bool done =
          Fluid().fluid_player_get_status(device->player) == FLUID_PLAYER_DONE ||
          (device->lengthTicks > 0 && Fluid().fluid_player_get_current_tick(device->player) >=
                                          static_cast<int>(device->lengthTicks));
      if (!done)
        continue;
      Fluid().fluid_player_stop(device->player);
      if (device->recording) {
        device->recording = false;
        device->passKept = true;
        device->tailRecording = true;
        device->tail.Clear();
      }
      Ended(id, *device);
    }
  }

  // Synthesises `frames` (at most to the end of FluidSynth's block) into synthSamples, keeps
  // them where a pass or a tail is being recorded, and adds them to the mix unless muted.
  void Synthesise(int frames) {
    const size_t samples = 2 * static_cast<size_t>(frames);
    synthOut.resize(samples);
    synthSamples.resize(samples);
    Fluid().fluid_synth_write_float(synth, frames, synthOut.data(), 0, 2, synthOut.data(), 1, 2);
    bool sound = false;
    for (size_t i = 0; i < samples; ++i) {
      synthSamples[i] = ToSample(synthOut[i]);
      sound = sound || synthSamples[i] != 0;
    }
    quietRun = sound ? 0 : quietRun + frames;
    for (auto& [id, device] : devices) {
      KeptSamples* kept = device->recording       ? &device->pass
                          : device->tailRecording ? &device->tail
                                                  : nullptr;
      if (kept == nullptr)
        continue;
      if (device->pass.size() + device->tail.size() + samples > keptPassSamples) {
        device->DropRecording();  // too long to keep: synthesised on every pass (a pass kept
        continue;                 // without the end of its tail is replayed all the same)
      }
      if (!kept->Append(synthSamples.data(), samples, store.get()))
        device->DropRecording();  // nowhere to keep it: synthesised on every pass
    }
    if (!muted) {
      for (size_t i = 0; i < samples; ++i) mix[i] += synthSamples[i];
    }
    synthPhase = (synthPhase + frames) % kSynthBlock;
    if (synthPhase != 0)
      return;
    CheckEnds();
    if (Synthesising()) {
      unattended = 0;
      return;
    }
    unattended += kSynthBlock;
    if (unattended > int64_t{10} * sampleRate && quietRun == 0)
      Fluid().fluid_synth_all_sounds_off(synth, -1);  // a note that never ends is ended here
    if (quietRun >= kQuietFrames || unattended > int64_t{20} * sampleRate) {
      ringing = false;
      muted = false;
      for (auto& [id, device] : devices) {
        if (device->tailRecording) {
          device->tailRecording = false;
          device->tailKept = true;
          Store(*device);
        }
      }
      MaybeDropSynth();
    }
  }

  // Adds the kept samples of replaying devices (and of their tails) to the first `frames`
  // frames of the mix.
  void Replay(int frames) {
    if (lingerAt < lingering.size()) {
      size_t n = std::min(lingering.size() - lingerAt, 2 * static_cast<size_t>(frames));
      lingering.AddTo(lingerAt, n, mix.data());
      lingerAt += n;
      if (lingerAt >= lingering.size()) {
        lingering.Clear();
        lingerAt = 0;
      }
    }
    for (auto& [id, device] : devices) {
      int tailFrom = 0;
      if (device->playing && device->replaying) {
        size_t left = (device->pass.size() - device->replayAt) / 2;
        int n = static_cast<int>(std::min<size_t>(left, static_cast<size_t>(frames)));
        device->pass.AddTo(device->replayAt, 2 * static_cast<size_t>(n), mix.data());
        device->replayAt += 2 * static_cast<size_t>(n);
        if (device->replayAt >= device->pass.size()) {
          device->replaying = false;
          device->replayAt = 0;
          if (device->tailKept && !device->tail.empty()) {
            device->tailPlaying = true;
            device->tailAt = 0;
            tailFrom = n;
          }
          Ended(id, *device);
        }
      }
      if (device->tailPlaying) {
        size_t left = (device->tail.size() - device->tailAt) / 2;
        int n = static_cast<int>(std::min<size_t>(left, static_cast<size_t>(frames - tailFrom)));
        device->tail.AddTo(device->tailAt, 2 * static_cast<size_t>(n), mix.data() + 2 * tailFrom);
        device->tailAt += 2 * static_cast<size_t>(n);
        if (device->tailAt >= device->tail.size())
          device->tailPlaying = false;
      }
    }
  }

  // The next `frames` frames of what is heard; the same whether pulled offline or by the output.
  // With `toAnEnd`, it stops early right after a play has ended, so that the owner can start the
  // next pass where this one ends. Returns the frames made.
  int Produce(int16_t* out, int frames, bool toAnEnd) {
    int made = 0;
    ended = false;
    while (frames > 0 && !(toAnEnd && ended)) {
      const bool synthOn = Synthesising() || ringing;
      int n = std::min(frames, kMixFrames);
      if (synthOn)
        n = std::min(n, kSynthBlock - synthPhase);
      for (const auto& [id, device] : devices) {  // a replayed pass ends with a piece
        if (device->playing && device->replaying && device->replayAt < device->pass.size())
          n = std::min(n, static_cast<int>((device->pass.size() - device->replayAt) / 2));
      }
      mix.assign(2 * static_cast<size_t>(n), 0);
      if (synthOn)
        Synthesise(n);
      Replay(n);
      for (int i = 0; i < 2 * n; ++i)
        out[i] = static_cast<int16_t>(std::clamp(mix[i], int32_t{-32768}, int32_t{32767}));
      out += 2 * n;
      frames -= n;
      made += n;
    }
    return made;
  }

  // The output has failed: every play ends as a device failure, and the music stays off.
  void OutputFailed() {
    outputFailed = true;
    for (auto& [id, device] : devices) {
      if (device->playing && !device->replaying)
        Fluid().fluid_player_stop(device->player);
      device->DropRecording();
      device->playing = device->tailPlaying = false;
      if (device->noticePending) {
        device->noticePending = false;
        Notify(MCI_NOTIFY_FAILURE, id);
      }
    }
    if (ringing)
      Fluid().fluid_synth_all_sounds_off(synth, -1);
    ringing = false;
    lingering.Clear();
  }

  // The output thread: opens the output (a sound server that is slow to answer holds up nothing
  // but this thread), then gives it a chunk whenever it has room for one, while anything sounds.
  // Plays wait for it meanwhile. When the output fails, or cannot be opened in the first place,
  // every play ends with a failure notice and the output is opened again.
  void OutputLoop() {
    std::unique_ptr<AudioOutput> first = openOutput(sampleRate, quit);
    std::unique_lock lock(mutex);
    output = std::move(first);
    if (!output && !quit)
      Say("no sound output answers; it is looked for again now and then");
    while (!quit) {
      if (output) {
        Feed(lock);
        if (quit)
          break;
      }
      OutputFailed();
      std::unique_ptr<AudioOutput> dead = std::move(output);
      lock.unlock();
      dead.reset();
      lock.lock();
      Reopen(lock);
    }
  }

  // Feeds the output until quitting or until it fails.
  void Feed(std::unique_lock<std::mutex>& lock) {
    std::vector<int16_t> chunk(2 * static_cast<size_t>(output->ChunkFrames()));
    while (true) {
      changed.wait(lock, [this] { return quit || flushWanted || Active(); });
      if (quit)
        return;
      if (flushWanted) {
        flushWanted = false;
        lock.unlock();
        output->Flush();
        lock.lock();
        continue;
      }
      lock.unlock();
      bool ok = output->WaitForRoom();
      lock.lock();
      if (!ok)
        return;
      if (quit || flushWanted || !Active())
        continue;
      int made = Produce(chunk.data(), output->ChunkFrames(), true);
      lock.unlock();
      ok = output->Write(chunk.data(), made);
      lock.lock();
      if (!ok)
        return;
    }
  }

  // Tries to open the output again, with growing pauses (the mutex held but while opening and
  // between tries), until it opens or the sequencer ends. Once open, the owner is told.
  void Reopen(std::unique_lock<std::mutex>& lock) {
    int pauseMs = kFirstReopenPauseMs;
    while (!output) {
      if (changed.wait_for(lock, std::chrono::milliseconds(pauseMs),
                           [this] { return quit.load(); }))
        return;
      pauseMs = std::min(2 * pauseMs, kLongestReopenPauseMs);
      lock.unlock();
      std::unique_ptr<AudioOutput> fresh = openOutput(sampleRate, quit);
      lock.lock();
      if (quit) {
        lock.unlock();
        fresh.reset();
        lock.lock();
        return;
      }
      output = std::move(fresh);
    }
    outputFailed = false;
    flushWanted = false;  // nothing is queued on a new output
    outputReturned = true;
    Signal();
  }

  void Say(const std::string& line) const {
    if (log)
      log(line);
  }

  // Before the first device: the SoundFont is there, the store and the output are open. The
  // SoundFont itself is loaded only when a tune is to be synthesised (EnsureSynth).
  bool EnsureStarted(const Options& options) {
    if (started)
      return !outputFailed;
    if (failed)
      return false;
    failed = true;  // until everything below has worked
    soundFont = options.soundFont;
    if (stat(soundFont.c_str(), &soundFontInfo) != 0 || !S_ISREG(soundFontInfo.st_mode)) {
      std::fprintf(stderr, "poromeki: no SoundFont at %s; the music stays off\n",
                   soundFont.c_str());
      return false;
    }
    sampleRate = options.sampleRate;
    keptPassSamples = options.keptPassBytes / sizeof(int16_t);
    log = options.log;
    // The synthesizer's library as installed (not loaded): an upgrade of it is another sound.
    if (stat(kFluidSynthFile, &libraryInfo) != 0)
      libraryInfo = {};
    if (!options.keptPassDir.empty()) {
      std::string error;
      const int dirFd = OpenPrivateDirectoryWithParents(options.keptPassDir, &error);
      if (dirFd < 0) {
        Say("the cache directory cannot be used (" + error +
            "): the tune's pass is kept for this run only");
      }
      store = std::make_unique<KeptPassStore>(options.keptPassDir, dirFd);
    }
    // The output is opened on its own thread (StartOutputThread), never waited for here.
    if (options.output == Output::kAudioDriver)
      openOutput = options.openOutput ? options.openOutput : AudioOutputOpener(&OpenSystemOutput);
    started = true;
    failed = false;
    return true;
  }

  // Once a device is open: the output thread, which opens the output.
  void StartOutputThread() {
    if (openOutput && !thread.joinable())
      thread = std::thread(&Engine::OutputLoop, this);
  }

  // A synthesizer for a device that has no stored pass.
  bool EnsureSynth(const Options& options) {
    if (synth != nullptr)
      return true;
    if (synthFailed)
      return false;
    if (!MakeSynth(options)) {
      synthFailed = true;
      if (!thread.joinable()) {  // nothing plays: the music is off
        started = false;
        failed = true;
      }
      return false;
    }
    return true;
  }

  // What changes the sound of a tune's pass: the key it is stored under.
  std::string KeyOf(const std::vector<uint8_t>& tune) const {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "poromeki kept pass\nmix %d\nsample rate %d\nsynthesis gain %.3f polyphony %d "
                  "reverb 1 chorus 1 block %d\nfluidsynth %s size %lld mtime %lld inode %llu\n"
                  "soundfont size %lld mtime "
                  "%lld.%09ld inode %llu device %llu\ntune %zu bytes\n",
                  kMixVersion, sampleRate, kSynthGain, kSynthPolyphony, kSynthBlock,
                  FLUIDSYNTH_VERSION, static_cast<long long>(libraryInfo.st_size),
                  static_cast<long long>(libraryInfo.st_mtim.tv_sec),
                  static_cast<unsigned long long>(libraryInfo.st_ino),
                  static_cast<long long>(soundFontInfo.st_size),
                  static_cast<long long>(soundFontInfo.st_mtim.tv_sec),
                  soundFontInfo.st_mtim.tv_nsec,
                  static_cast<unsigned long long>(soundFontInfo.st_ino),
                  static_cast<unsigned long long>(soundFontInfo.st_dev), tune.size());
    std::string key = "soundfont " + soundFont + "\n" + text;
    key.append(tune.begin(), tune.end());
    return key;
  }

  // A device whose tune's pass is stored replays it: no player, no synthesizer.
  bool FindStored(Device& device) {
    if (!store || !store->usable())
      return false;
    device.key = KeyOf(device.bytes);
    StoredPass found;
    if (!store->Find(device.key, found))
      return false;
    const int tailFd = found.tailSamples > 0 ? dup(found.fd) : -1;
    if (found.tailSamples > 0 && tailFd < 0) {
      close(found.fd);
      return false;
    }
    device.pass.Adopt(found.fd, found.offset, found.passSamples);
    if (tailFd >= 0) {
      device.tail.Adopt(tailFd,
                        found.offset + static_cast<off_t>(found.passSamples * sizeof(int16_t)),
                        found.tailSamples);
    }
    device.passKept = device.tailKept = true;
    ++passesFound;
    Say("the tune replays its kept pass from " + store->PathOf(device.key) +
        " (no synthesizer, no SoundFont loaded)");
    return true;
  }

  // A pass and its tail both kept: written to the store on a thread of their own (the mutex
  // held only while their samples are copied).
  void Store(const Device& device) {
    if (device.key.empty() || !store || !store->usable())
      return;
    if (saver.joinable())
      saver.join();  // the one before (long done: it began a pass ago)
    const size_t at = KeptPassStore::SamplesOffset(device.key);
    std::string file = KeptPassStore::NewFile(device.key, device.pass.size() + device.tail.size());
    if (!device.pass.CopyTo(file.data() + at) ||
        !device.tail.CopyTo(file.data() + at + device.pass.size() * sizeof(int16_t)))
      return;
    KeptPassStore::Seal(file, device.pass.size(), device.tail.size());
    saver = std::thread([this, key = device.key, file = std::move(file)] {
      const std::string path = store->PathOf(key);
      const int error = store->Save(key, file);
      if (error == 0) {
        ++passesStored;
        Say("the tune's pass is kept in " + path + " for the next runs");
      } else {
        Say("the tune's pass cannot be kept in " + path + " (" + std::strerror(error) + ")");
      }
    });
  }

  void JoinSaver() {
    if (saver.joinable())
      saver.join();
  }

  bool MakeSynth(const Options& options) {
    std::string why;
    if (!LoadFluidSynth(why)) {
      std::fprintf(stderr, "poromeki: %s; the music stays off\n", why.c_str());
      return false;
    }
    settings = Fluid().new_fluid_settings();
    if (settings == nullptr)
      return false;
    Fluid().fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    Fluid().fluid_settings_setnum(settings, "synth.sample-rate", options.sampleRate);
    Fluid().fluid_settings_setnum(settings, "synth.gain", kSynthGain);
    Fluid().fluid_settings_setint(settings, "synth.polyphony", kSynthPolyphony);
    // Reverb and chorus are mixed into the samples, heard in real time as rendered offline.
    Fluid().fluid_settings_setint(settings, "synth.reverb.active", 1);
    Fluid().fluid_settings_setint(settings, "synth.chorus.active", 1);
    synth = Fluid().new_fluid_synth(settings);
    ++soundFontLoads;
    if (synth == nullptr ||
        Fluid().fluid_synth_sfload(synth, options.soundFont.c_str(), 1) == FLUID_FAILED) {
      if (synth != nullptr) {
        std::fprintf(stderr, "poromeki: the SoundFont %s cannot be read; the music stays off\n",
                     options.soundFont.c_str());
      }
      DropSynth();
      return false;
    }
    synthPhase = 0;
    return true;
  }

  void DropSynth() {
    if (synth != nullptr)
      Fluid().delete_fluid_synth(synth);
    if (settings != nullptr)
      Fluid().delete_fluid_settings(settings);
    synth = nullptr;
    settings = nullptr;
  }

  // Once every open device replays a kept pass and the synthesizer has fallen silent, nothing
  // needs it (nor its SoundFont, most of the music's memory) any more: it is let go, and made
  // again by the next open.
  void MaybeDropSynth() {
    if (synth == nullptr || ringing || devices.empty() || Synthesising())
      return;
    for (const auto& [id, device] : devices) {
      if (!device->passKept || device->started || device->recording || device->tailRecording)
        return;
    }
    for (auto& [id, device] : devices) {
      if (device->player != nullptr)
        Fluid().delete_fluid_player(device->player);
      device->player = nullptr;
    }
    DropSynth();
    malloc_trim(0);  // hand the freed memory back to the system now
  }

  // Ends the output thread (the mutex not held), then drops what the output still holds.
  void StopOutput() {
    {
      std::lock_guard lock(mutex);
      quit = true;
      WakeOutput();  // under the mutex: the output thread may be replacing the output
    }
    if (thread.joinable())
      thread.join();
    if (output)
      output->Flush();
    output.reset();
  }

  // Everything but the notices; the output thread must have ended (or never begun).
  void Release() {
    for (auto& [id, device] : devices) {
      if (device->player != nullptr)
        Fluid().delete_fluid_player(device->player);
    }
    devices.clear();
    DropSynth();
  }
};

FluidSequencer::FluidSequencer() : FluidSequencer(Options()) {}

FluidSequencer::FluidSequencer(Options options)
    : options_(std::move(options)), engine_(std::make_unique<Engine>()) {
  notifyFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  engine_->notifyFd = notifyFd_;
}

FluidSequencer::~FluidSequencer() {
  // The output thread takes the mutex for every chunk: end it before anything else.
  engine_->StopOutput();
  engine_->JoinSaver();
  engine_->Release();
  if (notifyFd_ >= 0)
    close(notifyFd_);
}

std::vector<std::string> FluidSequencer::DefaultSearchDirs() {
  std::vector<std::string> dirs;
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  dirs.push_back(error ? std::string() : self.parent_path().string());
  std::filesystem::path here = std::filesystem::current_path(error);
  dirs.push_back(error ? std::string() : here.string());
  dirs.push_back(POROMEKI_DATA_DIR);
  return dirs;
}

uint32_t FluidSequencer::SearchFile(const char* fileName, uint32_t bufferLength, char* buffer) {
  if (fileName == nullptr || fileName[0] == '\0')
    return 0;
  std::string name;
  if (!Convert("UTF-8", "CP932", fileName, name))
    return 0;
  std::vector<std::filesystem::path> candidates;
  if (name[0] == '/') {
    candidates.emplace_back(name);
  } else {
    for (const std::string& dir :
         options_.searchDirs.empty() ? DefaultSearchDirs() : options_.searchDirs) {
      if (!dir.empty())
        candidates.push_back(std::filesystem::path(dir) / name);
    }
  }
  for (const std::filesystem::path& candidate : candidates) {
    struct stat info;
    std::string full = candidate.lexically_normal().string();
    if (stat(full.c_str(), &info) != 0)
      continue;
    std::string ansi;
    if (!Convert("CP932", "UTF-8", full, ansi))
      continue;  // a path with no code page 932 form cannot be handed on: look further
    uint32_t length = static_cast<uint32_t>(ansi.size());
    if (length + 1 > bufferLength)
      return length + 1;
    std::memcpy(buffer, ansi.c_str(), length + 1);
    return length;
  }
  return 0;
}

uint32_t FluidSequencer::Open(uint32_t flags, MciParams& params) {
  constexpr uint32_t kKnown =
      MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT | MCI_WAIT | MCI_NOTIFY;
  if ((flags & ~kKnown) != 0 || (flags & MCI_OPEN_ELEMENT) == 0 || params.elementName == nullptr) {
    return kErrBadFlags;
  }
  if ((flags & MCI_OPEN_TYPE) != 0 &&
      ((flags & MCI_OPEN_TYPE_ID) == 0 || params.deviceType != MCI_DEVTYPE_SEQUENCER)) {
    return kErrBadFlags;  // only the sequencer, by number, lives here
  }
  std::string path;
  if (!Convert("UTF-8", "CP932", params.elementName, path))
    return kErrFileNotFound;
  auto device = std::make_unique<Device>();
  MidiFileSummary summary;
  int error = 0;
  const std::optional<std::string> bytes = ReadWholeFile(path, &error, kLargestFile);
  if (!bytes) {
    const std::string why = error == EINVAL  ? "not a regular file"
                            : error == EFBIG ? "larger than a tune may be"
                                             : std::strerror(error);
    std::fprintf(stderr, "poromeki: the tune %s cannot be read (%s); the music stays off\n",
                 path.c_str(), why.c_str());
    return kErrFileNotFound;
  }
  device->bytes.assign(bytes->begin(), bytes->end());
  if (!CheckMidiFile(device->bytes.data(), device->bytes.size(), &summary)) {
    std::fprintf(stderr, "poromeki: the tune %s is not a MIDI file; the music stays off\n",
                 path.c_str());
    return kErrBadFile;
  }
  device->lengthTicks = summary.lengthTicks;

  std::lock_guard lock(engine_->mutex);
  if (!engine_->EnsureStarted(options_))
    return kErrHardware;
  if (!engine_->FindStored(*device)) {
    if (!engine_->EnsureSynth(options_))
      return kErrHardware;
    device->player = engine_->NewPlayer(*device);
    if (device->player == nullptr)
      return kErrBadFile;
  }
  engine_->StartOutputThread();
  uint16_t id = engine_->lastId;
  do {
    ++id;
  } while (id == 0 || engine_->devices.count(id) != 0);
  engine_->lastId = id;
  engine_->devices[id] = std::move(device);
  params.openedDeviceId = id;
  if (flags & MCI_NOTIFY)
    engine_->Notify(MCI_NOTIFY_SUCCESSFUL, id);
  return 0;
}

uint32_t FluidSequencer::SendCommand(uint32_t deviceId, uint32_t command, uint32_t flags,
                                     MciParams& params) {
  if (command == MCI_OPEN)
    return Open(flags, params);

  std::lock_guard lock(engine_->mutex);
  auto found = deviceId <= 0xFFFF ? engine_->devices.find(static_cast<uint16_t>(deviceId))
                                  : engine_->devices.end();
  if (found == engine_->devices.end())
    return kErrInvalidDevice;
  uint16_t id = found->first;
  Device& device = *found->second;
  switch (command) {
    case MCI_STOP:
      if ((flags & ~(MCI_NOTIFY | MCI_WAIT)) != 0)
        return kErrBadFlags;
      engine_->Halt(id, device);
      break;
    case MCI_SEEK: {
      if ((flags & ~(MCI_NOTIFY | MCI_WAIT)) != MCI_SEEK_TO_START)
        return kErrBadFlags;
      engine_->Halt(id, device);
      device.replaying = false;
      device.replayAt = 0;
      if (device.started) {
        fluid_player_t* fresh = engine_->NewPlayer(device);
        if (fresh == nullptr)
          return kErrHardware;
        Fluid().delete_fluid_player(device.player);
        device.player = fresh;
        device.started = false;
      }
      device.atEnd = false;
      break;
    }
    case MCI_CLOSE:
      if ((flags & ~(MCI_NOTIFY | MCI_WAIT)) != 0)
        return kErrBadFlags;
      engine_->Halt(id, device);
      if (device.tailPlaying) {  // a tune that has played to its end dies away as it would
        engine_->lingering = std::move(device.tail);
        engine_->lingerAt = device.tailAt;
      }
      if (device.player != nullptr)
        Fluid().delete_fluid_player(device.player);
      engine_->devices.erase(found);
      break;
    case MCI_PLAY:
      // Only "from here to the end", and never waiting: the owner's thread must not block.
      if ((flags & ~MCI_NOTIFY) != 0)
        return kErrBadFlags;
      if (device.noticePending) {
        device.noticePending = false;
        engine_->Notify(MCI_NOTIFY_SUPERSEDED, id);
      }
      device.noticePending = (flags & MCI_NOTIFY) != 0;
      if (device.atEnd) {
        if (device.noticePending) {
          device.noticePending = false;
          engine_->Notify(MCI_NOTIFY_SUCCESSFUL, id);  // nothing left to play
        }
        return 0;
      }
      if (!device.playing && engine_->outputFailed) {
        device.noticePending = false;
        return kErrHardware;  // nothing can be heard until the output is open again
      }
      if (!device.playing) {
        if (device.replaying || (!device.started && device.passKept)) {
          device.replaying = true;  // the kept pass, from the start or from where it stopped
          engine_->MaybeDropSynth();
        } else {
          if (Fluid().fluid_player_play(device.player) != FLUID_OK) {
            device.noticePending = false;
            return kErrHardware;
          }
          if (!device.started && !device.passKept) {
            device.DropRecording();
            device.recording = true;  // a play from the start: the pass to keep
          }
          device.started = true;
          engine_->ringing = true;
          engine_->muted = false;
        }
        device.playing = true;
        engine_->WakeOutput();
      }
      return 0;
    default:
      return kErrBadFlags;
  }
  if (flags & MCI_NOTIFY)
    engine_->Notify(MCI_NOTIFY_SUCCESSFUL, id);
  return 0;
}

void FluidSequencer::DispatchNotices(
    const std::function<void(uint32_t code, uint32_t device)>& handler) {
  if (notifyFd_ >= 0) {
    uint64_t count;
    ssize_t n = read(notifyFd_, &count, sizeof count);
    (void)n;  // nothing to read is fine: the queue below decides
  }
  std::vector<std::pair<uint32_t, uint32_t>> notices;
  {
    std::lock_guard lock(engine_->mutex);
    notices.swap(engine_->notices);
  }
  for (auto [code, device] : notices) handler(code, device);
}

FluidSequencer::Counts FluidSequencer::counts() {
  std::lock_guard lock(engine_->mutex);
  engine_->JoinSaver();
  Counts counts;
  counts.soundFontLoads = engine_->soundFontLoads;
  counts.passesFound = engine_->passesFound;
  counts.passesStored = engine_->passesStored;
  return counts;
}

bool FluidSequencer::TakeOutputReturned() {
  std::lock_guard lock(engine_->mutex);
  return std::exchange(engine_->outputReturned, false);
}

void FluidSequencer::Render(float* interleaved, int frames) {
  if (frames <= 0)
    return;
  std::lock_guard lock(engine_->mutex);
  if (!engine_->started || options_.output != Output::kOffline) {
    std::memset(interleaved, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    return;
  }
  std::vector<int16_t> samples(2 * static_cast<size_t>(frames));
  engine_->Produce(samples.data(), frames, false);
  for (size_t i = 0; i < samples.size(); ++i) interleaved[i] = samples[i] / 32768.0f;
}

}  // namespace poromeki
