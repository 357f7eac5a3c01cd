// Private directories, files opened without following links, whole-file reads.
#include "runtime_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "program_log.h"
#include "translation.h"

namespace poromeki {

// Directories are made, private directories and files are opened, and bytes are moved in whole
// reads and writes that go on after short or interrupted calls. OpenPrivateFile first passes the
// directory through OpenPrivateDirectory, then opens the name relative to the descriptor it got,
// so the directory that was checked is the one used. OpenPrivateDirectoryWithParents runs
// MakeDirectories on the parents before the same check. Owner, type and mode are judged on the
// open descriptor, not on the path. No state is shared: failures travel in errno or a returned
// errno, and in the `error` text.
int MakeDirectories(const std::string& dir, mode_t mode) {
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/')
      continue;
    const std::string part = dir.substr(0, at);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
      return errno;
  }
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0)
    return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int ReadWhole(int fd, std::string* bytes) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return errno;
    if (n == 0)
      return 0;
    bytes->append(chunk, static_cast<size_t>(n));
  }
}

bool ReadAt(int fd, void* to, size_t n, off_t at) {
  auto* bytes = static_cast<char*>(to);
  while (n > 0) {
    // A count of 0 is the end of the file and leaves errno as it was, so errno explains a false
    // result only after a failed call.
    const ssize_t got = pread(fd, bytes, n, at);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    bytes += got;
    n -= static_cast<size_t>(got);
    at += got;
  }
  return true;
}

bool WriteAt(int fd, const void* from, size_t n, off_t at) {
  const auto* bytes = static_cast<const char*>(from);
  while (n > 0) {
    const ssize_t written = pwrite(fd, bytes, n, at);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    // After a short write the rest follows on: with 4 of 10 bytes written at 100, the next call
    // writes 6 at 104.
    bytes += written;
    n -= static_cast<size_t>(written);
    at += written;
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path, int* error, size_t largest) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before the type check
  // could turn it away.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    return std::nullopt;
  }
  struct stat info {};
  const bool stated = fstat(fd, &info) == 0;
  if (!stated || !S_ISREG(info.st_mode) || static_cast<uintmax_t>(info.st_size) > largest) {
    *error = !stated ? errno : !S_ISREG(info.st_mode) ? EINVAL : EFBIG;
    close(fd);
    return std::nullopt;
  }
  std::string bytes;
  *error = ReadWhole(fd, &bytes);
  close(fd);
  if (*error != 0)
    return std::nullopt;
  return bytes;
}

std::string RuntimeDirFor(const char* xdgRuntimeDir) {
  // An empty value is refused too, its first character being the terminator.
  if (xdgRuntimeDir == nullptr || xdgRuntimeDir[0] != '/')
    return {};
  return std::string(xdgRuntimeDir) + "/poromeki";
}

std::string RuntimeDir() {
  return RuntimeDirFor(std::getenv("XDG_RUNTIME_DIR"));
}

int OpenPrivateDirectory(const std::string& dir, bool create, std::string* error) {
  error->clear();
  // Only the directory itself: its parent ($XDG_RUNTIME_DIR) is the session's to make.
  if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    const int why = errno;
    *error = dir + ": " + std::strerror(why);
    errno = why;
    return -1;
  }
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // The errno of the open is kept, as lstat and the message calls may change it. The lstat only
    // chooses the wording; the refusal already stands.
    const int why = errno;
    struct stat info {};
    if (why == ENOENT && !create) {
      errno = ENOENT;
      return -1;
    }
    const bool there = lstat(dir.c_str(), &info) == 0;
    if (there && !S_ISDIR(info.st_mode))
      *error =
          Format(Tr("%s is not a directory (a link or a file is there): refused"), dir.c_str());
    else if (there && info.st_uid != geteuid())
      *error = Format(Tr("%s belongs to another user: refused"), dir.c_str());
    else
      *error = dir + ": " + std::strerror(why);
    errno = why;
    return -1;
  }
  // An existing directory's mode is judged, not repaired: 0750 & 077 leaves 050 and is refused,
  // 0700 leaves 0 and passes.
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    *error = dir + ": " + std::strerror(errno);
  } else if (info.st_uid != geteuid()) {
    *error = Format(Tr("%s belongs to another user: refused"), dir.c_str());
  } else if ((info.st_mode & 077) != 0) {
    *error = Format(Tr("%s is open to other users (mode %04o): refused"), dir.c_str(),
                    static_cast<unsigned>(info.st_mode & 07777));
  } else {
    return fd;
  }
  close(fd);
  // Set after close, which may change errno; each refusal of an opened directory gives EPERM.
  errno = EPERM;
  return -1;
}

int OpenPrivateDirectoryWithParents(const std::string& dir, std::string* error) {
  error->clear();
  if (dir.empty() || dir.front() != '/') {
    *error = dir + ": " + std::strerror(EINVAL);
    errno = EINVAL;
    return -1;
  }
  // Trailing slashes go first, so that "/a/b/" has the parent "/a" and not "/a/b". For "/" nothing
  // is left, and for "/a" the slash is at 0: neither has parents to make.
  const std::string trimmed = dir.substr(0, dir.find_last_not_of('/') + 1);
  const size_t slash = trimmed.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (const int why = MakeDirectories(trimmed.substr(0, slash), 0700); why != 0) {
      *error = trimmed.substr(0, slash) + ": " + std::strerror(why);
      errno = why;
      return -1;
    }
  }
  return OpenPrivateDirectory(dir, true, error);
}

int OpenPrivateFile(const std::string& path, int flags, std::string* error) {
  error->clear();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) {
    *error = path + ": " + std::strerror(EINVAL);
    errno = EINVAL;
    return -1;
  }
  const std::string dir = path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  const int dirFd = OpenPrivateDirectory(dir, (flags & O_CREAT) != 0, error);
  if (dirFd < 0)
    return -1;
  // O_TRUNC in `flags` would act at this open, before the checks below; a caller empties the file
  // through the returned descriptor instead.
  const int fd = openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  // Taken before close(dirFd), which could overwrite it.
  const int why = errno;
  close(dirFd);
  if (fd < 0) {
    if (why == ELOOP)
      *error = Format(Tr("%s is a symbolic link: refused"), path.c_str());
    else if (why != ENOENT || (flags & O_CREAT) != 0)
      *error = path + ": " + std::strerror(why);
    errno = why;
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    *error = Format(Tr("%s is not a regular file of this user's own: refused"), path.c_str());
    close(fd);
    errno = EPERM;
    return -1;
  }
  // A hard link planted here would have the file's writes (a pid file's truncation) land in
  // another file of this user's.
  if (info.st_nlink != 1) {
    *error = Format(Tr("%s has another name (a hard link): refused"), path.c_str());
    close(fd);
    errno = EMLINK;
    return -1;
  }
  return fd;
}

}  // namespace poromeki
