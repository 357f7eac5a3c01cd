// ReplaceFileContents: a temporary file, written whole, flushed and renamed.
#include "file_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace poromeki {

namespace {

// Loops because write may take only part of the bytes. On false, errno still holds write's error,
// which the caller reads at once.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// "a.ini" gives ".", "/a.ini" gives "/" and "/etc/a.ini" gives "/etc".
std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int ReplaceFileContents(const std::string& target, std::string_view bytes, const struct stat* old) {
  const int directory = open(Directory(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    return errno;
  }
  const int error = ReplaceFileContentsAt(directory, BaseName(target), bytes, old);
  close(directory);
  return error;
}

// Returns 0 or an errno value. The temporary lies in the target's own directory, since a rename
// cannot cross file systems.
int ReplaceFileContentsAt(int directory, const std::string& name, std::string_view bytes,
                          const struct stat* old) {
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary =
        "." + name + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
    // O_EXCL refuses a name already taken, and the next attempt number is tried. Without `old`,
    // the mode is 0666 less the umask.
    fd = openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                0666);
    if (fd < 0 && errno != EEXIST) {
      return errno;
    }
  }
  if (fd < 0) {
    return EEXIST;
  }
  int error = 0;
  if (!WriteAll(fd, bytes)) {
    error = errno;
  }
  if (error == 0 && old != nullptr) {
    if (old->st_uid != geteuid() || old->st_gid != getegid()) {
      (void)!fchown(fd, old->st_uid, old->st_gid);  // may be refused; the mode still holds
    }
    // Comes after fchown, which can clear the set-user-ID and set-group-ID bits.
    if (fchmod(fd, old->st_mode & 07777) != 0) {
      error = errno;
    }
  }
  // Flushed before the rename, or a crash could leave the target's name on incomplete data.
  if (error == 0 && fsync(fd) != 0) {
    error = errno;
  }
  if (close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
    error = errno;
  }
  // The target still has its old contents here; only the temporary is removed.
  if (error != 0) {
    unlinkat(directory, temporary.c_str(), 0);
    return error;
  }
  // The rename itself reaches the disk with the directory.
  fsync(directory);
  return 0;
}

}  // namespace poromeki
