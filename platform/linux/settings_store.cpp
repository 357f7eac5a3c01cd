// The settings file on Linux: where it lives, reading it, and replacing it safely.
#include "settings_store.h"

#include <errno.h>
#include <fcntl.h>
#include "text_encoding.h"
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace poromeki {

namespace {

struct ByteOrderMark {
  std::string_view bytes;
  const char* encoding;  // as iconv names it
};
// Read keeps a pointer from this table in encoding_, and Replace finds the mark again by comparing
// pointers, so encoding_ must be set from here and not from an equal string elsewhere.
constexpr ByteOrderMark kByteOrderMarks[] = {
    {"\xef\xbb\xbf", "UTF-8"},
    {"\xff\xfe", "UTF-16LE"},
    {"\xfe\xff", "UTF-16BE"},
};

std::string Utf8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

// write may take only part of the bytes, so the loop goes on from what is done; a call interrupted
// by a signal is simply repeated.
bool WriteAll(int fd, const std::string& bytes) {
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

void MakeDirectories(const std::string& directory) {
  // The search starts past a leading slash, so no empty name is tried. For /home/u/.config it
  // makes /home, /home/u and then the whole path, when no slash is left. Failures go unreported
  // here; they show when Replace cannot create its temporary file.
  for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
    const std::string part = directory.substr(0, slash);
    mkdir(part.c_str(), 0700);  // an existing directory is fine
    if (slash == std::string::npos) {
      break;
    }
  }
}

std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  // A file directly under the root keeps "/" as its directory, where the plain cut would leave an
  // empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string SettingsPathFor(const char* xdgConfigHome, const char* home) {
  const std::string name = Utf8(u8"poromeki/ポロメキ.ini");
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    return std::string(xdgConfigHome) + "/" + name;
  }
  // An empty HOME counts as unset. The user database is asked next, and the current directory is
  // the last resort.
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
  // Forgotten before anything can fail, so after an unsuccessful read a Replace writes plain code
  // page 932 and not the encoding of an earlier file.
  encoding_ = nullptr;
  encodedLines_.clear();
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (std::string_view(bytes).substr(0, mark.bytes.size()) == mark.bytes) {
      encoding_ = mark.encoding;
      return Decode(std::string_view(bytes).substr(mark.bytes.size()), mark.encoding);
    }
  }
  // Without a mark the bytes are code page 932 already and go back as they are, with encoding_
  // left null.
  return bytes;
}

// Adds one entry to encodedLines_ per line, in file order and without its line end, so that
// Replace can look lines up by index. A break at the very end adds no empty line: "a\r\nb\r\n"
// gives two entries.
std::string SettingsFile::Decode(std::string_view text, const char* encoding) {
  // Line by line, so that a save can give back the lines it did not change as they were. A line
  // end is CR LF, LF or CR alone, as in code page 932 text; the code units of UTF-16 are two bytes.
  const size_t unit = std::string_view(encoding).substr(0, 6) == "UTF-16" ? 2 : 1;
  const bool bigEndian = std::string_view(encoding) == "UTF-16BE";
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
    // Steps by whole code units: in UTF-16LE the letter U+010A is stored as 0A 01, and a search by
    // bytes would take its first half for a line feed.
    while (end + unit <= text.size() && codeAt(end) != '\r' && codeAt(end) != '\n') {
      end += unit;
    }
    if (end + unit > text.size()) {
      end = text.size();  // also an odd byte at the end of UTF-16 text
    }
    size_t next = end;
    if (next < text.size()) {
      // CR and LF are taken together only when both fit in what is left; otherwise a single unit
      // ends the line.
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

// Relies on the state of the last Read, so the document should come from that same reading.
// Failures are not reported: the function returns with the old file still in place.
void SettingsFile::Replace(const IniDocument& document) {
  // Through a symbolic link, the file it points to is replaced, not the link.
  std::string target = path_;
  char resolved[PATH_MAX];
  struct stat info {};
  if (lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
      realpath(path_.c_str(), resolved) != nullptr) {
    target = resolved;
  }
  const std::string directory = Directory(target);
  MakeDirectories(directory);

  mode_t mode = 0644;
  if (stat(target.c_str(), &info) == 0) {
    // mkostemp creates its file for the owner alone, so the old file's permissions are carried
    // over with fchmod before the rename.
    mode = info.st_mode & 07777;
  }
  // Kept beside the target because rename cannot cross file systems.
  std::string temporary = target + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  std::string content;
  for (const ByteOrderMark& mark : kByteOrderMarks) {
    if (encoding_ == mark.encoding) {
      content = mark.bytes;
      for (const IniDocument::Line& line : document.Lines()) {
        // A line whose origin is an index into encodedLines_ gets its original bytes back, even
        // where code page 932 could not hold its characters. Other lines are converted from the
        // document's text.
        content += line.origin < encodedLines_.size()
                       ? encodedLines_[line.origin]
                       : ConvertTextLossy(line.text, mark.encoding, "CP932");
        content += ConvertTextLossy(line.end, mark.encoding, "CP932");
      }
    }
  }
  if (encoding_ == nullptr) {
    content = document.Serialize();
  }
  // The data must be on disk before the rename, or a crash could leave the settings' name on an
  // incomplete file.
  const bool written = WriteAll(fd, content) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // close comes first in the condition so that the descriptor is released even when writing
  // failed; rename is reached only if all went well.
  if (close(fd) != 0 || !written || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return;
  }
  // The rename itself reaches the disk with the directory.
  const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd >= 0) {
    fsync(directoryFd);
    close(directoryFd);
  }
}

}  // namespace poromeki
