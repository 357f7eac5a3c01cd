// The kept pass of a tune: the samples of one play from its start to its end and of the sound
// dying away after it (its tail), kept while they are heard so that every repeat replays them
// instead of synthesising again; and, given the user's cache directory, the store of whole passes
// across runs (KeptPassStore): a pass is written there on a thread of its own once it and its tail
// have been heard, and a later run of the same tune and sound replays it from its start.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kept_pass_store.h"

namespace poromeki {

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
  KeptSamples& operator=(KeptSamples&& other) noexcept;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void Clear();
  // Takes over `fd` (closed here), whose `n` samples start at byte `base`: read, never written.
  void Adopt(int fd, off_t base, size_t n);
  // Keeps `n` more samples, in an unnamed file of the store where one can be made when the
  // first samples come. False when they could not be kept (a full disk): keeping is given up.
  bool Append(const int16_t* from, size_t n, const KeptPassStore* store);
  // Adds `n` samples from sample `at` on to `mix` (what a failing read cannot give stays
  // silent).
  void AddTo(size_t at, size_t n, int32_t* mix) const;
  // Copies every sample to `out` (room for size()); false when the file cannot be read.
  bool CopyTo(char* out) const;

 private:
  void CloseFile();

  static constexpr size_t kBlock = size_t{1} << 16;
  std::vector<std::unique_ptr<int16_t[]>> blocks_;
  size_t size_ = 0;
  int fd_ = -1;
  off_t base_ = 0;  // where the samples start in the file
};

// The store of whole passes for a sequencer: found when a tune is opened, written when one has
// been heard. Without a directory, or where it cannot be used, nothing is stored or found.
class KeptPasses {
 public:
  // `dir`: an absolute directory private to the user (made when missing; refused if it is a link
  // or another user's), or empty. `log` says what becomes of the passes (from any thread).
  KeptPasses(const std::string& dir, std::function<void(const std::string&)> log);
  ~KeptPasses() { Join(); }
  KeptPasses(const KeptPasses&) = delete;
  KeptPasses& operator=(const KeptPasses&) = delete;

  // Where the samples being kept go (null: memory).
  const KeptPassStore* store() const { return store_.get(); }
  // Passes are found and stored (a directory that can be used).
  bool usable() const { return store_ && store_->usable(); }

  // The pass stored under `key`: true with `pass` and `tail` reading it.
  bool Find(const std::string& key, KeptSamples& pass, KeptSamples& tail);
  // Writes a pass and its tail under `key` on a thread of its own (their samples are copied
  // first, on the caller's).
  void Store(const std::string& key, const KeptSamples& pass, const KeptSamples& tail);
  // A pass being stored has been written (or has failed) when this returns.
  void Join();

  int found() const { return found_; }
  int stored() const { return stored_; }

 private:
  void Say(const std::string& line) const {
    if (log_)
      log_(line);
  }

  std::unique_ptr<KeptPassStore> store_;
  std::function<void(const std::string&)> log_;
  std::thread writer_;
  int found_ = 0;
  std::atomic<int> stored_{0};
};

}  // namespace poromeki
