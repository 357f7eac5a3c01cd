// OpenPrivateDirectory: mkdir of each missing part, then an O_NOFOLLOW open and an ownership and
// mode check on the directory itself.
#include "private_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace poromeki {

int OpenPrivateDirectory(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    errno = EINVAL;
    return -1;
  }
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/') {
      const std::string part = path.substr(0, at);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    }
  }
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return -1;  // ELOOP or ENOTDIR for a link in the last place
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0)
    error = errno;
  else if (!S_ISDIR(info.st_mode))
    error = ENOTDIR;
  else if (info.st_uid != geteuid())
    error = EPERM;
  else if ((info.st_mode & 077) != 0 && fchmod(fd, info.st_mode & 07700) != 0 &&
           (info.st_mode & 022) != 0)
    error = EPERM;  // others may write in it and it cannot be helped (a read-only mount)
  if (error != 0) {
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace poromeki
