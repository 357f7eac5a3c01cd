// The FluidSynth sequencer: one synthesizer, made on the first open and kept until the end;
// every open device is a FluidSynth MIDI player on it, made from the file's bytes.
#include "fluid_sequencer.h"

#include <fcntl.h>
#include "text_encoding.h"
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fluidsynth.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "music/midi_file.h"

#ifndef POROMEKI_DATA_DIR
// Plays MIDI files through FluidSynth behind MCI-style commands. Open reads and checks a file,
// makes the shared synthesizer if needed and registers a device; SendCommand then plays, stops,
// rewinds or closes it by id. Sound is produced either by an audio driver thread or by calls to
// Render, and after each block both look for devices that have reached their end. One mutex guards
// the engine state. Completion notices are queued under it, signalled through an eventfd, and
// handed out by DispatchNotices on its caller's thread.
#define POROMEKI_DATA_DIR "/usr/local/share/poromeki"
#endif

namespace poromeki {
namespace {

// Refusals, numbered as the Windows device numbers its errors.
constexpr uint32_t kErrInvalidDevice = 257;
// Returned when the synthesizer cannot be set up, or when a player cannot be started or rebuilt.
constexpr uint32_t kErrHardware = 262;
constexpr uint32_t kErrBadFlags = 274;
constexpr uint32_t kErrFileNotFound = 275;
// Covers both refusals of the contents: by CheckMidiFile and by FluidSynth when the player is
// made.
constexpr uint32_t kErrBadFile = 296;

// A MIDI file larger than this is not a tune; it is not read.
constexpr off_t kLargestFile = 8 << 20;

// The target encoding comes before the source, as in iconv_open. On failure out keeps its old
// value.
bool Convert(const char* to, const char* from, const std::string& text, std::string& out) {
  std::optional<std::string> converted = ConvertText(text, to, from);
  if (converted)
    out = std::move(*converted);
  return converted.has_value();
}

// Reads a whole regular file; anything else (a directory, a pipe, a missing or huge file) fails.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes) {
  // O_NONBLOCK keeps the open from hanging on a pipe without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. The type is checked on the open descriptor, so the
  // check and the reads concern the same file.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestFile;
  if (ok) {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (ok && got < bytes.size()) {
      ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR)
        continue;
      // End of file before the expected size means the file shrank after fstat; a partial tune is
      // refused.
      if (n <= 0)
        ok = false;
      else
        got += static_cast<size_t>(n);
    }
  }
  close(fd);
  return ok;
}

void Quiet(int, const char*, void*) {}

// One open device: the file's bytes and the player made from them.
struct Device {
  // Kept after the player is made, because MCI_SEEK builds a fresh player from them.
  std::vector<uint8_t> bytes;
  // Zero turns off the tick comparison in CheckEnds, leaving only the player's own status.
  uint32_t lengthTicks = 0;
  fluid_player_t* player = nullptr;
  bool started = false;  // played since the player was made (so not at the start any more)
  bool playing = false;
  // Set by CheckEnds and cleared by MCI_SEEK; until then MCI_PLAY has nothing to play.
  bool atEnd = false;
  // True while an MCI_PLAY with MCI_NOTIFY awaits its outcome. Whoever clears it queues the
  // matching notice, except when the play command itself fails and returns an error.
  bool noticePending = false;
};

}  // namespace

// The state shared by the caller's threads and the audio thread. Its methods do not lock, apart
// from AudioCallback; the others rely on the caller holding the mutex, or on the audio thread
// being gone.
struct FluidSequencer::Engine {
  std::mutex mutex;  // guards everything here against the audio thread
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_audio_driver_t* driver = nullptr;
  // Stays set after a failed setup, so later opens fail at once instead of trying the SoundFont
  // and the drivers again.
  bool failed = false;
  std::map<uint16_t, std::unique_ptr<Device>> devices;
  uint16_t lastId = 0;
  std::vector<std::pair<uint32_t, uint32_t>> notices;
  int notifyFd = -1;

  // Queues the notice before signalling, so it is already there when the reader wakes. The eventfd
  // is non-blocking, so the audio thread cannot stall here.
  void Notify(uint32_t code, uint16_t id) {
    notices.emplace_back(code, id);
    if (notifyFd >= 0) {
      uint64_t one = 1;
      ssize_t n = write(notifyFd, &one, sizeof one);
      (void)n;  // a full counter is still readable
    }
  }

  // The caller owns the returned player. On null nothing is left behind.
  fluid_player_t* NewPlayer(const Device& device) {
    fluid_player_t* player = new_fluid_player(synth);
    if (player == nullptr)
      return nullptr;
    if (fluid_player_add_mem(player, device.bytes.data(), device.bytes.size()) != FLUID_OK) {
      delete_fluid_player(player);
      return nullptr;
    }
    return player;
  }

  // Stops a playing device; its outstanding notice, if any, ends as aborted.
  void Halt(uint16_t id, Device& device) {
    // The channel -1 means every channel, so notes still held when the player stops are released
    // as well.
    if (device.playing) {
      fluid_player_stop(device.player);
      fluid_synth_all_notes_off(synth, -1);
      device.playing = false;
    }
    if (device.noticePending) {
      device.noticePending = false;
      Notify(MCI_NOTIFY_ABORTED, id);
    }
  }

  // Called after every rendered block: a device that has played to its end stops there.
  void CheckEnds() {
    // A device ends when its player says so or when its position reaches the length found at open:
    // with 480 ticks, a block that ends at tick 483 stops it. Clearing noticePending before
    // queuing keeps the success notice from being sent twice.
    for (auto& [id, device] : devices) {
      if (!device->playing)
        continue;
      bool done = fluid_player_get_status(device->player) == FLUID_PLAYER_DONE ||
                  (device->lengthTicks > 0 && fluid_player_get_current_tick(device->player) >=
                                                  static_cast<int>(device->lengthTicks));
      if (!done)
        continue;
      fluid_player_stop(device->player);
      device->playing = false;
      device->atEnd = true;
      if (device->noticePending) {
        device->noticePending = false;
        Notify(MCI_NOTIFY_SUCCESSFUL, id);
      }
    }
  }

  // Runs on the driver's thread with the Engine as its data. The lock keeps commands from deleting
  // a player in the middle of a block, and the end check follows the rendering because that is
  // what moves the players forward.
  static int AudioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
    Engine* engine = static_cast<Engine*>(data);
    std::lock_guard lock(engine->mutex);
    int result = fluid_synth_process(engine->synth, len, nfx, fx, nout, out);
    engine->CheckEnds();
    return result;
  }

  // Makes the synthesizer once, with the mutex held by the caller. Each failure after the settings
  // exist goes through Release, so no half-built synthesizer is mistaken for a working one by the
  // first test.
  bool EnsureSynth(const Options& options) {
    if (synth != nullptr)
      return true;
    if (failed)
      return false;
    failed = true;  // until everything below has worked
    struct stat info;
    if (stat(options.soundFont.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      std::fprintf(stderr, "poromeki: no SoundFont at %s; the music stays off\n",
                   options.soundFont.c_str());
      return false;
    }
    settings = new_fluid_settings();
    if (settings == nullptr)
      return false;
    // Samples are loaded when a preset is selected rather than with the whole SoundFont, which
    // saves memory and start-up time.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setnum(settings, "synth.sample-rate", options.sampleRate);
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    synth = new_fluid_synth(settings);
    if (synth == nullptr) {
      Release();
      return false;
    }
    if (fluid_synth_sfload(synth, options.soundFont.c_str(), 1) == FLUID_FAILED) {
      std::fprintf(stderr, "poromeki: the SoundFont %s cannot be read; the music stays off\n",
                   options.soundFont.c_str());
      Release();
      return false;
    }
    if (options.output == Output::kAudioDriver) {
      // Drivers are tried in the given order and the first that starts is kept.
      for (const std::string& name : options.audioDrivers) {
        // Without a sound card ALSA complains on standard error; it is not even asked then.
        if (name == "alsa" && access("/dev/snd", F_OK) != 0)
          continue;
        fluid_settings_setstr(settings, "audio.driver", name.c_str());
        // The callback may begin as soon as the driver exists; it then waits for the mutex the
        // caller still holds.
        driver = new_fluid_audio_driver2(settings, &Engine::AudioCallback, this);
        if (driver != nullptr)
          break;
      }
      if (driver == nullptr) {  // no sound device: the music is silently off
        Release();
        return false;
      }
    }
    failed = false;
    return true;
  }

  // Everything but the notices; the audio thread must have ended (or never begun).
  void Release() {
    // Players go before the synthesizer they play on, and the synthesizer before its settings. The
    // pointers are cleared at the end, so the destructor can call this again after a failed setup.
    for (auto& [id, device] : devices) {
      if (device->player != nullptr)
        delete_fluid_player(device->player);
    }
    devices.clear();
    if (synth != nullptr)
      delete_fluid_synth(synth);
    if (settings != nullptr)
      delete_fluid_settings(settings);
    synth = nullptr;
    settings = nullptr;
  }
};

FluidSequencer::FluidSequencer() : FluidSequencer(Options()) {}

FluidSequencer::FluidSequencer(Options options)
    : options_(std::move(options)), engine_(std::make_unique<Engine>()) {
  // The synthesizer's own chatter would break the silence the music keeps about its failures.
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
    // The log functions belong to the whole process, not to this synthesizer.
    fluid_set_log_function(level, &Quiet, nullptr);
  }
  // Non-blocking, so DispatchNotices can read it when nothing is pending. If it cannot be made,
  // notices still queue up but wake nobody.
  notifyFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  engine_->notifyFd = notifyFd_;
}

FluidSequencer::~FluidSequencer() {
  // The driver's thread takes the mutex for every block: end it before anything else.
  if (engine_->driver != nullptr)
    delete_fluid_audio_driver(engine_->driver);
  engine_->driver = nullptr;
  engine_->Release();
  // Closed last, since the audio thread writes to it through Notify.
  if (notifyFd_ >= 0)
    close(notifyFd_);
}

// Lists the program's own directory, the current one and the data directory, in that order. One
// that cannot be determined becomes an empty string, which SearchFile skips.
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

// Returns 0 when nothing is found, the length without the terminator on success, or the size
// needed with it when the buffer is too small. For "/a/b.mid", 8 bytes long, a 9-byte buffer gives
// 8, while an 8-byte one gives 9 and stays untouched.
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
    // Normalizing works on the text alone: "." and ".." are folded without following symbolic
    // links.
    std::string full = candidate.lexically_normal().string();
    if (stat(full.c_str(), &info) != 0)
      continue;
    std::string ansi;
    if (!Convert("CP932", "UTF-8", full, ansi))
      return 0;
    uint32_t length = static_cast<uint32_t>(ansi.size());
    if (length + 1 > bufferLength)
      return length + 1;
    std::memcpy(buffer, ansi.c_str(), length + 1);
    return length;
  }
  return 0;
}

// Reads and checks the file before taking the mutex, so disk access does not hold up the audio
// thread. A failure on the way frees the Device through its unique_ptr and uses up no id.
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
  if (!ReadRegularFile(path, device->bytes))
    return kErrFileNotFound;
  if (!CheckMidiFile(device->bytes.data(), device->bytes.size(), &summary))
    return kErrBadFile;
  device->lengthTicks = summary.lengthTicks;

  std::lock_guard lock(engine_->mutex);
  if (!engine_->EnsureSynth(options_))
    return kErrHardware;
  device->player = engine_->NewPlayer(*device);
  if (device->player == nullptr)
    return kErrBadFile;
  uint16_t id = engine_->lastId;
  // Ids are 16 bits and 0 is never given out: after 65535 the counter wraps to 0 and moves on to
  // 1, or to the next free one. Counting on from the last id avoids reusing a just-closed one at
  // once, while notices naming it may still be queued.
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

// Returns 0 on success or one of the refusals above. Stop, seek and close finish within the call
// and share the notice at the end; play returns on its own, because its notice comes when the tune
// ends.
uint32_t FluidSequencer::SendCommand(uint32_t deviceId, uint32_t command, uint32_t flags,
                                     MciParams& params) {
  if (command == MCI_OPEN)
    return Open(flags, params);

  std::lock_guard lock(engine_->mutex);
  // Without the range check the cast would cut off high bits, and 0x10001 would find device 1.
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
      if (device.started) {
        // Rewinding swaps in a new player instead of seeking. It is made before the old one is
        // deleted, so on failure the device still has a valid player.
        fluid_player_t* fresh = engine_->NewPlayer(device);
        if (fresh == nullptr)
          return kErrHardware;
        delete_fluid_player(device.player);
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
      delete_fluid_player(device.player);
      // This destroys the Device, so the reference above is dead from here on; the notice below
      // uses the copied id.
      engine_->devices.erase(found);
      break;
    case MCI_PLAY:
      // Only "from here to the end", and never waiting: the owner's thread must not block.
      if ((flags & ~MCI_NOTIFY) != 0)
        return kErrBadFlags;
      // A second play takes over the notice of the first. If the device is already playing, that
      // is all that changes, and the music runs on.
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
      if (!device.playing) {
        if (fluid_player_play(device.player) != FLUID_OK) {
          // The error code reports the failure, so no notice may follow.
          device.noticePending = false;
          return kErrHardware;
        }
        device.playing = true;
        device.started = true;
      }
      return 0;
    default:
      return kErrBadFlags;
  }
  // A stop during a play with a pending notice therefore queues two: aborted for the play, then
  // successful for the stop.
  if (flags & MCI_NOTIFY)
    engine_->Notify(MCI_NOTIFY_SUCCESSFUL, id);
  return 0;
}

void FluidSequencer::DispatchNotices(
    const std::function<void(uint32_t code, uint32_t device)>& handler) {
  // The counter is reset before the queue is taken. A notice arriving in between is delivered now
  // and costs one empty wake-up later; in the reverse order its signal could be wiped while it
  // still waits.
  if (notifyFd_ >= 0) {
    uint64_t count;
    ssize_t n = read(notifyFd_, &count, sizeof count);
    (void)n;  // nothing to read is fine: the queue below decides
  }
  std::vector<std::pair<uint32_t, uint32_t>> notices;
  {
    std::lock_guard lock(engine_->mutex);
    // Swapping lets the handlers run without the mutex, so they may call SendCommand, which locks
    // it.
    notices.swap(engine_->notices);
  }
  for (auto [code, device] : notices) handler(code, device);
}

void FluidSequencer::Render(float* interleaved, int frames) {
  if (frames <= 0)
    return;
  std::lock_guard lock(engine_->mutex);
  // With a driver running, its thread already advances the players, and rendering here as well
  // would take blocks away from it. The caller gets silence instead.
  if (engine_->synth == nullptr || engine_->driver != nullptr) {
    std::memset(interleaved, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    return;
  }
  // Both channels share one buffer: left starts at offset 0 and right at 1, each with a step of 2,
  // giving L R L R.
  fluid_synth_write_float(engine_->synth, frames, interleaved, 0, 2, interleaved, 1, 2);
  engine_->CheckEnds();
}

}  // namespace poromeki
