// The kept pass: its samples in an unnamed file of the cache directory or in memory, and the
// store of whole passes, looked up and written for the sequencer.
#include "kept_pass.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "runtime_file.h"

namespace poromeki {
namespace {

// A file in the store's directory that has no name: nothing is left behind when the process
// ends, however it ends. -1 when none can be made there.
int OpenUnnamedFile(const KeptPassStore* store) {
  // The -1 given back here sends Append to its memory blocks.
  if (store == nullptr || !store->usable())
    return -1;
  int fd = openat(store->dirFd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0)
    return fd;
  // mkostemp writes the chosen name over the X's in place, so `name` is then the path to unlink.
  // With the name gone, the open descriptor alone keeps the file, and closing it frees the space.
  std::string name = store->dir() + "/pass-XXXXXX";  // a file system without unnamed files
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0)
    unlink(name.c_str());
  return fd;
}

}  // namespace

// The file held here is closed before its descriptor is overwritten, or it would leak. `other`
// ends up empty with fd_ at -1, so its destructor does not close the descriptor that now belongs
// here.
KeptSamples& KeptSamples::operator=(KeptSamples&& other) noexcept {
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

void KeptSamples::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  CloseFile();
  size_ = 0;
  base_ = 0;
}

void KeptSamples::Adopt(int fd, off_t base, size_t n) {
  Clear();
  // An empty range keeps no descriptor: with fd_ set, the next Append would write into the adopted
  // file instead of opening its own.
  if (n == 0) {
    close(fd);
    return;
  }
  fd_ = fd;
  base_ = base;
  size_ = n;
}

bool KeptSamples::Append(const int16_t* from, size_t n, const KeptPassStore* store) {
  // File or memory is settled while nothing is kept yet; once samples are in blocks, size_ is
  // above 0 and no file is tried, so one pass is not split between the two.
  if (size_ == 0 && fd_ < 0)
    fd_ = OpenUnnamedFile(store);
  if (fd_ >= 0) {
    // size_ counts samples and the file offset bytes: after 1000 samples the next go to base_ +
    // 2000. size_ grows only after a full write, so a failed one leaves the count as it was.
    if (!WriteAt(fd_, from, n * sizeof(int16_t),
                 base_ + static_cast<off_t>(size_ * sizeof(int16_t))))
      return false;
    size_ += n;
    return true;
  }
  while (n > 0) {
    // True when there is no block yet (0 == 0) or the last is full. With 65000 samples kept and
    // 1000 more coming, 536 fill the first block and 464 start a second.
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

// The range must lie within size(): blocks_ is indexed unchecked, and in a stored file the tail's
// samples directly follow the pass's.
void KeptSamples::AddTo(size_t at, size_t n, int32_t* mix) const {
  if (fd_ >= 0) {
    int16_t buffer[4096];
    while (n > 0) {
      const size_t piece = std::min(n, std::size(buffer));
      // pread leaves the file position alone, which matters because a found pass and its tail
      // share one through dup.
      const ssize_t got = pread(fd_, buffer, piece * sizeof(int16_t),
                                base_ + static_cast<off_t>(at * sizeof(int16_t)));
      if (got < 0 && errno == EINTR)
        continue;
      // A short read counts whole samples only: 5 bytes give 2, and the next read starts again at
      // the third.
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

bool KeptSamples::CopyTo(char* out) const {
  if (fd_ >= 0) {
    return ReadAt(fd_, out, size_ * sizeof(int16_t), base_);
  }
  for (size_t at = 0; at < size_; at += kBlock) {
    // The last block may be partly filled: 70000 samples are copied as 65536 and then 4464.
    const size_t piece = std::min(kBlock, size_ - at);
    std::memcpy(out, blocks_[at / kBlock].get(), piece * sizeof(int16_t));
    out += piece * sizeof(int16_t);
  }
  return true;
}

void KeptSamples::CloseFile() {
  if (fd_ >= 0)
    close(fd_);
  fd_ = -1;
}

KeptPasses::KeptPasses(const std::string& dir, std::function<void(const std::string&)> log)
    : log_(std::move(log)) {
  if (dir.empty())
    return;
  std::string error;
  const int dirFd = OpenPrivateDirectoryWithParents(dir, &error);
  if (dirFd < 0)
    Say("the cache directory cannot be used (" + error +
        "): the tune's pass is kept for this run only");
  // Made even when dirFd is -1, so a store can exist and be unusable; hence callers test both the
  // pointer and usable().
  store_ = std::make_unique<KeptPassStore>(dir, dirFd);
}

bool KeptPasses::Find(const std::string& key, KeptSamples& pass, KeptSamples& tail) {
  if (!store_ || !store_->usable())
    return false;
  StoredPass found;
  if (!store_->Find(key, found))
    return false;
  // Pass and tail each close their own descriptor, so the tail needs a duplicate. It is made
  // before either is adopted, so that a failure leaves both untouched and only found.fd to close.
  const int tailFd = found.tailSamples > 0 ? dup(found.fd) : -1;
  if (found.tailSamples > 0 && tailFd < 0) {
    close(found.fd);
    return false;
  }
  pass.Adopt(found.fd, found.offset, found.passSamples);
  if (tailFd >= 0) {
    // The tail starts after the pass's bytes: with offset 64 and 1000 pass samples, at byte 2064.
    tail.Adopt(tailFd, found.offset + static_cast<off_t>(found.passSamples * sizeof(int16_t)),
               found.tailSamples);
  }
  ++found_;
  Say("the tune replays its kept pass from " + store_->PathOf(key) +
      " (no synthesizer, no SoundFont loaded)");
  return true;
}

void KeptPasses::Store(const std::string& key, const KeptSamples& pass, const KeptSamples& tail) {
  if (key.empty() || !store_ || !store_->usable())
    return;
  // Assigning to a std::thread that is still joinable ends the process, so the earlier writer is
  // joined first, even if that means waiting for it.
  Join();  // the one before (long done: it began a pass ago)
  const size_t at = KeptPassStore::SamplesOffset(key);
  std::string file = KeptPassStore::NewFile(key, pass.size() + tail.size());
  if (!pass.CopyTo(file.data() + at) ||
      !tail.CopyTo(file.data() + at + pass.size() * sizeof(int16_t)))
    return;
  // Sealing comes after both copies because the checksum covers the samples.
  KeptPassStore::Seal(file, pass.size(), tail.size());
  // The thread owns its key and file bytes, so the caller may change `pass` and `tail` at once. It
  // uses store_, log_ and stored_ through `this`, which the destructor's Join keeps alive until it
  // ends.
  writer_ = std::thread([this, key, file = std::move(file)] {
    const std::string path = store_->PathOf(key);
    const int error = store_->Save(key, file);
    if (error == 0) {
      ++stored_;
      Say("the tune's pass is kept in " + path + " for the next runs");
    } else {
      Say("the tune's pass cannot be kept in " + path + " (" + std::strerror(error) + ")");
    }
  });
}

void KeptPasses::Join() {
  if (writer_.joinable())
    writer_.join();
}

}  // namespace poromeki
