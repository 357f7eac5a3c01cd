// Where the background music keeps what it needs beside the saver: the cache directory of its
// kept pass, and the lock that lets one saver of a user session play the tune however many
// screens show a saver (XScreenSaver runs one per screen, each full size).
#pragma once

#include <string>

namespace poromeki {

// $XDG_CACHE_HOME/poromeki, or ~/.cache/poromeki when XDG_CACHE_HOME is unset, empty or not an
// absolute path; empty without an absolute home either.
std::string MusicCacheDirFor(const char* xdgCacheHome, const char* home);
std::string MusicCacheDir();

// $XDG_RUNTIME_DIR/poromeki/music.lock; empty when XDG_RUNTIME_DIR is unset or not an absolute
// path: without a runtime directory there is no session to share the tune with.
std::string MusicLockPathFor(const char* xdgRuntimeDir);
std::string MusicLockPath();

// The session's music lock (flock on the lock file): its holder plays the tune, every other
// saver of the session stays silent and tries again now and then (TryTake never blocks), so
// that one of them takes the music over when the holder ends. Where the lock file cannot be
// made (an empty path, a directory that cannot be written, one that is not private, a link at the
// file's name) it counts as held: the music plays, and error() says why.
class SessionMusicLock {
 public:
  explicit SessionMusicLock(std::string path);
  ~SessionMusicLock();
  SessionMusicLock(const SessionMusicLock&) = delete;
  SessionMusicLock& operator=(const SessionMusicLock&) = delete;

  // Takes the lock if it is free (or already held); true when held after it.
  bool TryTake();
  bool held() const { return held_; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace poromeki
