// libFuzzer target for the kept-pass reader: the bytes after the first are a file in the cache
// directory under the name of a fixed key; with the first byte odd, the file is first sealed with
// its own counts (a valid checksum), so that the checks behind the checksum are reached too. A
// lookup must not crash, overrun or read outside the file; one that finds the pass gives samples
// that lie exactly within the file, and one that refuses the file removes it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "kept_pass_store.h"
#include "runtime_file.h"

namespace {

constexpr std::string_view kKey = "tune=poromeki.mid;font=default.sf2;rate=44100";

std::string Directory() {
  const char* base = std::getenv("POROMEKI_FUZZ_DIR");
  return std::string(base != nullptr ? base : "/tmp") + "/kept-pass";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace poromeki;
  if (size < 1)
    return 0;
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) != 0 && file.size() >= 48) {
    uint64_t pass = 0, tail = 0;
    std::memcpy(&pass, file.data() + 24, 8);
    std::memcpy(&tail, file.data() + 32, 8);
    KeptPassStore::Seal(file, pass, tail);
  }
  const std::string dir = Directory();
  std::string error;
  const int dirFd = OpenPrivateDirectoryWithParents(dir, &error);
  FuzzCheck(dirFd >= 0);
  KeptPassStore store(dir, dirFd);
  const std::string path = store.PathOf(kKey);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FuzzCheck(fd >= 0);
  FuzzCheck(WriteAt(fd, file.data(), file.size(), 0));
  close(fd);

  StoredPass found;
  if (store.Find(kKey, found)) {
    FuzzCheck(found.fd >= 0 && found.passSamples > 0);
    FuzzCheck(static_cast<size_t>(found.offset) == KeptPassStore::SamplesOffset(kKey));
    FuzzCheck(static_cast<uint64_t>(found.offset) + 2 * (found.passSamples + found.tailSamples) ==
              file.size());
    struct stat info {};
    FuzzCheck(fstat(found.fd, &info) == 0 && static_cast<size_t>(info.st_size) == file.size());
    close(found.fd);
    unlink(path.c_str());
  } else {
    struct stat info {};
    FuzzCheck(lstat(path.c_str(), &info) != 0);  // refused: removed, to be written again
  }
  return 0;
}
