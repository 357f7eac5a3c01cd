// Adding Poromeki to the `programs:` resource of ~/.xscreensaver, and the resource's layout.
#include "xscreensaver_list.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "file_replace.h"
#include "own_program.h"
#include "program_log.h"
#include "runtime_file.h"
#include "translation.h"

namespace poromeki {
namespace {

// Where XScreenSaver looks for a hack named without a directory, besides PATH.
constexpr const char* kHackDirectory = "/usr/libexec/xscreensaver";
constexpr const char* kProgramName = "poromeki";

// The layout of the entries XScreenSaver writes: the command at column 32, "\n" at column 76.
constexpr size_t kCommandColumn = 32;
constexpr size_t kPadColumn = 72;
constexpr size_t kEndColumn = 76;
// A command too long for one line goes on in lines indented two more columns, each ending in
// blanks to column 78 and a backslash.
constexpr size_t kBreakColumn = 78;
constexpr size_t kContinuedIndent = 2;

struct Line {
  std::string_view text;  // without its line end
  std::string_view end;   // "\n", "\r\n" or empty for a last line without one
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t newline = text.find('\n', pos);
    if (newline == std::string_view::npos) {
      lines.push_back({text.substr(pos), {}});
      break;
    }
    size_t textEnd = newline;
    if (textEnd > pos && text[textEnd - 1] == '\r')
      --textEnd;
    lines.push_back({text.substr(pos, textEnd - pos), text.substr(textEnd, newline + 1 - textEnd)});
    pos = newline + 1;
  }
  return lines;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool Continues(std::string_view lineText) {
  return !lineText.empty() && lineText.back() == '\\';
}

// The value after "programs:" when the line starts the resource ("programs:" or "*programs:",
// blanks allowed around the name); none otherwise.
std::optional<std::string_view> ProgramsValue(std::string_view lineText) {
  std::string_view s = Trim(lineText);
  if (!s.empty() && s.front() == '*')
    s.remove_prefix(1);
  constexpr std::string_view kName = "programs";
  if (s.substr(0, kName.size()) != kName)
    return std::nullopt;
  s.remove_prefix(kName.size());
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  if (s.empty() || s.front() != ':')
    return std::nullopt;
  return s.substr(1);
}

// The resource in a file's lines: the line that starts it (the last such line: a later one
// overrides an earlier one) and the line that ends it, or none.
struct Resource {
  size_t first = 0;
  size_t last = 0;
};
std::optional<Resource> FindProgramsResource(const std::vector<Line>& lines) {
  std::optional<Resource> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!ProgramsValue(lines[i].text))
      continue;
    Resource r{i, i};
    while (Continues(lines[r.last].text) && r.last + 1 < lines.size()) ++r.last;
    found = r;
    i = r.last;
  }
  return found;
}

// The resource's entries: its lines joined where they continue, split at each "\n".
std::vector<std::string> Entries(const std::vector<Line>& lines, const Resource& r) {
  std::string value;
  for (size_t i = r.first; i <= r.last; ++i) {
    std::string_view text = i == r.first ? *ProgramsValue(lines[i].text) : lines[i].text;
    if (Continues(text))
      text.remove_suffix(1);
    value += text;
  }
  std::vector<std::string> entries;
  size_t pos = 0;
  for (;;) {
    const size_t sep = value.find("\\n", pos);
    entries.push_back(value.substr(pos, sep == std::string::npos ? sep : sep - pos));
    if (sep == std::string::npos)
      break;
    pos = sep + 2;
  }
  return entries;
}

bool IsPoromeki(std::string_view program) {
  const size_t slash = program.rfind('/');
  return program.substr(slash == std::string_view::npos ? 0 : slash + 1) == kProgramName;
}

// The resource line that starts the list, as XScreenSaver writes it.
std::string ProgramsHeader() {
  return "programs:\t\t\t\t\t\t\t\t      \\";
}

// The entries of the app-defaults file's list, each ending in "\n\" so that more can follow.
std::optional<std::string> DefaultEntries(std::string_view appDefaults) {
  const std::vector<Line> lines = SplitLines(appDefaults);
  const std::optional<Resource> r = FindProgramsResource(lines);
  if (!r)
    return std::nullopt;
  std::string out;
  auto add = [&](std::string_view text) {
    if (Continues(text))
      text.remove_suffix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty())
      return;
    out += text;
    out += EndsWith(text, "\\n") ? "\\\n" : " \\n\\\n";
  };
  if (std::string_view first = Trim(*ProgramsValue(lines[r->first].text)); first != "\\")
    add(first);
  for (size_t i = r->first + 1; i <= r->last; ++i) add(lines[i].text);
  return out;
}

std::string CanonicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool SafeInCommand(const std::string& path) {
  for (char c : path) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',';
    if (!ok)
      return false;
  }
  return !path.empty();
}

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return home;
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

}  // namespace

std::string FormatProgramsEntry(std::string_view command, bool continued,
                                std::string_view lineEnd) {
  std::string out;
  size_t column = 0;
  auto tab = [&] {
    out += '\t';
    column = (column / 8 + 1) * 8;
  };
  auto spaces = [&](size_t count) {
    out.append(count, ' ');
    column += count;
  };
  auto put = [&](std::string_view text) {
    out += text;
    column += text.size();
  };
  // A line the list goes on from: tabs to column 72, then blanks to column 78 (at least three)
  // and the backslash.
  auto breakLine = [&] {
    while ((column / 8 + 1) * 8 <= kPadColumn) tab();
    spaces(column + 3 < kBreakColumn ? kBreakColumn - column : 3);
    out += '\\';
    out += lineEnd;
    column = 0;
    while (column < kCommandColumn) tab();
    spaces(kContinuedIndent);
  };
  while (column < kCommandColumn) tab();
  if (kCommandColumn + command.size() < kEndColumn) {
    put(command);
  } else {
    // Word by word within column 72; a word longer than that stands on a line of its own, and
    // one that does not fit after the command's column starts the command on the next line.
    bool lineEmpty = true;
    size_t pos = 0;
    while (pos < command.size()) {
      if (command[pos] == ' ') {
        ++pos;
        continue;
      }
      const size_t next = command.find(' ', pos);
      const std::string_view word =
          command.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
      pos = next == std::string_view::npos ? command.size() : next;
      const size_t needed = word.size() + (lineEmpty ? 0 : 1);
      if (column + needed > kPadColumn && (!lineEmpty || column == kCommandColumn)) {
        breakLine();
        lineEmpty = true;
      }
      if (!lineEmpty)
        put(" ");
      put(word);
      lineEmpty = false;
    }
  }
  while ((column / 8 + 1) * 8 <= kPadColumn) tab();
  do {
    spaces(1);
  } while (column < kEndColumn);
  out += continued ? "\\n\\" : "\\n";
  return out;
}

std::string EntryProgram(std::string_view entry) {
  std::string_view s = Trim(entry);
  if (!s.empty() && s.front() == '-')
    s = Trim(s.substr(1));
  // A visual ("GL:", "default:", ...): a word and a colon, then blanks.
  size_t word = 0;
  while (word < s.size() && !IsBlank(s[word]) && s[word] != ':' && s[word] != '"') ++word;
  if (word > 0 && word + 1 < s.size() && s[word] == ':' && IsBlank(s[word + 1]))
    s = Trim(s.substr(word + 1));
  if (!s.empty() && s.front() == '"') {
    const size_t close = s.find('"', 1);
    s = close == std::string_view::npos ? std::string_view() : Trim(s.substr(close + 1));
  }
  size_t end = 0;
  while (end < s.size() && !IsBlank(s[end])) ++end;
  return std::string(s.substr(0, end));
}

std::string XScreenSaverCommand(const std::string& self, const char* path) {
  const std::string me = CanonicalPath(self);
  const std::string byName = " --root";
  if (!me.empty() && me == CanonicalPath(std::string(kHackDirectory) + "/" + kProgramName))
    return kProgramName + byName;
  std::string_view dirs = path != nullptr ? path : "";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || dir[0] != '/')
      continue;
    const std::string candidate = dir + "/" + kProgramName;
    if (access(candidate.c_str(), X_OK) != 0)
      continue;
    if (!me.empty() && CanonicalPath(candidate) == me)
      return kProgramName + byName;
    break;  // another poromeki comes first on the path
  }
  const std::string full = me.empty() ? self : me;
  return SafeInCommand(full) ? full + byName : std::string();
}

ProgramsListEdit AddToProgramsList(std::optional<std::string_view> userFile,
                                   std::optional<std::string_view> appDefaults,
                                   std::string_view command) {
  ProgramsListEdit edit;
  const std::vector<Line> lines = SplitLines(userFile.value_or(std::string_view()));
  const std::optional<Resource> resource = FindProgramsResource(lines);
  if (!resource) {
    const std::optional<std::string> defaults =
        appDefaults ? DefaultEntries(*appDefaults) : std::nullopt;
    if (!defaults)
      return edit;
    std::string text;
    if (!userFile) {
      text =
          "# XScreenSaver Preferences File\n"
          "# Written by poromeki --add-to-xscreensaver: XScreenSaver's own list with Poromeki.\n"
          "\n";
    } else {
      text = std::string(*userFile);
      if (!text.empty() && text.back() != '\n')
        text += '\n';
      if (!text.empty())
        text += '\n';
    }
    text += ProgramsHeader() + "\n" + *defaults + FormatProgramsEntry(command, true, "\n") + "\n\n";
    edit.result = ProgramsListEdit::Result::kAdded;
    edit.text = std::move(text);
    return edit;
  }
  for (const std::string& entry : Entries(lines, *resource)) {
    if (IsPoromeki(EntryProgram(entry))) {
      edit.result = ProgramsListEdit::Result::kAlreadyListed;
      edit.entry = std::string(Trim(entry));
      return edit;
    }
  }

  // Only the resource's last line and its last entry may change: a list that ends in a blank
  // line (as XScreenSaver writes it) gets the entry before that line; one that ends in an entry
  // gets "\n" or the backslash it needs to go on; one that runs into the end of the file goes on
  // with the entry. A last entry without its "\n" before a backslash gets it, so that the new
  // entry is one of its own rather than more words of that one.
  const auto valueOf = [&](size_t i) {
    return i == resource->first ? Trim(*ProgramsValue(lines[i].text)) : Trim(lines[i].text);
  };
  const auto entryOf = [&](size_t i) {  // the line's words before its backslash
    const std::string_view value = valueOf(i);
    return Continues(lines[i].text) ? Trim(value.substr(0, value.size() - 1)) : value;
  };
  const Line& last = lines[resource->last];
  const std::string_view lastValue = valueOf(resource->last);
  const bool beforeBlank = resource->last > resource->first && lastValue.empty();
  size_t lastEntry = beforeBlank ? resource->last - 1 : resource->last;
  while (lastEntry > resource->first && entryOf(lastEntry).empty()) --lastEntry;
  const auto lineText = [&](size_t i) {
    const std::string_view line = lines[i].text;
    const std::string_view entry = entryOf(i);
    if (i != lastEntry || !Continues(line) || entry.empty() || EndsWith(entry, "\\n"))
      return std::string(line);
    return std::string(line.substr(0, line.size() - 1)) + " \\n\\";
  };
  std::string text;
  for (size_t i = 0; i < resource->last; ++i) {
    text += lineText(i);
    text += lines[i].end;
  }
  const std::string_view end = last.end.empty() ? std::string_view("\n") : last.end;
  if (beforeBlank) {
    text += FormatProgramsEntry(command, true, end);
    text += end;
    text += last.text;
    text += last.end;
  } else {
    text += lineText(resource->last);
    if (Continues(last.text)) {
      // Runs into the end of the file.
    } else if (lastValue.empty() || EndsWith(lastValue, "\\n")) {
      text += "\\";
    } else {
      text += " \\n\\";
    }
    text += end;
    text += FormatProgramsEntry(command, false, end);
    text += end;
  }
  for (size_t i = resource->last + 1; i < lines.size(); ++i) {
    text += lines[i].text;
    text += lines[i].end;
  }
  edit.result = ProgramsListEdit::Result::kAdded;
  edit.text = std::move(text);
  return edit;
}

int AddToXScreenSaver() {
  const std::string home = HomeDirectory();
  if (home.empty()) {
    Say(stderr, "%s", Tr("there is no home directory for ~/.xscreensaver"));
    return 1;
  }
  const std::string path = home + "/.xscreensaver";
  const std::string self = OwnProgramPath();
  if (self.empty()) {
    std::perror("poromeki: /proc/self/exe");
    return 1;
  }
  const std::string command = XScreenSaverCommand(self, std::getenv("PATH"));
  if (command.empty()) {
    Say(stderr,
        Tr("this program's path %s needs quoting; XScreenSaver's list takes it only as a plain "
           "command"),
        self.c_str());
    return 1;
  }

  // The file a link leads to is edited; the link stays.
  std::string target = path;
  struct stat info {};
  bool exists = false;
  if (lstat(path.c_str(), &info) == 0) {
    target = CanonicalPath(path);
    if (target.empty() || stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      Say(stderr, Tr("%s is not a regular file (or a link to one)"), path.c_str());
      return 1;
    }
    exists = true;
  } else if (errno != ENOENT) {
    Say(stderr, "%s: %s", path.c_str(), std::strerror(errno));
    return 1;
  }
  int error = 0;
  std::optional<std::string> userFile;
  if (exists) {
    userFile = ReadWholeFile(target, &error);
    if (!userFile) {
      Say(stderr, Tr("cannot read %s: %s"), path.c_str(), std::strerror(error));
      return 1;
    }
  }
  const std::optional<std::string> appDefaults = ReadWholeFile(kXScreenSaverAppDefaults, &error);
  const ProgramsListEdit edit = AddToProgramsList(userFile, appDefaults, command);
  switch (edit.result) {
    case ProgramsListEdit::Result::kNoList:
      Say(stderr,
          Tr("%s has no list of hacks and XScreenSaver's own list (%s) is missing: is "
             "XScreenSaver installed?"),
          path.c_str(), kXScreenSaverAppDefaults);
      return 1;
    case ProgramsListEdit::Result::kAlreadyListed:
      Say(stdout, Tr("XScreenSaver's list in %s has Poromeki already: %s"), path.c_str(),
          edit.entry.c_str());
      return 0;
    case ProgramsListEdit::Result::kAdded:
      break;
  }
  error = ReplaceFileContents(target, edit.text, exists ? &info : nullptr);
  if (error != 0) {
    Say(stderr, Tr("cannot write %s: %s"), path.c_str(), std::strerror(error));
    return 1;
  }
  Say(stdout, Tr("added \"%s\" to XScreenSaver's list in %s"), command.c_str(), path.c_str());
  return 0;
}

}  // namespace poromeki
