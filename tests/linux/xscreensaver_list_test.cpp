// Tests of Poromeki's entry in XScreenSaver's list: the layout of an entry (lines that
// XScreenSaver 6.06's settings program wrote), which entries are
// Poromeki's, and the edit of ~/.xscreensaver on a table of files (none, XScreenSaver's own,
// hand-written ones, one that lists Poromeki already), which keeps everything else byte for byte.
#include "xscreensaver_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace poromeki {
namespace {

namespace fs = std::filesystem;

// An app-defaults file in XScreenSaver's layout, cut short.
const std::string kAppDefaults =
    "! XScreenSaver app-defaults\n"
    "*timeout:\t\t0:10:00\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
    "\t\t\t\tqix --root\t\t\t\t    \\n\n"
    "\n"
    "*hacks.documentation.isInstalled: True\n";

// The final backslash and n are two characters in the file, the resource syntax's separator
// between entries, and not a line end. The constant stops there, so each expected text adds its
// own continuation or line end.
const std::string kEntry = "\t\t\t\tporomeki --root\t\t\t\t    \\n";
// The backslash before the real line end continues the value, so the entries start on the next
// line.
const std::string kProgramsHeader = "programs:\t\t\t\t\t\t\t\t      \\\n";
// The list of kAppDefaults with one difference: its last entry, too, ends in a continuation
// backslash. Without that, an entry placed after it would no longer belong to the resource.
const std::string kDefaults =
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
    "\t\t\t\tqix --root\t\t\t\t    \\n\\\n";

// The head and tail of a file as XScreenSaver's settings program writes it.
const std::string kWrittenHead =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for u on Fri Dec 18 20:00:40 2026.\n"
    "\n"
    "timeout:\t0:11:00\n"
    "mode:\t\trandom\n"
    "\n";
// The first line end here is the blank line that closes the list, because the entry before it ends
// in a continuation. A new entry has to go in front of it.
const std::string kWrittenTail =
    "\n"
    "\n"
    "pointerHysteresis:  10\n"
    "authWarningSlack:   20\n";

// The second argument says whether another line follows, which adds the closing backslash; the
// result never includes the final line end. With tabs of eight columns the separator is aligned at
// column 76: "maze --root" ends at 43 and takes four tabs to 72 and four spaces, while
// "superquadrics --root" ends at 52 and needs only three tabs.
TEST(XScreenSaverList, EntriesAreLaidOutAsXScreenSaverWritesThem) {
  // Lines of the file XScreenSaver 6.06's settings program wrote.
  EXPECT_EQ(FormatProgramsEntry("maze --root", true), "\t\t\t\tmaze --root\t\t\t\t    \\n\\");
  EXPECT_EQ(FormatProgramsEntry("superquadrics --root", true),
            "\t\t\t\tsuperquadrics --root\t\t\t    \\n\\");
  EXPECT_EQ(FormatProgramsEntry("squirtorus --root", true),
            "\t\t\t\tsquirtorus --root\t\t\t    \\n\\");
  EXPECT_EQ(FormatProgramsEntry("poromeki --root", false), kEntry);
  // Longer commands, as that program broke them into lines.
  const std::string a36(36, 'a'), a38(38, 'a'), a40(40, 'a');
  const std::string path = "/b/" + std::string(30, 'c') + "/poromeki";
  const struct {
    std::string command;
    std::string lines;
  } cases[] = {
      {a36 + " --root", "\t\t\t\t" + a36 + " --root \\n\\"},
      {a38 + " --root", "\t\t\t\t" + a38 + "\t      \\\n\t\t\t\t  --root\t\t\t\t    \\n\\"},
      {a40 + " --root", "\t\t\t\t" + a40 + "      \\\n\t\t\t\t  --root\t\t\t\t    \\n\\"},
      {path + " --root -mode 3 -interval 20",
       "\t\t\t\t\t\t\t\t\t      \\\n\t\t\t\t  " + path +
           "   \\\n\t\t\t\t  --root -mode 3 -interval 20\t\t    \\n\\"},
      {path + " --root -mode 3 -interval 20 -step 4 -fire 0 -music 0 -bgm-file /x/y/z.mid",
       "\t\t\t\t\t\t\t\t\t      \\\n\t\t\t\t  " + path +
           "   \\\n\t\t\t\t  --root -mode 3 -interval 20 -step 4\t      \\\n"
           "\t\t\t\t  -fire 0 -music 0 -bgm-file /x/y/z.mid\t    \\n\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatProgramsEntry(c.command, true), c.lines) << c.command;
  // The third argument is the line end used at breaks inside the entry, so a long command in a CR
  // LF file does not mix line ends. Nothing is added after the last line.
  EXPECT_EQ(FormatProgramsEntry(a40 + " --root", false, "\r\n"),
            "\t\t\t\t" + a40 + "      \\\r\n\t\t\t\t  --root\t\t\t\t    \\n");
}

// What may precede the command is skipped in turn: the dash of a disabled entry, a visual name
// with its colon, a name in quotes. The next word is returned with its path kept. Blank entries
// and an unclosed quote give an empty string, so they cannot be mistaken for a program.
TEST(XScreenSaverList, TheProgramOfAnEntry) {
  const struct {
    const char* entry;
    const char* program;
  } cases[] = {
      {"\t\t\t\tporomeki --root\t\t\t\t    ", "poromeki"},
      {"-\t\t\t\tporomeki -root", "poromeki"},
      {"- GL: \t\t\t\tsuperquadrics --root", "superquadrics"},
      {"  default:  /usr/libexec/xscreensaver/poromeki -root -mode 3",
       "/usr/libexec/xscreensaver/poromeki"},
      {"\"Poromeki (24 h)\" poromeki -root -mode 2", "poromeki"},
      {"- \"Qix (solid)\" \tqix -root -solid", "qix"},
      {"   ", ""},
      {"", ""},
      {"\"unclosed poromeki", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryProgram(c.entry), c.program) << c.entry;
}

TEST(XScreenSaverList, EditsTheUsersFile) {
  using Result = ProgramsListEdit::Result;
  // Where the file has no programs resource, the whole default list is copied in with the new
  // entry; without app-defaults the result is kNoList rather than a list of Poromeki alone. Where
  // the resource exists, app-defaults are not used. An entry without its separator gets one first:
  // "qix -root" becomes "qix -root \n\", or the new command would run on as part of it. Of two
  // programs resources only the last is searched and edited.
  const struct {
    const char* name;
    // A missing file and an empty one differ: the first gets the comment lines of a new
    // preferences file, the second only the resource.
    std::optional<std::string> file;
    std::optional<std::string> appDefaults;
    Result result;
    std::string text;  // kAdded: the new file; kAlreadyListed: the entry found
  } cases[] = {
      {"no file: XScreenSaver's own list, then Poromeki", std::nullopt, kAppDefaults,
       Result::kAdded,
       "# XScreenSaver Preferences File\n"
       "# Written by poromeki --add-to-xscreensaver: XScreenSaver's own list with Poromeki.\n\n" +
           kProgramsHeader + kDefaults + kEntry + "\\\n\n"},
      {"no file and no app-defaults", std::nullopt, std::nullopt, Result::kNoList, ""},
      {"a file without the resource gets it at its end", "mode:\t\tone\nselected:\t3", kAppDefaults,
       Result::kAdded,
       "mode:\t\tone\nselected:\t3\n\n" + kProgramsHeader + kDefaults + kEntry + "\\\n\n"},
      {"an empty file", "", kAppDefaults, Result::kAdded,
       kProgramsHeader + kDefaults + kEntry + "\\\n\n"},
      {"a file without the resource, and no app-defaults", "mode: one\n", std::nullopt,
       Result::kNoList, ""},
      {"XScreenSaver's own file: the entry goes before the blank line that ends the list",
       kWrittenHead + kProgramsHeader + kDefaults + kWrittenTail, std::nullopt, Result::kAdded,
       kWrittenHead + kProgramsHeader + kDefaults + kEntry + "\\\n" + kWrittenTail},
      {"one line", "mode: one\nprograms: qix -root \\n\nselected: 0\n", kAppDefaults,
       Result::kAdded, "mode: one\nprograms: qix -root \\n\\\n" + kEntry + "\nselected: 0\n"},
      {"one line without \\n, no line end", "programs:\tqix -root", kAppDefaults, Result::kAdded,
       "programs:\tqix -root \\n\\\n" + kEntry + "\n"},
      {"an empty resource", "programs:\nmode: one\n", kAppDefaults, Result::kAdded,
       "programs:\\\n" + kEntry + "\nmode: one\n"},
      {"odd spacing, CR LF, a last entry without its line's backslash",
       "! mine\r\n  *programs :  \\\r\n   qix -root   \\n  \\\r\n  maze -root\\n  \r\n# end\r\n",
       kAppDefaults, Result::kAdded,
       "! mine\r\n  *programs :  \\\r\n   qix -root   \\n  \\\r\n  maze -root\\n  \\\r\n" + kEntry +
           "\r\n# end\r\n"},
      {"a list that runs into the end of the file", "programs: \\\n  qix -root \\n\\", kAppDefaults,
       Result::kAdded, "programs: \\\n  qix -root \\n\\\n" + kEntry + "\n"},
      {"a list that runs into the end of the file after an entry without its \\n",
       "programs: \\\n  qix -root\t\\", kAppDefaults, Result::kAdded,
       "programs: \\\n  qix -root\t \\n\\\n" + kEntry + "\n"},
      {"a list that ends in a blank line after an entry without its \\n",
       "programs: \\\n  qix -root \\n\\\n  maze -root\\\n\nmode: one\n", kAppDefaults,
       Result::kAdded,
       "programs: \\\n  qix -root \\n\\\n  maze -root \\n\\\n" + kEntry + "\\\n\nmode: one\n"},
      {"commented-out lists and look-alike names are not the resource",
       "# programs: poromeki -root\n!programs: poromeki\nprograms2: poromeki\n"
       "programs: xporomeki -root \\n\\\n poromeki-settings \\n\\\n\n",
       kAppDefaults, Result::kAdded,
       "# programs: poromeki -root\n!programs: poromeki\nprograms2: poromeki\n"
       "programs: xporomeki -root \\n\\\n poromeki-settings \\n\\\n" +
           kEntry + "\\\n\n"},
      {"listed already",
       kWrittenHead + kProgramsHeader + kDefaults + kEntry + "\\\n" + kWrittenTail, kAppDefaults,
       Result::kAlreadyListed, "poromeki --root"},
      {"listed already, disabled, under another path and options",
       "programs: qix -root \\n\\\n-  /opt/x/poromeki -root -mode 3 \\n\\\n maze -root\n",
       kAppDefaults, Result::kAlreadyListed, "-  /opt/x/poromeki -root -mode 3"},
      {"listed already, on the same line as the name", "programs: poromeki -root\n", std::nullopt,
       Result::kAlreadyListed, "poromeki -root"},
      {"the last resource of two counts", "programs: poromeki -root\nprograms: qix -root\n",
       kAppDefaults, Result::kAdded,
       "programs: poromeki -root\nprograms: qix -root \\n\\\n" + kEntry + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing file has to stay nullopt and not become an empty view, as the two have different
    // results. The views point into strings that cases owns, so they stay valid for both calls
    // below.
    const std::optional<std::string_view> file =
        c.file ? std::optional<std::string_view>(*c.file) : std::nullopt;
    const std::optional<std::string_view> defaults =
        c.appDefaults ? std::optional<std::string_view>(*c.appDefaults) : std::nullopt;
    // The command is the same for each row because kEntry is laid out for exactly this text.
    const ProgramsListEdit edit = AddToProgramsList(file, defaults, "poromeki --root");
    ASSERT_EQ(edit.result, c.result);
    if (c.result == Result::kAdded) {
      // The whole text is compared, which also fixes the line ends: in the CR LF row the added
      // continuation and the line after the entry use CR LF as well.
      EXPECT_EQ(edit.text, c.text);
      // Idempotent: the edited file lists Poromeki.
      const ProgramsListEdit again = AddToProgramsList(edit.text, defaults, "poromeki --root");
      // This also catches an entry put in the wrong place. After the blank line that ends the list
      // it would be outside the resource, and the second call would add it again.
      EXPECT_EQ(again.result, Result::kAlreadyListed);
      EXPECT_EQ(again.entry, "poromeki --root");
    } else if (c.result == Result::kAlreadyListed) {
      // The entry comes back without its surrounding blanks and separator but otherwise as
      // written, so a leading dash still shows that it is disabled.
      EXPECT_EQ(edit.entry, c.text);
    }
  }
}

// Builds a small tree for command lookups: the program itself in build, a link to it in bin, and
// an unrelated program of the same name in other. Putting bin or other into the search path then
// decides whether the bare name leads to this program.
class XScreenSaverCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's in place, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/poromeki-xss-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "build");
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "other");
    self_ = root_ / "build" / "poromeki";
    std::ofstream(self_) << "#!/bin/sh\n";
    // A file created through ofstream has no execute permission, and a program found by search
    // path needs it.
    fs::permissions(self_, fs::perms::owner_all);
    // Same name and same content as self_, so the two can be told apart only by which file they
    // are.
    std::ofstream(root_ / "other" / "poromeki") << "#!/bin/sh\n";
    fs::permissions(root_ / "other" / "poromeki", fs::perms::owner_all);
    // The link has another path than self_, so a match by path text alone would fail; it has to be
    // resolved to the file it points to.
    fs::create_symlink(self_, root_ / "bin" / "poromeki");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_, self_;
};

TEST_F(XScreenSaverCommandTest, TheBareNameWhenXScreenSaverFindsThisProgramByIt) {
  const std::string bin = (root_ / "bin").string(), other = (root_ / "other").string();
  // Canonical, since the expected command holds the resolved path, which differs from self_ if the
  // temporary directory is itself reached through a link.
  const std::string full = fs::canonical(self_).string() + " --root";
  // Directories that do not exist are passed over: /nowhere is skipped, and the link in bin leads
  // to self_, so the bare name is enough.
  EXPECT_EQ(XScreenSaverCommand(self_, ("/nowhere:" + bin + ":/usr/bin").c_str()),
            "poromeki --root");
  // The first match decides. The search stops at other, whose poromeki is a different file, even
  // though bin would have matched next.
  EXPECT_EQ(XScreenSaverCommand(self_, (other + ":" + bin).c_str()), full)
      << "another poromeki comes first";
  EXPECT_EQ(XScreenSaverCommand(self_, "/nowhere"), full);
  // A null search path is allowed and means that no bare name can be found.
  EXPECT_EQ(XScreenSaverCommand(self_, nullptr), full);
  EXPECT_EQ(XScreenSaverCommand(self_, ("relative:" + other).c_str()),
            fs::canonical(self_).string() + " --root");

  fs::create_directories(root_ / "with space");
  const fs::path spaced = root_ / "with space" / "poromeki";
  fs::copy_file(self_, spaced);
  // The null search path rules out the bare name, so the full path would be needed. As that
  // contains a space, the result is an empty string and not a quoted command.
  EXPECT_EQ(XScreenSaverCommand(spaced, nullptr), "") << "would need quoting";
}

}  // namespace
}  // namespace poromeki
