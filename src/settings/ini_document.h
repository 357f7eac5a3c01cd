// An INI file as the platform's profile functions see it, on code page 932 bytes.
//
// Reading: the file is a list of lines. A line "[name]" starts a section; the lines before the
// first one form a nameless section of their own. Every other non-blank line is a key: "key=value",
// or a line without '=' (a comment, for instance), which is a key without a value. Names and
// values are trimmed of spaces and tabs; names are compared without the case of ASCII letters, one
// character at a time, so the second byte of a double-byte character is never taken for an ASCII
// letter or bracket. The first of duplicate sections, and the first of duplicate keys, wins.
//
// Writing changes as little as it can: every line keeps its bytes except the line of the key
// written, which keeps its bytes up to and with its '=' (so the key's own spelling, case and
// spacing stay) and gets the new value after it, and keeps its line end. A key line without '='
// gets '=' and the value after its name. A missing key is added as "key=value" CRLF after the last
// key line of its section (before the blank lines that end the section), a missing section as
// "[name]" CRLF and the key at the end of the file (after a CRLF of its own when the file's last
// line has no line end). Writing the value a key already has changes nothing.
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
  // The number of a line a write has added or rewritten.
  static constexpr size_t kNewLine = static_cast<size_t>(-1);

  enum class Kind { Blank, Header, Key };
  struct Line {
    std::string text;  // the line's bytes, without its line end
    std::string end;   // "\r\n", "\n", "\r", or empty for a last line without a line end
    // The number of the line (from 0) whose text this one still has, or kNewLine.
    size_t origin = kNewLine;
    // How the profile functions read the text.
    Kind kind = Kind::Blank;
    std::string name;  // the section's (Header) or key's (Key) name
    // A Key's value, none without '='. As read, trimmed; as written, with its trailing blanks,
    // so that writing the same text without them changes the line.
    std::optional<std::string> value;
  };

  IniDocument() = default;
  // Reads any bytes; nothing is rejected. Serialize() gives the same bytes back.
  static IniDocument Parse(std::string_view bytes);

  // The value of the first matching key of the first matching section, as trimmed; none when the
  // section or key is missing or the key's line has no '='.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
  // Sets the key's value (see above); the value's leading blanks are dropped. Returns false when
  // the key already held exactly this value, and then nothing has changed.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  const std::vector<Line>& Lines() const { return lines_; }
  // The document is now what its file holds: each line's number becomes its origin.
  void Renumber();
  std::string Serialize() const;

 private:
  static Line Read(std::string text, std::string end, size_t origin);
  // The lines of the first matching section are [begin, end), the lines after its header.
  bool FindSection(std::string_view name, size_t& begin, size_t& end) const;
  // The first matching key line in [begin, end), or npos.
  size_t FindKey(size_t begin, size_t end, std::string_view key) const;

  std::vector<Line> lines_;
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
  // Replaces the file's bytes as a whole by the document's; a failure leaves the old file.
  virtual void Replace(const IniDocument& document) = 0;
};

// The three profile functions on a ProfileFile: each call reads the file afresh, and a write
// replaces the file only when the document has changed. While the file holds what the store last
// wrote, the store goes on with its own document (and the values as written). Between BeginWrites
// and EndWrites the document is kept in memory and the file is replaced once, at the end.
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
  // Replaces the file and remembers what it now holds.
  void Replace(const IniDocument& document);

  ProfileFile& file_;
  bool grouping_ = false;
  std::optional<IniDocument> pending_;
  bool pendingChanged_ = false;
  std::optional<std::string> cachedBytes_;  // the bytes last read, and their document
  IniDocument cachedDocument_;
};

}  // namespace poromeki
