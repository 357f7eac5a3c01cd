// The kept-pass files: their layout, their checks when looked up, their atomic writing and the
// removal of the oldest.
//
// Layout (little-endian, as the machines that run the saver): 8 bytes "PMKPASS\n", then 64-bit
// words: the format, the key's length, the pass's samples, the tail's samples, the checksum (of
// every other byte of the file); the key; zeros up to a multiple of 8; the samples.
#include "kept_pass_store.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "file_replace.h"
#include "runtime_file.h"

namespace poromeki {
namespace {

constexpr char kMagic[8] = {'P', 'M', 'K', 'P', 'A', 'S', 'S', '\n'};
constexpr uint64_t kFormat = 1;
constexpr size_t kHeader = 48;
constexpr size_t kChecksumAt = 40;
// A temporary file older than this was left by a writer that did not finish.
constexpr time_t kStaleTemporarySeconds = 600;

// A 64-bit checksum over 8-byte words (the last one padded with zeros).
class Checksum {
 public:
  void Add(const void* data, size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (n > 0) {
      if (filled_ == 0 && n >= 8) {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        Mix(word);
        bytes += 8;
        n -= 8;
        continue;
      }
      partial_[filled_++] = *bytes++;
      --n;
      if (filled_ == 8) {
        uint64_t word;
        std::memcpy(&word, partial_, 8);
        Mix(word);
        filled_ = 0;
      }
    }
  }
  uint64_t Value() {
    if (filled_ > 0) {
      std::memset(partial_ + filled_, 0, 8 - filled_);
      uint64_t word;
      std::memcpy(&word, partial_, 8);
      Mix(word);
      filled_ = 0;
    }
    uint64_t h = state_ ^ length_;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
  }

 private:
  void Mix(uint64_t word) {
    state_ ^= word * 0x9E3779B97F4A7C15ull;
    state_ = ((state_ << 27) | (state_ >> 37)) * 0xC2B2AE3D27D4EB4Full + 0x165667B19E3779F9ull;
    length_ += 8;
  }
  uint64_t state_ = 0x27D4EB2F165667C5ull;
  uint64_t length_ = 0;
  unsigned char partial_[8];
  size_t filled_ = 0;
};

uint64_t Word(const unsigned char* at) {
  uint64_t value;
  std::memcpy(&value, at, 8);
  return value;
}

void PutWord(char* at, uint64_t value) {
  std::memcpy(at, &value, 8);
}

size_t Align8(size_t n) {
  return (n + 7) & ~size_t{7};
}

std::string NameOf(std::string_view key) {
  Checksum hash;
  hash.Add(key.data(), key.size());
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.pass", static_cast<unsigned long long>(hash.Value()));
  return name;
}

bool EndsWith(const std::string& s, const char* end) {
  const size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// Whether the open file `fd` of `size` bytes is a whole kept pass of `key`.
bool Check(int fd, off_t size, std::string_view key, StoredPass& found) {
  unsigned char header[kHeader];
  if (size < static_cast<off_t>(kHeader) || !ReadAt(fd, header, kHeader, 0))
    return false;
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || Word(header + 8) != kFormat ||
      Word(header + 16) != key.size())
    return false;
  const uint64_t pass = Word(header + 24), tail = Word(header + 32);
  const size_t offset = KeptPassStore::SamplesOffset(key);
  const uint64_t most = static_cast<uint64_t>(kLargestKeptPassFile) / 2;
  if (pass == 0 || pass > most || tail > most ||
      static_cast<uint64_t>(size) != offset + 2 * (pass + tail))
    return false;
  Checksum sum;
  sum.Add(header, kChecksumAt);
  std::vector<unsigned char> piece(size_t{1} << 16);
  off_t at = kHeader;
  size_t keyAt = 0;
  while (at < size) {
    const size_t n = static_cast<size_t>(std::min<off_t>(size - at, piece.size()));
    if (!ReadAt(fd, piece.data(), n, at))
      return false;
    if (keyAt < key.size()) {  // the key comes first after the header
      const size_t k = std::min(n, key.size() - keyAt);
      if (std::memcmp(piece.data(), key.data() + keyAt, k) != 0)
        return false;
      keyAt += k;
    }
    sum.Add(piece.data(), n);
    at += static_cast<off_t>(n);
  }
  if (sum.Value() != Word(header + kChecksumAt))
    return false;
  found.offset = static_cast<off_t>(offset);
  found.passSamples = pass;
  found.tailSamples = tail;
  return true;
}

}  // namespace

KeptPassStore::KeptPassStore(std::string dir, int dirFd) : dir_(std::move(dir)), dirFd_(dirFd) {}

KeptPassStore::~KeptPassStore() {
  if (dirFd_ >= 0)
    close(dirFd_);
}

std::string KeptPassStore::PathOf(std::string_view key) const {
  return usable() ? dir_ + "/" + NameOf(key) : std::string();
}

size_t KeptPassStore::SamplesOffset(std::string_view key) {
  return Align8(kHeader + key.size());
}

std::string KeptPassStore::NewFile(std::string_view key, size_t samples) {
  std::string file(SamplesOffset(key) + 2 * samples, '\0');
  std::memcpy(file.data(), kMagic, sizeof kMagic);
  PutWord(file.data() + 8, kFormat);
  PutWord(file.data() + 16, key.size());
  std::memcpy(file.data() + kHeader, key.data(), key.size());
  return file;
}

void KeptPassStore::Seal(std::string& file, size_t passSamples, size_t tailSamples) {
  PutWord(file.data() + 24, passSamples);
  PutWord(file.data() + 32, tailSamples);
  Checksum sum;
  sum.Add(file.data(), kChecksumAt);
  sum.Add(file.data() + kHeader, file.size() - kHeader);
  PutWord(file.data() + kChecksumAt, sum.Value());
}

bool KeptPassStore::Find(std::string_view key, StoredPass& found) {
  if (!usable())
    return false;
  const std::string name = NameOf(key);
  const int fd =
      openat(dirFd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP)  // a link where a file should be: not ours to follow
      unlinkat(dirFd_, name.c_str(), 0);
    return false;
  }
  struct stat info;
  const bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
                     info.st_size <= kLargestKeptPassFile && Check(fd, info.st_size, key, found);
  if (!whole) {
    close(fd);
    unlinkat(dirFd_, name.c_str(), 0);  // written again after the next pass
    return false;
  }
  futimens(fd, nullptr);  // the most recently used (a read-only directory keeps the old time)
  found.fd = fd;
  return true;
}

int KeptPassStore::Save(std::string_view key, std::string_view file) {
  if (!usable())
    return EBADF;
  const std::string name = NameOf(key);
  struct stat mode {};
  mode.st_mode = S_IFREG | 0600;  // private, whatever the umask
  mode.st_uid = geteuid();
  mode.st_gid = getegid();
  const int error = ReplaceFileContents(dir_ + "/" + name, file, &mode);
  if (error == 0)
    Prune(name);
  return error;
}

void KeptPassStore::Prune(const std::string& keep) {
  const int fd = openat(dirFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  std::vector<std::pair<timespec, std::string>> passes;
  const time_t now = std::time(nullptr);
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat info;
    if (fstatat(dirFd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    if (name.size() > 1 && name[0] == '.' && EndsWith(name, ".tmp")) {
      if (now - info.st_mtime > kStaleTemporarySeconds)
        unlinkat(dirFd_, name.c_str(), 0);
    } else if (EndsWith(name, ".pass") && name != keep) {
      passes.emplace_back(info.st_mtim, name);
    }
  }
  closedir(dir);
  std::sort(passes.begin(), passes.end(), [](const auto& a, const auto& b) {
    return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec > b.first.tv_sec
                                            : a.first.tv_nsec > b.first.tv_nsec;
  });
  for (size_t i = kKeptPassFiles - 1; i < passes.size(); ++i)
    unlinkat(dirFd_, passes[i].second.c_str(), 0);
}

}  // namespace poromeki
