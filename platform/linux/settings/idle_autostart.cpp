// Writing and reading the idle watcher's autostart entry.
#include "idle_autostart.h"

#include <charconv>
#include <cstring>

#include "app_id.h"
#include "text_encoding.h"

namespace poromeki {
namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// One argument as the Exec key writes it: quoted when it holds a reserved character (with ", `,
// $ and \ escaped inside), % doubled.
std::string QuoteExecArgument(std::string_view arg) {
  // A path such as /opt/poromeki comes back unchanged, /a b gains quotes, and /50% becomes /50%%
  // without them: a lone % would start a field code in Exec, but it does not force quoting.
  std::string out;
  // An empty argument is quoted too, or it would vanish among the spaces around it.
  const bool quoted = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
  if (quoted)
    out += '"';
  for (const char c : arg) {
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\'))
      out += '\\';
    if (c == '%')
      out += '%';
    out += c;
  }
  if (quoted)
    out += '"';
  return out;
}

// A string as a key file's value: a backslash escaped, and spaces at its ends (which some
// readers trim) written as \s.
std::string KeyFileValue(std::string_view text) {
  // This layer goes on after QuoteExecArgument's: /a\b is first quoted as "/a\\b", then stored as
  // "/a\\\\b". Reading peels them off in reverse, UnescapeValue first and SplitExec second.
  std::string value;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\')
      value += "\\\\";
    else if (text[i] == ' ' && (i == 0 || i + 1 == text.size()))
      value += "\\s";
    else
      value += text[i];
  }
  return value;
}

// A string value of a desktop entry with its escapes (\\, \s, \n, \t, \r) undone.
std::string UnescapeValue(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out += next == 's'   ? ' '
             : next == 'n' ? '\n'
             : next == 't' ? '\t'
             : next == 'r' ? '\r'
                           : next;
    } else {
      out += value[i];
    }
  }
  return out;
}

// The value of a key of the [Desktop Entry] group (unlocalised), or nothing.
std::optional<std::string> EntryValue(std::string_view entry, std::string_view key) {
  bool inGroup = false;
  while (!entry.empty()) {
    const size_t end = entry.find('\n');
    std::string_view line = entry.substr(0, end);
    // The last line may have no line break. Then npos + 1 would wrap to 0 and the same line would
    // come round forever, so the rest is emptied instead.
    entry = end == std::string_view::npos ? std::string_view() : entry.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inGroup || line.substr(0, key.size()) != key)
      continue;
    std::string_view rest = line.substr(key.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // A matching prefix is not yet the key: in a search for Name, the line Name[ja]=x leaves
    // [ja]=x here and is passed over.
    if (rest.empty() || rest.front() != '=')
      continue;
    rest.remove_prefix(1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return UnescapeValue(rest);
  }
  return std::nullopt;
}

}  // namespace

std::string IdleAutostartPath(const std::string& configDir) {
  return configDir + "/autostart/poromeki-idle.desktop";
}

AutostartPathFault AutostartPathFaultOf(std::string_view saver) {
  for (const char c : saver) {
    // Where char is signed, the bytes of a non-ASCII UTF-8 letter are negative and would pass for
    // control characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f)
      return AutostartPathFault::kControlCharacter;
  }
  if (saver.empty() || saver.front() != '/')
    return AutostartPathFault::kNotAbsolute;
  // The conversion serves only as a test that the bytes are valid UTF-8; its result is dropped.
  if (!ConvertText(saver, "UTF-16LE", "UTF-8"))
    return AutostartPathFault::kNotUtf8;
  return AutostartPathFault::kNone;
}

std::optional<std::string> IdleAutostartEntry(const std::string& saver, int seconds) {
  if (AutostartPathFaultOf(saver) != AutostartPathFault::kNone)
    return std::nullopt;
  // A % in the program's own word is written %%, as the Exec key wants, but GLib's loader looks
  // for the program under the word as written (with the %%) and drops an entry it does not find:
  // such a path is handed to env(1), which runs it.
  const std::string program = saver.find('%') != std::string::npos ? "env " : "";
  const std::string exec =
      program + QuoteExecArgument(saver) + " --idle " + std::to_string(seconds);
  // (UTF-8, as desktop entries are.)
  const char8_t* japaneseName = u8"ポロメキ アイドル監視";
  return std::string(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Poromeki idle watcher\n"
             "Name[ja]=") +
         reinterpret_cast<const char*>(japaneseName) +
         "\n"
         "Comment=Shows the Poromeki clock when the session has been idle\n"
         "TryExec=" +
         KeyFileValue(saver) +
         "\n"
         "Exec=" +
         KeyFileValue(exec) +
         "\n"
         "Icon=" +
         kAppId +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n";
}

// Expects a value that UnescapeValue has already been through. Quoted and plain stretches that
// touch make one word: a"b c"d gives ab cd.
std::optional<std::vector<std::string>> SplitExec(std::string_view value) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') {
      // Set at the opening quote, so that "" still counts as a word, an empty one.
      inWord = true;
      for (++i;; ++i) {
        if (i >= value.size())
          return std::nullopt;  // no closing quote
        if (value[i] == '"')
          break;
        if (value[i] == '\\' && i + 1 < value.size() &&
            std::strchr("\"`$\\", value[i + 1]) != nullptr) {
          ++i;
        }
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%')
          ++i;
        word += value[i];
      }
    } else if (c == ' ' || c == '\t') {
      // Only a word that was begun is stored, so a run of blanks adds no empty words.
      if (inWord)
        words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      if (c == '%' && i + 1 < value.size() && value[i + 1] == '%')
        ++i;
      word += value[i];
      inWord = true;
    }
  }
  if (inWord)
    words.push_back(word);
  return words;
}

std::optional<int> IdleSecondsOfEntry(std::string_view entry) {
  if (EntryValue(entry, "Hidden") == "true")
    return std::nullopt;
  const std::optional<std::string> exec = EntryValue(entry, "Exec");
  if (!exec)
    return std::nullopt;
  const std::optional<std::vector<std::string>> words = SplitExec(*exec);
  if (!words)
    return std::nullopt;
  // Word 0 is the program itself. The bound keeps a word after --idle within reach, and an empty
  // list skips the loop.
  for (size_t i = 1; i + 1 < words->size(); ++i) {
    if ((*words)[i] != "--idle")
      continue;
    const std::string& number = (*words)[i + 1];
    int seconds = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), seconds);
    // The whole word must be a positive number that fits an int: 600 passes, while 600s stops
    // short of the end and 0 is refused. The first --idle decides; later ones are not tried.
    if (error == std::errc() && end == number.data() + number.size() && seconds > 0) {
      return seconds;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

int IdleMinutesOfSeconds(int seconds) {
  // Dividing before rounding up cannot overflow, as adding 59 first could near the largest int. So
  // 600 gives 10 and 601 gives 11; 0 is raised to 1, and 90000 (1500 minutes) is cut to 1440.
  const int minutes = seconds / 60 + (seconds % 60 != 0 ? 1 : 0);
  return minutes < kIdleMinutesMin   ? kIdleMinutesMin
         : minutes > kIdleMinutesMax ? kIdleMinutesMax
                                     : minutes;
}

}  // namespace poromeki
