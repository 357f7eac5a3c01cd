// The files the Linux programs keep for themselves beside the user's session and cache: the
// private directories they live in ($XDG_RUNTIME_DIR/poromeki, the music's cache directory),
// opening a lock or pid file there without following a link, making a directory with its
// parents, and reading a whole file with its errors told.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace poromeki {

// Makes `dir` and its missing parents with `mode` (an existing directory is fine). Returns 0, or
// the errno of the part that could not be made (ENOTDIR when a part is not a directory).
int MakeDirectories(const std::string& dir, mode_t mode);

// Reads the rest of an open file. Returns 0, or the errno of the read that failed (the bytes
// read before it are in `bytes`).
int ReadWhole(int fd, std::string* bytes);
// Reads or writes `n` bytes at `at` of an open file, however many calls it takes. False on an
// error (errno set) or, for a read, an end of the file before them.
bool ReadAt(int fd, void* to, size_t n, off_t at);
bool WriteAt(int fd, const void* from, size_t n, off_t at);
// Reads a whole regular file (through links) without blocking on anything else: the bytes, or
// null with `error` (EINVAL for a FIFO, a device or a directory; EFBIG for a file of more than
// `largest` bytes, which is not read).
std::optional<std::string> ReadWholeFile(const std::string& path, int* error,
                                         size_t largest = SIZE_MAX);

// $XDG_RUNTIME_DIR/poromeki; empty when XDG_RUNTIME_DIR is unset or not an absolute path.
std::string RuntimeDirFor(const char* xdgRuntimeDir);
std::string RuntimeDir();

// Opens a private directory (O_DIRECTORY), making it (mode 0700, not its parents) when `create`: it
// must be a directory, not a link to one, that this user owns and that grants others nothing (no
// group or other mode bits). -1 with `error` otherwise, in the user's language; with `create` false
// a missing directory gives -1, errno ENOENT and an empty `error`.
int OpenPrivateDirectory(const std::string& dir, bool create, std::string* error);

// OpenPrivateDirectory of an absolute `dir` (a cache directory), its missing parents made first
// (mode 0700). -1 with `error` for a relative path or a part that cannot be made.
int OpenPrivateDirectoryWithParents(const std::string& dir, std::string* error);

// Opens the file at `path` in its private directory (OpenPrivateDirectory, made when O_CREAT is
// in `flags`) without following a link at its name, with O_CLOEXEC and mode 0600 when made: it
// must be a regular file of this user's with no other name (no hard link). -1 with `error`
// otherwise; without O_CREAT a missing file gives -1, errno ENOENT and an empty `error`.
int OpenPrivateFile(const std::string& path, int flags, std::string* error);

}  // namespace poromeki
