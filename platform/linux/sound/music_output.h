// The music's real-time output and its thread: the thread opens the output (a sound server slow
// to answer, or not answering at all, holds up nothing else), then gives it a chunk of what is
// heard whenever it has room for one, while anything sounds. An output that cannot be opened, or
// that fails later (a sound server that ends or restarts), is opened again with growing pauses
// between the tries; its source is told of the failure and of the return.
//
// The output shares its source's mutex: the source's calls below are made with it held, and the
// output's own with it held too unless said otherwise.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio_output.h"

namespace poromeki {

// What the output plays, called on the output thread with the mutex held.
class MusicSource {
 public:
  virtual ~MusicSource() = default;
  // Something is to be heard (the output then asks for it).
  virtual bool Active() = 0;
  // The next frames, up to `frames` of them (stopping early at a play's end); returns how many.
  virtual int Produce(int16_t* out, int frames) = 0;
  // The output cannot be opened, or has failed: nothing can be heard until it is back.
  virtual void OutputFailed() = 0;
  // The output is open (at first, or again after a failure).
  virtual void OutputOpened() = 0;
  // Open again after a failure (after OutputOpened).
  virtual void OutputReturned() = 0;
  // One line of what the output does.
  virtual void Say(const std::string& line) = 0;
};

class MusicOutput {
 public:
  MusicOutput(std::mutex& mutex, MusicSource& source, AudioOutputOpener opener, int sampleRate);
  // The thread must have been ended (Stop).
  ~MusicOutput() = default;
  MusicOutput(const MusicOutput&) = delete;
  MusicOutput& operator=(const MusicOutput&) = delete;

  // Starts the thread (once), which opens the output.
  void Start();
  bool started() const { return thread_.joinable(); }
  // Something changed (a play started or ended): the thread looks again.
  void Wake();
  // Drops what is queued and not yet heard: silence at once.
  void Flush();
  // Between a failure and the output's return.
  bool failed() const { return failed_; }
  // Ends the thread, giving up an open in progress, and lets the output go. Without the mutex.
  void Stop();

 private:
  void Loop();
  void Feed(std::unique_lock<std::mutex>& lock);
  void Reopen(std::unique_lock<std::mutex>& lock);

  std::mutex& mutex_;
  MusicSource& source_;
  const AudioOutputOpener opener_;
  const int sampleRate_;
  std::condition_variable changed_;  // wakes the thread
  std::unique_ptr<AudioOutput> output_;
  std::thread thread_;
  std::atomic<bool> quit_{false};  // also gives up an open in progress
  bool flushWanted_ = false;
  bool failed_ = false;  // until the output is open again
};

}  // namespace poromeki
