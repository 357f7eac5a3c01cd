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

#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "settings/ini_document.h"
#include "settings/settings_store.h"

namespace poromeki {

// $XDG_CONFIG_HOME/poromeki/ポロメキ.ini, or ~/.config/poromeki/ポロメキ.ini when XDG_CONFIG_HOME
// is unset, empty or not an absolute path (the Linux file name is UTF-8).
std::string DefaultSettingsPath();
// The same rule on given values (either may be null).
std::string SettingsPathFor(const char* xdgConfigHome, const char* home);

// Opens a regular file for reading (O_RDONLY) without blocking on anything else, or gives -1 for
// a missing file, one that is not a regular file, or one that may not be read.
int OpenRegular(const std::string& path, int access);

// The settings file at a path. Reading never creates anything and opens nothing but a regular
// file. Replacing writes the file a chain of symbolic links leads to (a dangling one too): a
// temporary file beside it, flushed to disk and renamed over it; the directory of the path itself
// is made when missing. An existing file that is not a regular file, or cannot be read or written,
// is left alone and the save fails silently, as the platform's profile functions do. A read that
// fails part way (EIO) counts as no file for the settings but leaves the file alone at the next
// save, and both say so on stderr. A new file's
// mode is 0666 less the umask; a replaced file keeps its mode.
class SettingsFile : public ProfileFile {
 public:
  explicit SettingsFile(std::string path);
  std::optional<std::string> Read() override;
  void Replace(const IniDocument& document) override;
  // The encoding of the file last read, for people: "code page 932", "UTF-8 without a byte-order
  // mark", "UTF-8 with a byte-order mark", ...; "no file" when there was none to read.
  const char* EncodingRead() const;

 private:
  // The text after a byte-order mark, in code page 932; keeps each line's own bytes.
  std::string Decode(std::string_view text, const char* encoding);
  // The document's bytes in the encoding of the file last read.
  std::string Encode(const IniDocument& document) const;

  std::string path_;
  // The encoding of the file last read: code page 932 (null), or UTF-8 or the one its byte-order
  // mark names, and then the text of each of its lines in that encoding.
  const char* encoding_ = nullptr;
  bool byteOrderMark_ = false;
  bool found_ = false;
  int readError_ = 0;  // the errno of the last read that failed: the file is not replaced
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
  FileProfileStore(const FileProfileStore&) = delete;
  FileProfileStore& operator=(const FileProfileStore&) = delete;
};

}  // namespace poromeki
