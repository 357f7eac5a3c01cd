// The settings store on Linux: our own profile functions on the settings file.
//
// The file is the same as on Windows: code page 932 text with CRLF line ends. A file in UTF-8 (with
// or without a byte-order mark) or UTF-16 (after its byte-order mark) is read as code page 932 and
// written back in its own encoding, with the lines a save did not touch kept byte for byte. A file
// without a byte-order mark is UTF-8 when it holds non-ASCII bytes and all of them form valid UTF-8
// (code page 932's Japanese text almost never does: its lead bytes 0x81..0x9F stand alone in
// UTF-8); any other file, a pure-ASCII one too, is code page 932, and so is a new file. A save
// replaces the whole file at once, so an interruption leaves either the old file or the new one.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "settings/clock_settings.h"
#include "settings/ini_document.h"
#include "settings/settings_store.h"

namespace poromeki {

// The monitors choice on Linux where the file has none: a clock on each monitor.
inline constexpr MonitorChoice kLinuxMonitorsDefault = MonitorsEach;

// $XDG_CONFIG_HOME/poromeki/ポロメキ.ini, or ~/.config/poromeki/ポロメキ.ini when XDG_CONFIG_HOME
// is unset, empty or not an absolute path (the Linux file name is UTF-8).
std::string DefaultSettingsPath();
// The same rule on given values (either may be null).
std::string SettingsPathFor(const char* xdgConfigHome, const char* home);

// Opens a regular file for reading (O_RDONLY) without blocking on anything else, or gives -1 for
// a missing file, one that is not a regular file, or one that may not be read.
int OpenRegular(const std::string& path, int access);

// A settings file larger than this is not read (it counts as one that cannot be read): far above
// any file a person makes or the Windows dialog writes, and above the largest the Windows profile
// functions are compared with (a 10 MB line), so that no file that is read there is refused here.
inline constexpr size_t kLargestSettingsFile = size_t{16} << 20;

// The settings file at a path. Reading never creates anything, opens nothing but a regular file
// and reads no more than kLargestSettingsFile bytes. Replacing writes a temporary file beside the
// file, flushed to disk and renamed over it, in the file's own directory opened once; the
// directory of the path itself is made when missing. Links are followed by the kernel only, and
// only links of this user's or of the directory's owner: through them the file they lead to is
// written (a dangling link's too). An existing file that is not a regular file, or cannot be read
// or written, is left alone and the save fails (SaveError() says why, as does stderr). A read that
// fails part way (EIO), or of a file too large, counts as no file for the settings but leaves the
// file alone at the next save, and both say so on stderr. A new file's mode is 0666 less the
// umask; a replaced file keeps its mode.
class SettingsFile : public ProfileFile {
 public:
  explicit SettingsFile(std::string path);
  std::optional<std::string> Read() override;
  void Replace(const IniDocument& document) override;
  // The errno of the last replacement (0 when it reached the file, or none was made).
  int SaveError() const { return saveError_; }
  // The encoding of the file last read, for people: "code page 932", "UTF-8 without a byte-order
  // mark", "UTF-8 with a byte-order mark", ...; "no file" when there was none to read.
  const char* EncodingRead() const;

 private:
  // The text after a byte-order mark, in code page 932; keeps each line's own bytes.
  std::string Decode(std::string_view text, const char* encoding);
  // The document's bytes in the encoding of the file last read.
  std::string Encode(const IniDocument& document) const;
  // Replaces the file by these bytes: 0 or an errno.
  int Write(const std::string& bytes) const;
  static int WriteOver(int directory, const std::string& name, const struct stat& info,
                       const std::string& bytes);
  static int WriteThroughLink(int directory, const std::string& name, const struct stat& link,
                              const std::string& bytes);

  std::string path_;
  // The encoding of the file last read: code page 932 (null), or UTF-8 or the one its byte-order
  // mark names, and then the text of each of its lines in that encoding.
  const char* encoding_ = nullptr;
  bool byteOrderMark_ = false;
  bool found_ = false;
  int readError_ = 0;  // the errno of the last read that failed: the file is not replaced
  int saveError_ = 0;
  bool readErrorSaid_ = false;
  std::vector<std::string> encodedLines_;
};

// Whether bytes without a byte-order mark are a UTF-8 file: some are not ASCII, and all are valid
// UTF-8.
bool IsUtf8Text(std::string_view bytes);

// The settings file of a FileProfileStore, made before the store that uses it.
struct SettingsFileMember {
  SettingsFile settingsFile;
};

// ProfileStore on the settings file at a path.
class FileProfileStore : private SettingsFileMember, public IniProfileStore {
 public:
  explicit FileProfileStore(std::string path = DefaultSettingsPath())
      : SettingsFileMember{SettingsFile(std::move(path))}, IniProfileStore(settingsFile) {}
  const SettingsFile& file() const { return settingsFile; }
  // True when the last save did not reach the file (the file is as it was).
  bool SaveFailed() const { return settingsFile.SaveError() != 0; }
  FileProfileStore(const FileProfileStore&) = delete;
  FileProfileStore& operator=(const FileProfileStore&) = delete;
};

}  // namespace poromeki
