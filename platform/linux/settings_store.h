// The settings store on Linux: our own profile functions on the settings file.
//
// The file is the same as on Windows: code page 932 text with CRLF line ends (or UTF-8 or UTF-16
// after a byte-order mark, read as code page 932 and written back in the file's own encoding, with
// the lines a save did not touch kept byte for byte). A save replaces the whole file at once, so an
// interruption leaves either the old file or the new one.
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

// The settings file at a path. Reading never creates anything; replacing creates the directory,
// writes a temporary file beside the target, flushes it to disk and renames it over the target.
class SettingsFile : public ProfileFile {
 public:
  explicit SettingsFile(std::string path);
  std::optional<std::string> Read() override;
  void Replace(const IniDocument& document) override;

 private:
  // The text after a byte-order mark, in code page 932; keeps each line's own bytes.
  std::string Decode(std::string_view text, const char* encoding);

  std::string path_;
  // The encoding of the file last read: code page 932 (null), or the one its byte-order mark
  // names, and then the text of each of its lines in that encoding.
  const char* encoding_ = nullptr;
  std::vector<std::string> encodedLines_;
};

// The settings file of a FileProfileStore, made before the store that uses it.
struct SettingsFileMember {
  SettingsFile settingsFile;
};

// ProfileStore on the settings file at a path.
class FileProfileStore : private SettingsFileMember, public IniProfileStore {
 public:
  explicit FileProfileStore(std::string path = DefaultSettingsPath())
      : SettingsFileMember{SettingsFile(std::move(path))}, IniProfileStore(settingsFile) {}
  FileProfileStore(const FileProfileStore&) = delete;
  FileProfileStore& operator=(const FileProfileStore&) = delete;
};

}  // namespace poromeki
