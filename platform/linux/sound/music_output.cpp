// The music's output thread: the open, the feeding loop, and the reopening after a failure.
#include "music_output.h"

#include <pthread.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace poromeki {
namespace {

// A failed output is opened again after a pause that doubles with every failed try, up to the
// longest: a sound server that restarts is heard again within a second or so, one that stays away
// costs one try every few seconds.
constexpr int kFirstReopenPauseMs = 250;
constexpr int kLongestReopenPauseMs = 4000;

}  // namespace

MusicOutput::MusicOutput(std::mutex& mutex, MusicSource& source, AudioOutputOpener opener,
                         int sampleRate)
    : mutex_(mutex), source_(source), opener_(std::move(opener)), sampleRate_(sampleRate) {}

void MusicOutput::Start() {
  if (!thread_.joinable())
    thread_ = std::thread(&MusicOutput::Loop, this);
}

void MusicOutput::Wake() {
  changed_.notify_all();
  if (output_)
    output_->Wake();
}

void MusicOutput::Flush() {
  flushWanted_ = true;
  Wake();
}

void MusicOutput::Stop() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    Wake();  // under the mutex: the output thread may be replacing the output
  }
  if (thread_.joinable())
    thread_.join();
  if (output_)
    output_->Flush();
  output_.reset();
}

// Plays wait for the output while it opens. When it fails, or cannot be opened in the first
// place, every play ends (the source's OutputFailed) and the output is opened again.
void MusicOutput::Loop() {
  pthread_setname_np(pthread_self(), "music-output");
  std::unique_ptr<AudioOutput> first = opener_(sampleRate_, quit_);
  std::unique_lock lock(mutex_);
  output_ = std::move(first);
  if (output_)
    source_.OutputOpened();
  else if (!quit_)
    source_.Say("no sound output answers; it is looked for again now and then");
  while (!quit_) {
    if (output_) {
      Feed(lock);
      if (quit_)
        break;
    }
    failed_ = true;
    source_.OutputFailed();
    std::unique_ptr<AudioOutput> dead = std::move(output_);
    lock.unlock();
    dead.reset();
    lock.lock();
    Reopen(lock);
  }
}

// Feeds the output until quitting or until it fails.
void MusicOutput::Feed(std::unique_lock<std::mutex>& lock) {
  std::vector<int16_t> chunk(2 * static_cast<size_t>(output_->ChunkFrames()));
  while (true) {
    changed_.wait(lock, [this] { return quit_ || flushWanted_ || source_.Active(); });
    if (quit_)
      return;
    if (flushWanted_) {
      flushWanted_ = false;
      lock.unlock();
      output_->Flush();
      lock.lock();
      continue;
    }
    lock.unlock();
    bool ok = output_->WaitForRoom();
    lock.lock();
    if (!ok)
      return;
    if (quit_ || flushWanted_ || !source_.Active())
      continue;
    int made = source_.Produce(chunk.data(), output_->ChunkFrames());
    lock.unlock();
    ok = output_->Write(chunk.data(), made);
    lock.lock();
    if (!ok)
      return;
  }
}

// Tries to open the output again, with growing pauses (the mutex held but while opening and
// between tries), until it opens or the output ends. Once open, the source is told.
void MusicOutput::Reopen(std::unique_lock<std::mutex>& lock) {
  int pauseMs = kFirstReopenPauseMs;
  while (!output_) {
    if (changed_.wait_for(lock, std::chrono::milliseconds(pauseMs),
                          [this] { return quit_.load(); }))
      return;
    pauseMs = std::min(2 * pauseMs, kLongestReopenPauseMs);
    lock.unlock();
    std::unique_ptr<AudioOutput> fresh = opener_(sampleRate_, quit_);
    lock.lock();
    if (quit_) {
      lock.unlock();
      fresh.reset();
      lock.lock();
      return;
    }
    output_ = std::move(fresh);
  }
  failed_ = false;
  flushWanted_ = false;  // nothing is queued on a new output
  source_.OutputOpened();
  source_.OutputReturned();
}

}  // namespace poromeki
