// The running program's own file (/proc/self/exe): where the Linux programs find what is built or
// installed beside them (each other, the translations).
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

namespace poromeki {

// The absolute path of this program's file; empty when it cannot be read (errno says why).
inline std::string OwnProgramPath() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    return {};
  }
  return std::string(self, static_cast<size_t>(n));
}

// The directory of this program's file, ending in '/'; empty when it cannot be read.
inline std::string OwnProgramDirectory() {
  std::string directory = OwnProgramPath();
  directory.erase(directory.rfind('/') + 1);
  return directory;
}

}  // namespace poromeki
