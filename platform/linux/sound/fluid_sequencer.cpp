// The FluidSynth sequencer: the devices a saver opens, each a tune played by the synthesizer
// (FluidSynth, made on the first open that needs it and kept while any device synthesises) or
// replayed from its kept pass (kept in this run, or stored by an earlier one), and what is heard
// of them mixed here, block by block, for the output thread or for an offline render.
#include "fluid_sequencer.h"

#include <malloc.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "fluid_synth.h"
#include "kept_pass.h"
#include "music/midi_file.h"
#include "music_output.h"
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

// The largest piece mixed at once.
constexpr int kMixFrames = 4096;
// The synthesizer counts as silent after this many frames of nothing but zero samples.
constexpr int kQuietFrames = 1024;

// What this file makes of the synthesizer's samples (the block, the conversion, the mix): a
// change to it that changes the sound changes this, and passes stored before are not used.
constexpr int kMixVersion = 1;

// One open device: the file's bytes, the player made from them, and the kept pass.
struct Device {
  std::vector<uint8_t> bytes;
  std::string key;  // of its pass in the store (empty: not stored)
  uint32_t lengthTicks = 0;
  FluidSynth::Player player = nullptr;
  bool started = false;  // played since the player was made (so not at the start any more)
  bool playing = false;
  bool atEnd = false;
  bool noticePending = false;
  // Opened while the real-time output was not open yet: its player (and the synthesizer) are
  // made once it is (MakeWaitingPlayers), and a play asked for meanwhile starts then.
  bool awaitingPlayer = false;
  bool playWanted = false;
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

struct FluidSequencer::Engine : MusicSource {
  std::mutex mutex;  // guards everything here against the output thread
  FluidSynth synth;
  bool failed = false;
  std::map<uint16_t, std::unique_ptr<Device>> devices;
  uint16_t lastId = 0;
  std::vector<std::pair<uint32_t, uint32_t>> notices;
  int notifyFd = -1;
  size_t keptPassSamples = 0;  // room for a kept pass and its tail, in samples
  int sampleRate = 44100;
  bool started = false;      // the SoundFont was found (EnsureStarted)
  bool synthFailed = false;  // the SoundFont could not be loaded: nothing is synthesised
  std::string soundFont;
  struct stat soundFontInfo {};
  // Where kept passes go and come from.
  std::unique_ptr<KeptPasses> passes;
  std::function<void(const std::string&)> log;
  int soundFontLoads = 0;

  // The synthesizer's state between blocks.
  bool ringing = false;    // it may still sound (a note or the effects dying away)
  bool muted = false;      // its sound is not heard until it has fallen silent (after a stop)
  int64_t quietRun = 0;    // frames of silence in a row
  int64_t unattended = 0;  // frames synthesised since no device last played on it
  std::vector<int16_t> synthSamples;
  std::vector<int32_t> mix;
  // The rest of the tail of a device closed while it sounded.
  KeptSamples lingering;
  size_t lingerAt = 0;

  // The real-time output (none offline).
  std::unique_ptr<MusicOutput> output;
  bool outputReturned = false;  // open again after a failure, not yet told to the owner
  bool outputOpen = false;      // the output has been opened and has not failed since
  bool playersWanted = false;   // the output is open: devices waiting for it get their players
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

  bool OutputFailedNow() const { return output && output->failed(); }

  bool Synthesising() const {
    for (const auto& [id, device] : devices) {
      if (device->playing && !device->replaying)
        return true;
    }
    return false;
  }

  // Something is to be heard (or the synthesizer still has to fall silent).
  bool Active() override {
    if (ringing || !lingering.empty())
      return true;
    for (const auto& [id, device] : devices) {
      if (device->playing || device->tailPlaying)
        return true;
    }
    return false;
  }

  void WakeOutput() {
    if (output)
      output->Wake();
  }

  // Makes everything playing inaudible at once: queued sound is dropped, sounding voices are
  // cut, and what the effects still hold dies away unheard.
  void Silence() {
    lingering.Clear();
    lingerAt = 0;
    if (ringing) {
      synth.AllSoundsOff();
      muted = true;
      for (auto& [id, device] : devices) {
        if (device->tailRecording)
          device->DropRecording();
      }
    }
    if (output)
      output->Flush();
  }

  // Stops a playing device; its outstanding notice, if any, ends as aborted.
  void Halt(uint16_t id, Device& device) {
    device.playWanted = false;
    if (device.playing) {
      if (!device.replaying) {
        synth.Stop(device.player);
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
      if (!synth.Done(device->player, device->lengthTicks))
        continue;
      synth.Stop(device->player);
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
    synthSamples.resize(samples);
    const bool sound = synth.Render(frames, synthSamples.data());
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
      if (!kept->Append(synthSamples.data(), samples, passes ? passes->store() : nullptr))
        device->DropRecording();  // nowhere to keep it: synthesised on every pass
    }
    if (!muted) {
      for (size_t i = 0; i < samples; ++i) mix[i] += synthSamples[i];
    }
    if (synth.blockPhase() != 0)
      return;
    CheckEnds();
    if (Synthesising()) {
      unattended = 0;
      return;
    }
    unattended += FluidSynth::kBlock;
    if (unattended > int64_t{10} * sampleRate && quietRun == 0)
      synth.AllSoundsOff();  // a note that never ends is ended here
    if (quietRun >= kQuietFrames || unattended > int64_t{20} * sampleRate) {
      ringing = false;
      muted = false;
      for (auto& [id, device] : devices) {
        if (device->tailRecording) {
          device->tailRecording = false;
          device->tailKept = true;
          if (passes)
            passes->Store(device->key, device->pass, device->tail);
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
  int Mix(int16_t* out, int frames, bool toAnEnd) {
    int made = 0;
    ended = false;
    while (frames > 0 && !(toAnEnd && ended)) {
      const bool synthOn = Synthesising() || ringing;
      int n = std::min(frames, kMixFrames);
      if (synthOn)
        n = std::min(n, FluidSynth::kBlock - synth.blockPhase());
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

  int Produce(int16_t* out, int frames) override { return Mix(out, frames, true); }

  // The output has failed (or could not be opened): every play ends as a device failure, and
  // the music stays off until it is back.
  void OutputFailed() override {
    outputOpen = false;
    for (auto& [id, device] : devices) {
      device->playWanted = false;
      if (device->playing && !device->replaying)
        synth.Stop(device->player);
      device->DropRecording();
      device->playing = device->tailPlaying = false;
      if (device->noticePending) {
        device->noticePending = false;
        Notify(MCI_NOTIFY_FAILURE, id);
      }
    }
    if (ringing)
      synth.AllSoundsOff();
    ringing = false;
    lingering.Clear();
  }

  void OutputOpened() override {
    outputOpen = true;
    for (const auto& [id, device] : devices)
      playersWanted = playersWanted || device->awaitingPlayer;
    if (playersWanted)
      Signal();
  }

  void OutputReturned() override {
    outputReturned = true;
    Signal();
  }

  // On the owner's thread, once the output is open: the synthesizer and the players of the
  // devices opened before, and the plays asked for meanwhile. Where no synthesizer can be made,
  // those plays end with a failure notice.
  void MakeWaitingPlayers(const Options& options) {
    if (!std::exchange(playersWanted, false))
      return;
    for (auto& [id, device] : devices) {
      if (!device->awaitingPlayer)
        continue;
      device->awaitingPlayer = false;
      if (EnsureSynth(options))
        device->player = synth.NewPlayer(device->bytes);
      const bool wanted = std::exchange(device->playWanted, false);
      if (wanted && (device->player == nullptr || !StartPlay(*device)) && device->noticePending) {
        device->noticePending = false;
        Notify(MCI_NOTIFY_FAILURE, id);
      }
    }
  }

  // Starts a stopped device (not at its end) playing: its kept pass where it has one to replay,
  // else its player on the synthesizer. False when FluidSynth refuses.
  bool StartPlay(Device& device) {
    if (device.replaying || (!device.started && device.passKept)) {
      device.replaying = true;  // the kept pass, from the start or from where it stopped
      MaybeDropSynth();
    } else {
      if (!synth.Play(device.player))
        return false;
      if (!device.started && !device.passKept) {
        device.DropRecording();
        device.recording = true;  // a play from the start: the pass to keep
      }
      device.started = true;
      ringing = true;
      muted = false;
    }
    device.playing = true;
    WakeOutput();
    return true;
  }

  void Say(const std::string& line) override {
    if (log)
      log(line);
  }

  // Before the first device: the SoundFont is there, the store open, the output's opener
  // chosen. The SoundFont itself is loaded only when a tune is to be synthesised (EnsureSynth),
  // and the output opened on its thread once a device is open (StartOutputThread).
  bool EnsureStarted(const Options& options) {
    if (started)
      return !OutputFailedNow();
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
    if (!options.keptPassDir.empty())
      passes = std::make_unique<KeptPasses>(options.keptPassDir, log);
    if (options.output == Output::kAudioDriver && !output) {
      output = std::make_unique<MusicOutput>(
          mutex, *this,
          options.openOutput ? options.openOutput : AudioOutputOpener(&OpenSystemOutput),
          sampleRate);
    }
    started = true;
    failed = false;
    return true;
  }

  // Once a device is open: the output thread, which opens the output.
  void StartOutputThread() {
    if (output)
      output->Start();
  }

  // A synthesizer for a device that has no stored pass.
  bool EnsureSynth(const Options& options) {
    if (synth.made())
      return true;
    if (synthFailed)
      return false;
    ++soundFontLoads;
    if (!synth.Make(options.soundFont, options.sampleRate)) {
      synthFailed = true;
      if (!output || !output->started()) {  // nothing plays: the music is off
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
    std::snprintf(text, sizeof text, "poromeki kept pass\nmix %d\nsample rate %d\n", kMixVersion,
                  sampleRate);
    char font[512];
    std::snprintf(font, sizeof font,
                  "soundfont size %lld mtime %lld.%09ld inode %llu device %llu\ntune %zu bytes\n",
                  static_cast<long long>(soundFontInfo.st_size),
                  static_cast<long long>(soundFontInfo.st_mtim.tv_sec),
                  soundFontInfo.st_mtim.tv_nsec,
                  static_cast<unsigned long long>(soundFontInfo.st_ino),
                  static_cast<unsigned long long>(soundFontInfo.st_dev), tune.size());
    std::string key = "soundfont " + soundFont + "\n" + text + FluidSynth::Describe() + font;
    key.append(tune.begin(), tune.end());
    return key;
  }

  // A device whose tune's pass is stored replays it: no player, no synthesizer.
  bool FindStored(Device& device) {
    if (!passes || !passes->usable())
      return false;
    device.key = KeyOf(device.bytes);
    if (!passes->Find(device.key, device.pass, device.tail))
      return false;
    device.passKept = device.tailKept = true;
    return true;
  }

  // Once every open device replays a kept pass and the synthesizer has fallen silent, nothing
  // needs it (nor its SoundFont, most of the music's memory) any more: it is let go, and made
  // again by the next open.
  void MaybeDropSynth() {
    if (!synth.made() || ringing || devices.empty() || Synthesising())
      return;
    for (const auto& [id, device] : devices) {
      if (!device->passKept || device->started || device->recording || device->tailRecording)
        return;
    }
    for (auto& [id, device] : devices) {
      synth.DeletePlayer(device->player);
      device->player = nullptr;
    }
    synth.Drop();
    malloc_trim(0);  // hand the freed memory back to the system now
  }

  // Ends the output thread (the mutex not held).
  void StopOutput() {
    if (output)
      output->Stop();
  }

  void JoinSaver() {
    if (passes)
      passes->Join();
  }

  // Everything but the notices; the output thread must have ended (or never begun).
  void Release() {
    for (auto& [id, device] : devices) synth.DeletePlayer(device->player);
    devices.clear();
    synth.Drop();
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
    if (engine_->output && !engine_->outputOpen) {
      // No synthesizer (nor SoundFont) for an output that may never come: made once it does.
      device->awaitingPlayer = true;
    } else {
      if (!engine_->EnsureSynth(options_))
        return kErrHardware;
      device->player = engine_->synth.NewPlayer(device->bytes);
      if (device->player == nullptr)
        return kErrBadFile;
    }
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
        FluidSynth::Player fresh = engine_->synth.NewPlayer(device.bytes);
        if (fresh == nullptr)
          return kErrHardware;
        engine_->synth.DeletePlayer(device.player);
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
      engine_->synth.DeletePlayer(device.player);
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
      if (!device.playing && engine_->OutputFailedNow()) {
        device.noticePending = false;
        return kErrHardware;  // nothing can be heard until the output is open again
      }
      if (device.awaitingPlayer) {
        device.playWanted = true;  // starts once the output is open
        return 0;
      }
      if (!device.playing && !engine_->StartPlay(device)) {
        device.noticePending = false;
        return kErrHardware;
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
    engine_->MakeWaitingPlayers(options_);
    notices.swap(engine_->notices);
  }
  for (auto [code, device] : notices) handler(code, device);
}

FluidSequencer::Counts FluidSequencer::counts() {
  std::lock_guard lock(engine_->mutex);
  engine_->JoinSaver();
  Counts counts;
  counts.soundFontLoads = engine_->soundFontLoads;
  counts.passesFound = engine_->passes ? engine_->passes->found() : 0;
  counts.passesStored = engine_->passes ? engine_->passes->stored() : 0;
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
  engine_->Mix(samples.data(), frames, false);
  for (size_t i = 0; i < samples.size(); ++i) interleaved[i] = samples[i] / 32768.0f;
}

}  // namespace poromeki
