// Poromeki in XScreenSaver's list of hacks: the entry added to the `programs:` resource of the
// user's ~/.xscreensaver, laid out as XScreenSaver's settings program writes its entries, with the
// rest of the file kept byte for byte. Where the file (or the resource) is missing, the resource
// starts as the list of XScreenSaver's own app-defaults file, as that program writes it on a save.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace poromeki {

// XScreenSaver's app-defaults file (a conffile of XScreenSaver's package: read, never written).
inline constexpr const char* kXScreenSaverAppDefaults = "/etc/X11/app-defaults/XScreenSaver";

// One entry of the list as XScreenSaver writes it: the command from column 32 (tabs of 8
// columns), padded with tabs to column 72 and spaces to column 76, then "\n" and, when the list
// goes on after it, the backslash that continues the resource. A command too long for that is
// broken between its words into lines that go on with a backslash, separated by `lineEnd`.
std::string FormatProgramsEntry(std::string_view command, bool continued,
                                std::string_view lineEnd = "\n");

// The program an entry runs (its first word, after the "-" of a disabled entry, a visual such as
// "GL:" and a quoted name); empty for an empty entry.
std::string EntryProgram(std::string_view entry);

// The command the user's list gets for the program at `self` (this program's own file): the bare
// name "poromeki --root" when XScreenSaver finds this program by that name (in its hack
// directory, or as the first poromeki on `path`, the PATH variable), else the full path.
// Empty when the path holds characters a command line would need quoting for.
std::string XScreenSaverCommand(const std::string& self, const char* path);

struct ProgramsListEdit {
  enum class Result { kAdded, kAlreadyListed, kNoList };
  Result result = Result::kNoList;
  std::string text;   // kAdded: the file's new text
  std::string entry;  // kAlreadyListed: the entry found
};

// Adds `command` to the `programs:` resource of the user's file (none: there is no file). An
// entry already running a program named poromeki (enabled or not) is left as it is. Where the
// file has no such resource, it gets one holding the list of `appDefaults` (the app-defaults
// file's text; none: missing, and then the result is kNoList) and the new entry.
ProgramsListEdit AddToProgramsList(std::optional<std::string_view> userFile,
                                   std::optional<std::string_view> appDefaults,
                                   std::string_view command);

// `poromeki --add-to-xscreensaver`: edits $HOME/.xscreensaver (replaced as a whole, keeping its
// mode; through a symbolic link the file it leads to). Says what it did on standard output, or
// why it could not on standard error; returns the exit status (0 also when already listed).
int AddToXScreenSaver();

}  // namespace poromeki
