// The settings file on Linux: where it lives, reading it, and replacing it safely.
#include "settings_store.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string_view>
#include <optional>
#include <string>
#include <utility>

#include "file_replace.h"
#include "program_log.h"
#include "runtime_file.h"
#include "text_encoding.h"
#include "translation.h"

namespace poromeki {

namespace {

struct ByteOrderMark {
  std::string_view bytes;
  const char* encoding;   // as iconv names it
  const char* described;  // as --verbose names it
};
constexpr ByteOrderMark kByteOrderMarks[] = {
    {"\xef\xbb\xbf", "UTF-8", "UTF-8 with a byte-order mark"},
    {"\xff\xfe", "UTF-16LE", "UTF-16LE with a byte-order mark"},
    {"\xfe\xff", "UTF-16BE", "UTF-16BE with a byte-order mark"},
};

std::string Utf8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode bits that grant reading or writing to someone.
bool ModeGrants(mode_t mode, int access) {
  return (mode & (access == O_RDONLY ? (S_IRUSR | S_IRGRP | S_IROTH)
                                     : (S_IWUSR | S_IWGRP | S_IWOTH))) != 0;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when the regular file (described by info) at `name` in the directory may be read and
// written: its mode grants both to someone and this process is let in. The open follows no link
// and neither blocks nor changes the file, which must still be the one described.
bool CanReadAndWrite(int directory, const std::string& name, const struct stat& info) {
  if (!ModeGrants(info.st_mode, O_RDONLY) || !ModeGrants(info.st_mode, O_WRONLY)) {
    return false;
  }
  const int fd =
      openat(directory, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat now {};
  const bool same = fstat(fd, &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino;
  close(fd);
  return same;
}

// The kernel's name of an open file (through /proc), or empty.
std::string PathOfOpenFile(int fd) {
  char link[32];
  char path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path || path[0] != '/') {
    return "";
  }
  return std::string(path, static_cast<size_t>(n));
}

}  // namespace

// Opens a regular file (through links) for reading, or gives -1: anything else (a FIFO, a
// device, a directory) is never opened in a way that could block or have an effect, and a file
// whose mode grants no one reading counts as unreadable for every user.
int OpenRegular(const std::string& path, int access) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      !ModeGrants(info.st_mode, access)) {
    return -1;
  }
  const int fd = open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  // The path may have changed between the two looks: the open file itself decides.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !ModeGrants(info.st_mode, access)) {
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string SettingsPathFor(const char* xdgConfigHome, const char* home) {
  const std::string name = Utf8(u8"poromeki/ポロメキ.ini");
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    return std::string(xdgConfigHome) + "/" + name;
  }
  std::string base = home != nullptr && home[0] != '\0' ? home : "";
  if (base.empty()) {
    const passwd* user = getpwuid(getuid());
    base = user != nullptr && user->pw_dir != nullptr ? user->pw_dir : ".";
  }
  return base + "/.config/" + name;
}

std::string DefaultSettingsPath() {
  return SettingsPathFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string> SettingsFile::Read() {
  encoding_ = nullptr;
  byteOrderMark_ = false;
  found_ = false;
  encodedLines_.clear();
  readError_ = 0;
  const int fd = OpenRegular(path_, O_RDONLY);
  if (fd < 0) {
    return std::nullopt;
  }
  found_ = true;
  std::string bytes;
  // A settings file is small: a bigger one is not read at all (nor saved over).
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    readError_ = errno;
  } else if (static_cast<uintmax_t>(info.st_size) > kLargestSettingsFile) {
    readError_ = EFBIG;
  } else {
    readError_ = ReadWhole(fd, &bytes);
    if (readError_ == 0 && bytes.size() > kLargestSettingsFile) {
      readError_ = EFBIG;  // it grew while it was read
    }
  }
  close(fd);
  if (readError_ != 0) {
    // Taken as the file's end, the lines after the failed read would be lost at the next save.
    if (!readErrorSaid_) {
      readErrorSaid_ = true;
      Say(stderr, Tr("cannot read %s: %s; it is left as it is"), path_.c_str(),
          std::strerror(readError_));
    }
    return std::nullopt;
  }
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (std::string_view(bytes).substr(0, mark.bytes.size()) == mark.bytes) {
      encoding_ = mark.encoding;
      byteOrderMark_ = true;
      return Decode(std::string_view(bytes).substr(mark.bytes.size()), mark.encoding);
    }
  }
  if (IsUtf8Text(bytes)) {
    encoding_ = "UTF-8";
    return Decode(bytes, encoding_);
  }
  return bytes;
}

bool IsUtf8Text(std::string_view bytes) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return !ascii && ConvertText(bytes, "UTF-16LE", "UTF-8").has_value();
}

const char* SettingsFile::EncodingRead() const {
  if (!found_) {
    return "no file";
  }
  if (encoding_ == nullptr) {
    return "code page 932";
  }
  if (!byteOrderMark_) {
    return "UTF-8 without a byte-order mark";
  }
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (encoding_ == mark.encoding) {
      return mark.described;
    }
  }
  return encoding_;
}

std::string SettingsFile::Decode(std::string_view text, const char* encoding) {
  // Line by line, so that a save can give back the lines it did not change as they were. A line
  // end is CR LF, LF or CR alone, as in code page 932 text; the code units of UTF-16 are two bytes.
  const size_t unit = std::string_view(encoding).substr(0, 6) == "UTF-16" ? 2 : 1;
  const bool bigEndian = std::string_view(encoding) == "UTF-16BE";
  // A stray byte after the last whole code unit belongs to no character and to no line: keeping
  // it inside the last line would put every line written after it one byte off.
  text = text.substr(0, text.size() - text.size() % unit);
  auto codeAt = [&](size_t i) -> unsigned {
    if (unit == 1) {
      return static_cast<unsigned char>(text[i]);
    }
    const unsigned first = static_cast<unsigned char>(text[i]);
    const unsigned second = static_cast<unsigned char>(text[i + 1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  std::string decoded;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && codeAt(end) != '\r' && codeAt(end) != '\n') {
      end += unit;
    }
    size_t next = end;
    if (next < text.size()) {
      next += next + 2 * unit <= text.size() && codeAt(next) == '\r' && codeAt(next + unit) == '\n'
                  ? 2 * unit
                  : unit;
    }
    encodedLines_.emplace_back(text.substr(pos, end - pos));
    decoded += ConvertTextLossy(encodedLines_.back(), "CP932", encoding);
    decoded += ConvertTextLossy(text.substr(end, next - end), "CP932", encoding);
    pos = next;
  }
  return decoded;
}

std::string SettingsFile::Encode(const IniDocument& document) const {
  if (encoding_ == nullptr) {
    return document.Serialize();
  }
  std::string content;
  if (byteOrderMark_) {
    for (const ByteOrderMark& mark : kByteOrderMarks) {
      if (encoding_ == mark.encoding) {
        content = mark.bytes;
      }
    }
  }
  for (const IniDocument::Line& line : document.Lines()) {
    content += line.origin < encodedLines_.size() ? encodedLines_[line.origin]
                                                  : ConvertTextLossy(line.text, encoding_, "CP932");
    content += ConvertTextLossy(line.end, encoding_, "CP932");
  }
  return content;
}

void SettingsFile::Replace(const IniDocument& document) {
  if (readError_ != 0) {
    saveError_ = readError_;
    Say(stderr, Tr("%s was not saved: it could not be read"), path_.c_str());
    return;
  }
  saveError_ = Write(Encode(document));
  if (saveError_ != 0) {
    Say(stderr, Tr("%s was not saved: %s"), path_.c_str(), std::strerror(saveError_));
  }
}

int SettingsFile::Write(const std::string& bytes) const {
  const std::string name = BaseName(path_);
  if (name.empty()) {
    return EISDIR;
  }
  // The kernel resolves the directories on the way (with its rules for links); a missing one is
  // made.
  const std::string directoryPath = Directory(path_);
  int directory = open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 && errno == ENOENT) {
    MakeDirectories(directoryPath, 0700);  // a failure fails the open below
    directory = open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (directory < 0) {
    return errno;
  }
  struct stat info {};
  int error = 0;
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno == ENOENT ? ReplaceFileContentsAt(directory, name, bytes, nullptr) : errno;
  } else if (S_ISLNK(info.st_mode)) {
    error = WriteThroughLink(directory, name, info, bytes);
  } else {
    error = WriteOver(directory, name, info, bytes);
  }
  close(directory);
  return error;
}

// An existing file is replaced only when it is a regular file that could be read (so that its
// other lines are in the document) and may be written. Like a read-only file on Windows, a file
// whose mode lets no one write is left alone even by the superuser. The replacement keeps the old
// file's mode and, as far as the process may, its owner and group.
int SettingsFile::WriteOver(int directory, const std::string& name, const struct stat& info,
                            const std::string& bytes) {
  if (!S_ISREG(info.st_mode)) {
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  if (!CanReadAndWrite(directory, name, info)) {
    return EACCES;
  }
  return ReplaceFileContentsAt(directory, name, bytes, &info);
}

// Through a symbolic link (a chain of them, a dangling one too) the file they lead to is
// replaced, and the links stay as they are. The kernel follows them (with its rules, such as
// protected_symlinks), and only a link of this user's or of its directory's owner is followed at
// all: a link another user planted in a shared directory leads nowhere. A dangling link's file is
// made by the kernel where the link leads, with no directory made on the way.
int SettingsFile::WriteThroughLink(int directory, const std::string& name, const struct stat& link,
                                   const std::string& bytes) {
  struct stat directoryInfo {};
  if (fstat(directory, &directoryInfo) != 0) {
    return errno;
  }
  if (link.st_uid != geteuid() && link.st_uid != directoryInfo.st_uid) {
    return EPERM;
  }
  int fd = openat(directory, name.c_str(), O_PATH | O_CLOEXEC);
  bool made = false;
  if (fd < 0 && errno == ENOENT) {
    fd = openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                0666);
    made = fd >= 0;
  }
  if (fd < 0) {
    return errno;
  }
  // The file is replaced in its own directory, and must be the one opened there (WriteOver).
  struct stat opened {};
  const std::string target = fstat(fd, &opened) == 0 ? PathOfOpenFile(fd) : "";
  close(fd);
  const int targetDirectory =
      target.empty() ? -1 : open(Directory(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (targetDirectory < 0) {
    return ENOENT;
  }
  const std::string targetName = BaseName(target);
  const int error = WriteOver(targetDirectory, targetName, opened, bytes);
  if (error != 0 && made) {
    unlinkat(targetDirectory, targetName.c_str(), 0);  // the empty file made above
  }
  close(targetDirectory);
  return error;
}

}  // namespace poromeki
