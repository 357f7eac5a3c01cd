// A directory of this user's own (a cache or runtime directory of the program): made private
// when missing, and refused when it is a symbolic link or another user's.
#pragma once

#include <string>

namespace poromeki {

// Opens `path` (absolute) as a directory private to this user, making it and its missing
// parents (mode 0700) first. Its last component must be a real directory, not a symbolic link,
// owned by this user; permissions of group and others are taken away where they are set. Returns
// an O_DIRECTORY descriptor (close-on-exec), or -1 with errno set (ENOTDIR, EPERM for another
// user's directory or one others may write that cannot be made private, or that of the step
// that failed).
int OpenPrivateDirectory(const std::string& path);

}  // namespace poromeki
