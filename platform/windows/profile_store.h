// The settings store on Windows: our INI document on the settings file, which it replaces whole
// (a complete copy beside it moved over it) with the bytes the platform's profile functions
// write; and those profile functions themselves, the reference the document is tested against.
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

// Why a save did not reach the settings file.
enum class SaveProblem {
  None,
  ReadOnly,       // the file (or its place) is read-only
  ByteOrderMark,  // the file starts with a byte-order mark: read, but never written
  Unreadable,     // the file is there but could not be read (or is beyond 16 MB)
  NotWritten,     // the new file could not be written whole (a full disk) or moved into place
};

// A file of the Windows directory, named by its code page 932 bare name and opened by its wide
// name. A save writes a complete new file beside it and moves it over the old one, so the file is
// replaced whole or left as it was, on every code page; a read-only file is left alone, as the
// profile functions leave it. A file that starts with a byte-order mark (UTF-8 or UTF-16, made by
// hand: neither the saver nor a Japanese system writes one) is read as its text in code page 932,
// as the profile functions of a Japanese system read it, and left alone; a file that cannot be
// read is read as no file and left alone too, never damaged.
class WinSettingsFile : public ProfileFile {
 public:
  explicit WinSettingsFile(const char* fileName);
  std::optional<std::string> Read() override;
  void Replace(const IniDocument& document) override;
  // True once a replacement has not happened, and why.
  bool Failed() const { return problem_ != SaveProblem::None; }
  SaveProblem Problem() const { return problem_; }
  // The file's full name.
  const wchar_t* Path() const { return path_; }

 private:
  static constexpr size_t kPathSize = 2 * 260;
  wchar_t path_[kPathSize] = {};
  SaveProblem leftAlone_ = SaveProblem::None;  // why the file last read is never written
  SaveProblem problem_ = SaveProblem::None;
};

// The store of the saver and its dialog, on every code page: the INI document, which reads and
// writes the same bytes as the profile functions of a Japanese system, on the settings file of
// the Windows directory. (The profile functions themselves are not used: elsewhere they would read
// the code page 932 name as other characters, and where the code page is 932 Wine's rewrite the
// file in place, leaving it empty or cut on a full disk, and report success.)
class WinSettingsStore {
 public:
  explicit WinSettingsStore(const char* fileName = kSettingsFileName);
  WinSettingsStore(const WinSettingsStore&) = delete;
  WinSettingsStore& operator=(const WinSettingsStore&) = delete;

  ProfileStore& Store() { return document_; }
  // True when a save through this store did not reach the file; the file and why.
  bool SaveFailed() const { return file_.Failed(); }
  SaveProblem Problem() const { return file_.Problem(); }
  const wchar_t* Path() const { return file_.Path(); }

 private:
  WinSettingsFile file_;
  IniProfileStore document_;
};

}  // namespace poromeki
