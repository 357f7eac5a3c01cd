// The Linux sequencer device: MIDI files played by FluidSynth behind the same small command
// interface as the Windows MCI sequencer, so the background music player runs unchanged.
//
// FluidSynth only synthesises: the samples go to a real-time output (PulseAudio, else ALSA) fed
// in large chunks by an output thread of the sequencer's own, or are pulled offline with Render.
// The real-time output is opened on the output thread, so that no command waits for a sound
// server: plays wait for it meanwhile. An output that cannot be opened (no sound server yet, or
// one that does not answer) or that fails later (a server that ends or restarts) ends every play
// with a failure notice and is opened again, with growing pauses between the tries; the owner
// learns of its return through TakeOutputReturned.
// A pass of a tune played from its start to its end is kept, and repeats of it are played from
// the kept samples instead of being synthesised again. Given a cache directory, the kept pass
// is also stored there (KeptPassStore) once it and the sound after it have been heard: a later
// sequencer that opens the same tune with the same SoundFont and settings replays it from its
// start, making no synthesizer and loading no SoundFont. FluidSynth itself (the library) is
// loaded by the first open that synthesises.
//
// Commands come from the owner's thread. Playback runs on the output thread (or on the owner's,
// offline); completion notices are queued and signalled on an eventfd, which the owner's event
// loop polls and then empties with DispatchNotices on its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio_output.h"
#include "music/bgm_player.h"
#include "music_sequencer.h"

namespace poromeki {

class FluidSequencer : public MusicSequencer {
 public:
  enum class Output {
    kAudioDriver,  // a real-time output (a sound server or device); opens are refused while it
                   // is away after a failure
    kOffline,      // nothing plays by itself: the owner pulls audio with Render
  };
  struct Options {
    std::string soundFont = kDefaultSoundFont;
    Output output = Output::kAudioDriver;
    // Where the file search looks, in this order; an empty entry is passed over. By default: the
    // program's own directory, the current directory, the installed data directory.
    std::vector<std::string> searchDirs;
    int sampleRate = 44100;
    // Opens the real-time output (on the output thread: at its start, and again after a
    // failure); empty: the system's (OpenSystemOutput).
    AudioOutputOpener openOutput;
    // The most memory a kept pass (with the sound dying away after it) may take; a longer tune is
    // synthesised afresh on every pass.
    size_t keptPassBytes = size_t{6} << 20;
    // An absolute directory private to the user for kept passes (made when missing; refused if
    // it is a link or another user's): the samples being kept go to an unnamed file there
    // instead of memory, and a whole pass is stored there for later runs. Empty, or where the
    // directory cannot be used: memory, for this run only; where it cannot be written, passes
    // stored before are still replayed.
    std::string keptPassDir;
    // Says what becomes of the kept pass (one line each; from any of the sequencer's threads).
    std::function<void(const std::string&)> log;
  };

  // What the sequencer has done so far.
  struct Counts {
    int soundFontLoads = 0;  // synthesizers made (each loads the SoundFont)
    int passesFound = 0;     // opens that found their tune's pass stored
    int passesStored = 0;    // passes written to the cache directory
  };

  FluidSequencer();
  explicit FluidSequencer(Options options);
  ~FluidSequencer() override;
  FluidSequencer(const FluidSequencer&) = delete;
  FluidSequencer& operator=(const FluidSequencer&) = delete;

  uint32_t SendCommand(uint32_t deviceId, uint32_t command, uint32_t flags,
                       MciParams& params) override;
  uint32_t SearchFile(const char* fileName, uint32_t bufferLength, char* buffer) override;

  // Readable (poll POLLIN) while notices wait; -1 if none could be made.
  int NotifyFd() const override { return notifyFd_; }
  // Hands every waiting notice, oldest first, to `handler` (code, device identifier) on the
  // caller's thread. The handler may send commands.
  void DispatchNotices(const std::function<void(uint32_t code, uint32_t device)>& handler) override;

  // True once after the real-time output, having failed, is open again: the plays it ended
  // (each with a failure notice) may start again. Signalled on NotifyFd like a notice.
  bool TakeOutputReturned() override;

  // A pass being stored has been written (or has failed) when this returns.
  Counts counts();

  // Offline output: renders `frames` stereo frames (interleaved left/right) and advances
  // playback by as much: the same samples the real-time output is given. Silence while nothing
  // is open.
  void Render(float* interleaved, int frames);

  // The standard search directories (see Options::searchDirs).
  static std::vector<std::string> DefaultSearchDirs();

 private:
  struct Engine;  // the devices and their mix, the synthesizer, the output, the notices

  uint32_t Open(uint32_t flags, MciParams& params);

  Options options_;
  std::unique_ptr<Engine> engine_;
  int notifyFd_ = -1;
};

}  // namespace poromeki
