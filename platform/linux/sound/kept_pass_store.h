// The kept passes of tunes across runs: one file per tune and sound (the samples of one pass and
// of the sound dying away after it), in the user's cache directory, so that a saver started
// again replays the tune from its start without synthesising it.
//
// A file is named after a hash of its key and holds the whole key (what changes the sound: the
// format, the tune's bytes, the SoundFont, the synthesis settings, the sample rate), the sample
// counts and a checksum over all of it. One that is short, long, foreign, damaged or of another
// key is removed when it is looked up, and is written again after the next pass. Files are
// written whole under a temporary name and renamed, so a reader (or a second saver writing at
// the same time) never sees half of one; the oldest are removed beyond a few.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace poromeki {

// How many kept passes the cache directory holds at most, and how large one may be.
constexpr int kKeptPassFiles = 4;
constexpr off_t kLargestKeptPassFile = off_t{64} << 20;

// A kept pass found in the store: its samples are `passSamples` then `tailSamples` 16-bit
// samples (interleaved stereo) from byte `offset` of `fd` on. The descriptor is the caller's.
struct StoredPass {
  int fd = -1;
  off_t offset = 0;
  size_t passSamples = 0;
  size_t tailSamples = 0;
};

class KeptPassStore {
 public:
  // `dirFd`: a private directory (OpenPrivateDirectory) at `dir`, taken over; -1: no store.
  KeptPassStore(std::string dir, int dirFd);
  ~KeptPassStore();
  KeptPassStore(const KeptPassStore&) = delete;
  KeptPassStore& operator=(const KeptPassStore&) = delete;

  bool usable() const { return dirFd_ >= 0; }
  int dirFd() const { return dirFd_; }
  const std::string& dir() const { return dir_; }

  // The file of `key`: its full path (empty without a store).
  std::string PathOf(std::string_view key) const;

  // Looks `key` up: true with `found` filled when its file is whole and of that key (its time is
  // then set to now, as the most recently used). A file there that fails a check is removed.
  bool Find(std::string_view key, StoredPass& found);

  // A file's bytes for `key`: a header and the key, then room for `samples` samples from byte
  // SamplesOffset(key) on, which the caller fills before Seal.
  static size_t SamplesOffset(std::string_view key);
  static std::string NewFile(std::string_view key, size_t samples);
  // Writes the counts and the checksum into `file` (the pass's samples first, then the tail's).
  static void Seal(std::string& file, size_t passSamples, size_t tailSamples);

  // Puts a sealed file in place for `key` (atomically, private to the user) and removes the
  // oldest beyond kKeptPassFiles, and temporary files a crashed writer left. Returns 0 or an
  // errno.
  int Save(std::string_view key, std::string_view file);

 private:
  void Prune(const std::string& keep);

  std::string dir_;
  int dirFd_ = -1;
};

}  // namespace poromeki
