// The music's cache directory and the session's music lock.
#include "session_music.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "runtime_file.h"

namespace poromeki {

std::string MusicCacheDirFor(const char* xdgCacheHome, const char* home) {
  if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/')
    return std::string(xdgCacheHome) + "/poromeki";
  if (home != nullptr && home[0] == '/')
    return std::string(home) + "/.cache/poromeki";
  return {};
}

std::string MusicCacheDir() {
  return MusicCacheDirFor(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

std::string MusicLockPathFor(const char* xdgRuntimeDir) {
  const std::string dir = RuntimeDirFor(xdgRuntimeDir);
  return dir.empty() ? dir : dir + "/music.lock";
}

std::string MusicLockPath() {
  return MusicLockPathFor(std::getenv("XDG_RUNTIME_DIR"));
}

SessionMusicLock::SessionMusicLock(std::string path) : path_(std::move(path)) {
  if (path_.empty()) {
    held_ = true;
    return;
  }
  // In the program's private directory, never through a link planted at its name.
  fd_ = OpenPrivateFile(path_, O_RDWR | O_CREAT, &error_);
  if (fd_ < 0)
    held_ = true;
}

SessionMusicLock::~SessionMusicLock() {
  if (fd_ >= 0)
    close(fd_);  // gives the lock up
}

bool SessionMusicLock::TryTake() {
  // A file system without locks cannot keep the music off either.
  if (!held_ && (flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK))
    held_ = true;
  return held_;
}

}  // namespace poromeki
