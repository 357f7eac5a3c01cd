// The music's cache directory and the session's music lock.
#include "session_music.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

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
  if (xdgRuntimeDir == nullptr || xdgRuntimeDir[0] != '/')
    return {};
  return std::string(xdgRuntimeDir) + "/poromeki/music.lock";
}

std::string MusicLockPath() {
  return MusicLockPathFor(std::getenv("XDG_RUNTIME_DIR"));
}

SessionMusicLock::SessionMusicLock(std::string path) : path_(std::move(path)) {
  if (path_.empty()) {
    held_ = true;
    return;
  }
  // The runtime directory is the user's own; the program's directory in it is made private.
  const std::string dir = path_.substr(0, path_.rfind('/'));
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    held_ = true;
    return;
  }
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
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
