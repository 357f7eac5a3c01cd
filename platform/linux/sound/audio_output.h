// Real-time sound output for the background music: 16-bit stereo frames pushed in large chunks,
// so that a loop playing in the background wakes the program and the sound server only a few
// times a second. A PulseAudio server (or PipeWire's PulseAudio service) is used where one
// answers, ALSA where none does; tests put in an output of their own.
#pragma once

#include <atomic>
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

// Opens an output at `sampleRate` frames a second, or gives nullptr. An open that waits for a
// server gives up soon after `cancel` is set (from another thread: the music's end).
using AudioOutputOpener =
    std::function<std::unique_ptr<AudioOutput>(int sampleRate, const std::atomic<bool>& cancel)>;

// Buffering of the system outputs: what is queued ahead, and how much is written at a time.
constexpr int kOutputBufferMs = 400;
constexpr int kOutputChunkMs = 100;

// A stream on the PulseAudio server of this session (never starting one); nullptr if none, or
// when the server does not answer within a few seconds, or once `cancel` is set.
std::unique_ptr<AudioOutput> OpenPulseOutput(int sampleRate,
                                             const std::atomic<bool>* cancel = nullptr);
// An ALSA device (by default the default one); nullptr without it.
std::unique_ptr<AudioOutput> OpenAlsaOutput(int sampleRate, const char* device = "default");
// PulseAudio, else ALSA (only where the machine has sound devices), else nullptr.
std::unique_ptr<AudioOutput> OpenSystemOutput(int sampleRate, const std::atomic<bool>& cancel);

}  // namespace poromeki
