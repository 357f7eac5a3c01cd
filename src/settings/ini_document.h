// An INI file as the platform's profile functions see it, on code page 932 bytes.
//
// The file is a list of sections; the lines before the first section header form a nameless
// section of their own. Every non-blank line is kept: a header "[name]", a "key=value" line, or
// a line without '=' (a comment, for instance), which is a key without a value. Names and values
// are trimmed of spaces and tabs; names are compared without the case of ASCII letters, one
// character at a time, so the second byte of a double-byte character is never taken for an ASCII
// letter or bracket. Writing a document gives CRLF line ends, "[name]" and "key=value" lines, and
// no blank lines; a section with an empty name is written without its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_store.h"

namespace poromeki {

// True for the first byte of a code page 932 double-byte character.
constexpr bool IsCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
}
// True for a byte that can follow a first byte.
constexpr bool IsCp932TrailByte(unsigned char c) {
  return (c >= 0x40 && c <= 0x7e) || (c >= 0x80 && c <= 0xfc);
}

// Replaces every first byte that has no valid second byte (also at the end of the text), together
// with the byte after it, by "・", as the platform does when it decodes the file.
std::string RepairCp932(std::string_view text);

// Section and key names are equal when they differ at most in the case of ASCII letters.
bool ProfileNamesEqual(std::string_view a, std::string_view b);

class IniDocument {
 public:
  IniDocument();
  // Reads any bytes; nothing is rejected.
  static IniDocument Parse(std::string_view bytes);

  // The value of the first matching key of the first matching section, as trimmed; none when the
  // section or key is missing or the key's line has no '='.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
  // Sets the key's value, adding the key at the end of its section, or the section at the end of
  // the document; the value's leading blanks are dropped. Returns false when the key already held
  // exactly this value.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  std::string Serialize() const;

 private:
  struct Entry {
    std::string key;
    std::optional<std::string> value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;

  // sections_[0] is the nameless section before the first header.
  std::vector<Section> sections_;
};

// The profile functions' reading of a value: surrounding quotes removed, an empty value or a
// missing key gives the default, otherwise an optional sign and decimal digits (or "0x" and hex
// digits) wrapped to 32 bits; anything else ends the number.
int32_t ProfileIntValue(std::optional<std::string_view> value, int32_t defaultValue);

// Copies the value (surrounding quotes removed) or the default into the buffer, cut to whole
// characters within size - 1 bytes and NUL-terminated.
void ProfileStringValue(std::optional<std::string_view> value, const char* defaultValue,
                        char* buffer, size_t size);

// Where an INI profile store's bytes live: a file, or memory in tests.
class ProfileFile {
 public:
  virtual ~ProfileFile() = default;
  // The file's bytes, or none when there is no file (or it cannot be read).
  virtual std::optional<std::string> Read() = 0;
  // Replaces the file's bytes as a whole; a failure leaves the old file.
  virtual void Replace(const std::string& bytes) = 0;
};

// The three profile functions on a ProfileFile: each call reads the file afresh, and a write
// replaces the file only when the document has changed. Between BeginWrites and EndWrites the
// document is kept in memory and the file is replaced once, at the end.
class IniProfileStore : public ProfileStore {
 public:
  explicit IniProfileStore(ProfileFile& file) : file_(file) {}

  int32_t GetInt(const char* section, const char* key, int32_t defaultValue) override;
  void GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                 size_t size) override;
  void WriteString(const char* section, const char* key, const char* value) override;
  void BeginWrites() override;
  void EndWrites() override;

 private:
  // The document as it is now: the one kept back in a group of writes, or the file's.
  // Null when there is no file.
  const IniDocument* Current(bool& hadFile);

  ProfileFile& file_;
  bool grouping_ = false;
  std::optional<IniDocument> pending_;
  bool pendingChanged_ = false;
  std::optional<std::string> cachedBytes_;  // the bytes last read, and their document
  IniDocument cachedDocument_;
};

}  // namespace poromeki
