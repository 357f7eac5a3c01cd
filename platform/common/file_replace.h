// Replacing a file's contents in one step, as the Linux programs do for the files they edit (the
// settings file, ~/.xscreensaver): nobody ever sees half a file, and a failure leaves the old one.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace poromeki {

// Writes `bytes` to a new file beside `target` (in the same directory, under a hidden temporary
// name), gives it the old file's mode, and as far as this process may its owner and group, when
// `old` describes the file it replaces (a new file gets the mode the umask leaves of 0666),
// flushes it, renames it over `target` and flushes the directory. Returns 0, or the errno of the
// step that failed, having removed the temporary file.
int ReplaceFileContents(const std::string& target, std::string_view bytes, const struct stat* old);
// The same in an open directory: `name` (no slash) is replaced there, so no link on the way to
// the directory is looked at again between the checks and the rename.
int ReplaceFileContentsAt(int directory, const std::string& name, std::string_view bytes,
                          const struct stat* old);

}  // namespace poromeki
