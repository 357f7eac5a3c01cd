// The running program's own file (/proc/self/exe): where the Linux programs find what is built or
// installed beside them (each other, the translations).
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

namespace poromeki {

// What the symbolic link `link` names (a /proc/PID/exe: that process's program file, with
// " (deleted)" after it once the file is gone); empty when it cannot be read (errno says why).
inline std::string LinkTarget(const std::string& link) {
  char target[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) {
    return {};
  }
  return std::string(target, static_cast<size_t>(n));
}

// The absolute path of this program's file; empty when it cannot be read (errno says why).
inline std::string OwnProgramPath() {
  return LinkTarget("/proc/self/exe");
}

// The directory of this program's file, ending in '/'; empty when it cannot be read.
inline std::string OwnProgramDirectory() {
  std::string directory = OwnProgramPath();
  directory.erase(directory.rfind('/') + 1);
  return directory;
}

}  // namespace poromeki
