// The settings store on Windows: the platform's own profile functions on an INI file, or our INI
// document on the same file where the ANSI profile functions cannot name it.
#pragma once

#include <optional>
#include <string>

#include "settings/ini_document.h"
#include "settings/settings_store.h"

namespace poromeki {

// The ANSI profile functions: names and texts in the system's ANSI code page.
class WinProfileStore : public ProfileStore {
 public:
  // A bare file name (the saver's own, by default) is looked for in the Windows directory. The
  // name is not copied: it must last as long as the store.
  explicit WinProfileStore(const char* fileName = kSettingsFileName);

  int32_t GetInt(const char* section, const char* key, int32_t defaultValue) override;
  void GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                 size_t size) override;
  void WriteString(const char* section, const char* key, const char* value) override;
  // True once a write has failed (the file could not be written).
  bool Failed() const { return failed_; }

 private:
  const char* fileName_;
  bool failed_ = false;
};

// A file of the Windows directory, named by its code page 932 bare name and opened by its wide
// name. A save writes a new file beside it and moves it over the old one, so an interruption
// leaves one or the other; a read-only file is left alone, as the profile functions leave it.
// A file that starts with a byte-order mark (UTF-8 or UTF-16, made by hand: neither the saver
// nor a Japanese system writes one), or that cannot be read, is read as no file and left alone
// too, never damaged.
class WinSettingsFile : public ProfileFile {
 public:
  explicit WinSettingsFile(const char* fileName);
  std::optional<std::string> Read() override;
  void Replace(const IniDocument& document) override;
  // True once a replacement has not happened: the file is left alone or read-only, or the new
  // file could not be written whole (a full disk) or moved into place.
  bool Failed() const { return failed_; }

 private:
  static constexpr size_t kPathSize = 2 * 260;
  wchar_t path_[kPathSize] = {};
  bool leftAlone_ = false;  // the file last read is there but was not read
  bool failed_ = false;
};

// The store of the saver and its dialog. Where the ANSI code page is 932 it is the profile
// functions, as it has always been. Everywhere else they would read the code page 932 name as
// other characters, so the INI document, which reads and writes the same bytes as they do on a
// Japanese system, works on the same file in the same place.
class WinSettingsStore {
 public:
  explicit WinSettingsStore(const char* fileName = kSettingsFileName);
  WinSettingsStore(const WinSettingsStore&) = delete;
  WinSettingsStore& operator=(const WinSettingsStore&) = delete;

  ProfileStore& Store() { return store_; }
  // True when a save through this store did not reach the file (the profile functions, or the
  // file's replacement, failed).
  bool SaveFailed() const { return profile_.Failed() || file_.Failed(); }

 private:
  WinProfileStore profile_;
  WinSettingsFile file_;
  IniProfileStore document_;
  ProfileStore& store_;
};

}  // namespace poromeki
