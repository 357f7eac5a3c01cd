// Real-time sound output for the background music: 16-bit stereo frames pushed in large chunks,
// so that a loop playing in the background wakes the program and the sound server only a few
// times a second. A PulseAudio server (or PipeWire's PulseAudio service) is used where one
// answers, ALSA where none does; tests put in an output of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace poromeki {

// One open output. All calls but Wake come from one thread (the music's output thread).
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Frames per Write: the output's wake-up period.
  virtual int ChunkFrames() const = 0;
  // Blocks until a chunk can be written without waiting, or until Wake. False: the output has
  // failed and is of no further use.
  virtual bool WaitForRoom() = 0;
  // Queues interleaved left/right frames. False: the output has failed.
  virtual bool Write(const int16_t* interleaved, int frames) = 0;
  // Drops everything queued and not yet heard: silence at once.
  virtual void Flush() = 0;
  // From any thread: ends the current (or the next) WaitForRoom early.
  virtual void Wake() = 0;
};

// Opens an output at `sampleRate` frames a second, or gives nullptr.
using AudioOutputOpener = std::function<std::unique_ptr<AudioOutput>(int sampleRate)>;

// Buffering of the system outputs: what is queued ahead, and how much is written at a time.
constexpr int kOutputBufferMs = 400;
constexpr int kOutputChunkMs = 100;

// A stream on the PulseAudio server of this session (never starting one); nullptr if none.
std::unique_ptr<AudioOutput> OpenPulseOutput(int sampleRate);
// An ALSA device (by default the default one); nullptr without it.
std::unique_ptr<AudioOutput> OpenAlsaOutput(int sampleRate, const char* device = "default");
// PulseAudio, else ALSA (only where the machine has sound devices), else nullptr.
std::unique_ptr<AudioOutput> OpenSystemOutput(int sampleRate);

}  // namespace poromeki
