// The INI document model and the profile functions' reading of values (see ini_document.h).
#include "settings/ini_document.h"

#include <algorithm>
#include <cstring>

namespace poromeki {

namespace {

// "・", the platform's stand-in for a byte sequence that is no code page 932 text.
constexpr char kStandIn[] = "\x81\x45";

// CR and LF are left out because Parse has already taken them as line ends.
constexpr bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The blanks skipped before a number, a wider set than those trimmed from values.
constexpr bool IsNumberSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f);
}

constexpr unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The result is a view into the caller's bytes, so whoever keeps it must copy it or keep those
// bytes alive.
std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(text[begin]))) {
    ++begin;
  }
  // Second bytes are never blanks, so trimming from the end cannot split a character.
  while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1]))) {
    --end;
  }
  return text.substr(begin, end - begin);
}

std::string_view TrimEnd(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(static_cast<unsigned char>(text[end - 1]))) {
    --end;
  }
  return text.substr(0, end);
}

// Takes off one matching pair: "'a'" in double quotes keeps its single ones. The size test stops a
// lone quote from counting as both ends.
std::string_view StripQuotes(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// The position of the last ']' that is a character of its own, or npos.
size_t LastClosingBracket(std::string_view line) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // ']' is 0x5D, which can also be a second byte, so a double-byte character is stepped over
    // whole. Taking the last match means that "[a]b]" names the section "a]b".
    if (IsCp932LeadByte(c) && i + 1 < line.size()) {
      ++i;
    } else if (c == ']') {
      found = i;
    }
  }
  return found;
}

// The longest prefix of text that fits in `room` bytes without splitting a character.
size_t WholeCharacters(std::string_view text, size_t room) {
  // With room for 3 bytes and two double-byte characters the answer is 2, as the second character
  // would need a fourth byte. A first byte at the very end counts as one byte wide.
  size_t length = 0;
  while (length < text.size()) {
    const size_t width =
        IsCp932LeadByte(static_cast<unsigned char>(text[length])) && length + 1 < text.size() ? 2
                                                                                              : 1;
    if (length + width > room) {
      break;
    }
    length += width;
  }
  return length;
}

}  // namespace

std::string RepairCp932(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!IsCp932LeadByte(c)) {
      out += static_cast<char>(c);
    } else if (i + 1 < text.size() && IsCp932TrailByte(static_cast<unsigned char>(text[i + 1]))) {
      out += static_cast<char>(c);
      out += text[++i];
    } else {
      out += kStandIn;
      // At the end of the text this moves i one past the size, which still ends the loop.
      ++i;  // the byte after a lone first byte goes with it
    }
  }
  return out;
}

// Folding stays off second bytes because they can fall in the range of ASCII letters, and two
// different characters would then compare equal.
bool ProfileNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (IsCp932LeadByte(x) && i + 1 < a.size()) {
      // A double-byte character matches only itself, byte for byte.
      if (x != y || a[i + 1] != b[i + 1]) {
        return false;
      }
      ++i;
    } else if (FoldAscii(x) != FoldAscii(y)) {
      return false;
    }
  }
  return true;
}

IniDocument::Line IniDocument::Read(std::string text, std::string end, size_t origin) {
  Line out;
  out.text = std::move(text);
  out.end = std::move(end);
  out.origin = origin;
  // Names and values come from a repaired copy while text and end keep the original bytes, so
  // Serialize returns untouched lines exactly as they were read.
  const std::string repaired = RepairCp932(out.text);
  std::string_view line(repaired);
  // A NUL ends the line's text; the rest of the line is dropped.
  line = line.substr(0, std::min(line.size(), line.find('\0')));
  line = Trim(line);
  if (line.empty()) {
    return out;
  }
  // A line that opens with '[' but has no closing bracket falls through and is read as a key, so
  // "[abc" becomes a key of that name.
  const size_t close = line.front() == '[' ? LastClosingBracket(line) : std::string_view::npos;
  if (close != std::string_view::npos) {
    out.kind = Kind::Header;
    // close is at least 1 here because position 0 holds '[', so the subtraction cannot wrap; "[]"
    // gives an empty name.
    out.name = Trim(line.substr(1, close - 1));
    return out;
  }
  out.kind = Kind::Key;
  const size_t equals = line.find('=');  // '=' is never a second byte
  // Without '=' the value stays unset, which Find reports as missing; "key=" instead has an empty
  // value that Find returns.
  if (equals == std::string_view::npos) {
    out.name = line;
  } else {
    out.name = Trim(line.substr(0, equals));
    out.value = std::string(Trim(line.substr(equals + 1)));
  }
  return out;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument document;
  size_t pos = 0;
  while (pos < bytes.size()) {
    // A line end is CR LF, LF or CR alone. The byte after a first byte never ends a line: it is
    // the second byte, or it goes with a first byte that has none into a "・".
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') {
      end +=
          IsCp932LeadByte(static_cast<unsigned char>(bytes[end])) && end + 1 < bytes.size() ? 2 : 1;
    }
    end = std::min(end, bytes.size());
    // A last line without a line end gets an empty end, which Set checks before it puts anything
    // after that line. Each round takes at least one byte of text or line end, so the loop
    // finishes.
    size_t next = end;
    if (next < bytes.size()) {
      next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
    }
    document.lines_.push_back(Read(std::string(bytes.substr(pos, end - pos)),
                                   std::string(bytes.substr(end, next - end)),
                                   document.lines_.size()));
    pos = next;
  }
  return document;
}

// Gives the half-open range of lines after the header, up to the next header or the end of the
// document. The first section of that name wins, and an empty name means the lines before the
// first header.
bool IniDocument::FindSection(std::string_view name, size_t& begin, size_t& end) const {
  bool found = name.empty();  // the nameless section comes before every "[]"
  begin = 0;
  for (size_t i = 0; !found && i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Header && ProfileNamesEqual(lines_[i].name, name)) {
      found = true;
      begin = i + 1;
    }
  }
  if (!found) {
    return false;
  }
  end = begin;
  while (end < lines_.size() && lines_[end].kind != Kind::Header) {
    ++end;
  }
  return true;
}

// The first key of that name in the range wins, so later duplicates are neither read nor changed.
size_t IniDocument::FindKey(size_t begin, size_t end, std::string_view key) const {
  for (size_t i = begin; i < end; ++i) {
    if (lines_[i].kind == Kind::Key && ProfileNamesEqual(lines_[i].name, key)) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::optional<std::string_view> IniDocument::Find(std::string_view section,
                                                  std::string_view key) const {
  size_t begin = 0;
  size_t end = 0;
  if (!FindSection(section, begin, end)) {
    return std::nullopt;
  }
  const size_t found = FindKey(begin, end, key);
  if (found == std::string_view::npos || !lines_[found].value) {
    return std::nullopt;
  }
  // Set stores values with their trailing blanks, so they are trimmed on the way out. The view
  // points into this document and lasts no longer than the line's value.
  return TrimEnd(*lines_[found].value);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  // A written value loses its leading blanks but keeps its trailing ones.
  while (!value.empty() && IsBlank(static_cast<unsigned char>(value.front()))) {
    value.remove_prefix(1);
  }
  size_t begin = 0;
  size_t end = 0;
  if (!FindSection(section, begin, end)) {
    // Without this the new header would be joined to the text of the last line.
    if (!lines_.empty() && lines_.back().end.empty()) {
      lines_.back().end = "\r\n";
    }
    lines_.push_back(Read("[" + std::string(section) + "]", "\r\n", kNewLine));
    lines_.push_back(Read(std::string(key) + "=" + std::string(value), "\r\n", kNewLine));
    // Read has trimmed and repaired the value, so the bytes given are put back; a later Set with
    // the same bytes then counts as no change.
    lines_.back().value = std::string(value);
    return true;
  }
  const size_t found = FindKey(begin, end, key);
  if (found != std::string_view::npos) {
    Line& line = lines_[found];
    // An exact comparison, trailing blanks included. Returning false lets the store skip rewriting
    // the file.
    if (line.value && *line.value == value) {
      return false;
    }
    // The bytes up to the '=' stay; without one, the name stays without the blanks after it. The
    // text is walked a character at a time, as it is read.
    const std::string_view text(line.text);
    // For "Key  =1" keep moves to 3 and then to 5 at the '=', so the value 2 gives "Key  =2". For
    // "Key  " alone it stays at 3 and the result is "Key=2".
    size_t keep = 0;
    for (size_t i = 0; i < text.size() && text[i] != '\0';) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '=') {
        keep = i;
        break;
      }
      i += IsCp932LeadByte(c) && i + 1 < text.size() ? 2 : 1;
      if (!IsBlank(c)) {
        keep = i;
      }
    }
    std::string rewritten(text.substr(0, keep));
    rewritten += '=';
    rewritten += value;
    // Passing on the old line end keeps an LF-only line LF-only. The kept prefix was copied first
    // because text is a view into the line replaced here.
    line = Read(std::move(rewritten), std::move(line.end), kNewLine);
    line.value = std::string(value);
    return true;
  }
  // After the section's last key line, or straight after its header.
  size_t at = begin;
  // Looking for the last key leaves blank lines before the next header below the new key, not
  // above it.
  for (size_t i = begin; i < end; ++i) {
    if (lines_[i].kind == Kind::Key) {
      at = i + 1;
    }
  }
  // at is 0 when the nameless section has no keys, and then no line comes before the new one.
  if (at > 0 && lines_[at - 1].end.empty()) {
    lines_[at - 1].end = "\r\n";
  }
  auto added = lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                             Read(std::string(key) + "=" + std::string(value), "\r\n", kNewLine));
  // Goes through the iterator that insert returned, as the insertion may have moved the whole
  // vector.
  added->value = std::string(value);
  return true;
}

// Gives added and rewritten lines, which carry kNewLine, their index as origin, the same numbering
// Parse uses.
void IniDocument::Renumber() {
  for (size_t i = 0; i < lines_.size(); ++i) {
    lines_[i].origin = i;
  }
}

std::string IniDocument::Serialize() const {
  size_t size = 0;
  for (const Line& line : lines_) {
    size += line.text.size() + line.end.size();
  }
  std::string out;
  out.reserve(size);
  for (const Line& line : lines_) {
    out += line.text;
    out += line.end;
  }
  return out;
}

// The default stands in for a missing or empty value, not for one without digits: "abc" gives 0.
int32_t ProfileIntValue(std::optional<std::string_view> value, int32_t defaultValue) {
  if (!value) {
    return defaultValue;
  }
  std::string_view text = StripQuotes(*value);
  if (text.empty()) {
    return defaultValue;
  }
  size_t i = 0;
  while (i < text.size() && IsNumberSpace(static_cast<unsigned char>(text[i]))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned arithmetic: numbers beyond 32 bits wrap around.
  uint32_t number = 0;
  // The prefix needs a lower-case x: "0x1F" gives 31, while "0X1F" goes to the decimal loop and
  // stops after the 0.
  if (i + 1 < text.size() && text[i] == '0' && text[i + 1] == 'x') {
    for (i += 2; i < text.size(); ++i) {
      const char c = text[i];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        break;
      }
      number = number * 16u + digit;
    }
  } else {
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      number = number * 10u + static_cast<uint32_t>(text[i] - '0');
    }
  }
  if (negative) {
    // Negated while unsigned, because the magnitude of INT32_MIN has no signed 32-bit form.
    // "-0x10" becomes 16 and then -16, and "4294967297" has wrapped to 1 by this point.
    number = 0u - number;
  }
  return static_cast<int32_t>(number);
}

void ProfileStringValue(std::optional<std::string_view> value, const char* defaultValue,
                        char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) {
    return;
  }
  std::string_view text;
  if (value) {
    text = StripQuotes(*value);
  } else if (defaultValue != nullptr) {
    // The default goes through the same trimming at the end and quote stripping as a stored value,
    // so both come out alike.
    text = StripQuotes(TrimEnd(defaultValue));
  }
  // One byte is held back for the terminator, and a double-byte character that would not fit is
  // dropped whole.
  const size_t length = WholeCharacters(text, size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

const IniDocument* IniProfileStore::Current(bool& hadFile) {
  // Inside a write group the pending document comes first, so reads see the group's earlier writes
  // before they reach the file. The returned pointer is for immediate use: a later parse, Replace
  // or end of the group changes or destroys what it points to.
  if (pending_) {
    hadFile = true;
    return &*pending_;
  }
  std::optional<std::string> bytes = file_.Read();
  hadFile = bytes.has_value();
  if (!bytes) {
    return nullptr;
  }
  // A load reads the file six times: parse it once while its bytes stay the same.
  if (!cachedBytes_ || *cachedBytes_ != *bytes) {
    cachedDocument_ = IniDocument::Parse(*bytes);
    cachedBytes_ = std::move(bytes);
  }
  return &cachedDocument_;
}

void IniProfileStore::Replace(const IniDocument& document) {
  // The file receives the document with its edited origins; the renumbering below touches just the
  // cached copy. Caching the serialized bytes spares the next read a parse if the file then holds
  // the same bytes.
  file_.Replace(document);
  cachedBytes_ = document.Serialize();
  cachedDocument_ = document;
  cachedDocument_.Renumber();
}

int32_t IniProfileStore::GetInt(const char* section, const char* key, int32_t defaultValue) {
  if (section == nullptr || key == nullptr) {
    return defaultValue;
  }
  bool hadFile = false;
  const IniDocument* document = Current(hadFile);
  if (document == nullptr) {
    return defaultValue;
  }
  return ProfileIntValue(document->Find(section, key), defaultValue);
}

void IniProfileStore::GetString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, size_t size) {
  bool hadFile = false;
  // A null section or key skips the file, but the buffer is still filled from the default.
  const IniDocument* document = section != nullptr && key != nullptr ? Current(hadFile) : nullptr;
  ProfileStringValue(document != nullptr ? document->Find(section, key) : std::nullopt,
                     defaultValue, buffer, size);
}

void IniProfileStore::WriteString(const char* section, const char* key, const char* value) {
  if (section == nullptr || key == nullptr || value == nullptr) {
    return;
  }
  if (grouping_ && pending_) {
    // Set stands on the left of || on purpose: the other way round, the first change would
    // short-circuit every later write in the group.
    pendingChanged_ = pending_->Set(section, key, value) || pendingChanged_;
    return;
  }
  bool hadFile = false;
  const IniDocument* current = Current(hadFile);
  // Edits a copy because current points at the cache, which has to keep matching cachedBytes_
  // until Replace updates both.
  IniDocument document = current != nullptr ? *current : IniDocument();
  const bool changed = document.Set(section, key, value) || !hadFile;
  // The first write of a group lands here and makes its document the pending one; the later writes
  // take the early return above.
  if (grouping_) {
    pending_ = std::move(document);
    pendingChanged_ = pendingChanged_ || changed;
  } else if (changed) {
    Replace(document);
  }
}

void IniProfileStore::BeginWrites() {
  grouping_ = true;
  // Drops writes left over from a group that was begun but not ended.
  pending_.reset();
  pendingChanged_ = false;
}

void IniProfileStore::EndWrites() {
  // However many writes the group held, the file is replaced once, or not at all when none of them
  // changed anything. Replace has to run before the reset, which destroys the document it is
  // given.
  if (pending_ && pendingChanged_) {
    Replace(*pending_);
  }
  grouping_ = false;
  pending_.reset();
  pendingChanged_ = false;
}

}  // namespace poromeki
