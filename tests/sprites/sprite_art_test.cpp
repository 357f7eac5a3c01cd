// The art text parser: what it accepts, and that every fault names its file and line; and the
// real tool refusing a broken art directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "art_fixture.h"
#include "sprite_art.h"

namespace poromeki::sprites {
namespace {

using ::testing::HasSubstr;

// Gives the message of the ArtError, or "(accepted)" when nothing is thrown. None of the expected
// texts occurs in "(accepted)", so input that is wrongly taken fails the HasSubstr check and shows
// as accepted in the output. Exceptions of other types pass through and fail the test.
std::string PaletteFault(const std::string& text) {
  try {
    ParsePalette(text, "palette.txt");
  } catch (const ArtError& e) {
    return e.what();
  }
  return "(accepted)";
}

// A palette of the background and `extra` more colours, each with its own character; with
// `repeat` the last character is given again.
std::string ManyColours(int extra, bool repeat = false) {
  std::string text = ". 000000\n";
  char last = 0;
  for (int byte = 1; byte < 256 && extra > 0; ++byte) {
    const char c = static_cast<char>(byte);
    // Leaves 249 of the 255 bytes from 1 up. kUsableCharacters counts the same six exceptions, so
    // the two have to change together.
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '#' || c == '.')
      continue;
    text += std::string(1, c) + " 102030\n";
    last = c;
    --extra;
  }
  if (repeat)
    text += std::string(1, last) + " 405060\n";
  return text;
}

// Every byte but the line and field separators, '#' and '.' can name a colour.
constexpr int kUsableCharacters = 255 - 6;

struct FaultCase {
  const char* what;
  std::string text;
  std::string expected;  // "file:line: ..." part of the message
};

TEST(ParsePalette, RejectsBadLinesNamingFileAndLine) {
  const FaultCase cases[] = {
      {"background not first", "k 000000\n", "palette.txt:1: the first colour"},
      {"background not black", ". 000001\n", "palette.txt:1: the first colour"},
      {"five hex digits", ". 000000\n# note\nx 12345\n", "palette.txt:3: "},
      {"not hex", ". 000000\nx 12345G\n", "palette.txt:2: colour of 'x' is not six hex"},
      {"seven hex digits", ". 000000\nx 1234567\n", "palette.txt:2: colour of 'x'"},
      {"no space", ". 000000\nx123456\n", "palette.txt:2: expected a colour character"},
      {"twice", ". 000000\nx 111111\nx 222222\n",
       "palette.txt:3: colour character 'x' given twice"},
      // One character per colour: a palette can never pass 256 colours without repeating one.
      {"all characters, one again", ManyColours(kUsableCharacters, true),
       "palette.txt:251: colour character"},
      {"empty", "# nothing\n", "no colours"},
  };
  for (const FaultCase& c : cases) {
    EXPECT_THAT(PaletteFault(c.text), HasSubstr(c.expected)) << c.what;
  }
}

TEST(ParsePalette, ReadsColoursInOrderWithNotesCommentsAndCrLf) {
  const Palette p =
      ParsePalette("# colours\r\n. 000000 background\r\n\r\nx A0b1C2  a note\r\n", "palette.txt");
  ASSERT_EQ(p.chars, (std::vector<char>{'.', 'x'}));
  EXPECT_EQ(p.colours[1], (Rgb{0xA0, 0xB1, 0xC2}));
  EXPECT_EQ(p.IndexOf('x'), 1);
  EXPECT_EQ(p.IndexOf('q'), -1);
  EXPECT_EQ(ParsePalette(ManyColours(kUsableCharacters), "palette.txt").colours.size(), 250u);
}

// Equal sizes let [B] be a mirror of [A]. The row lengths and row counts in the tests below follow
// from 4 by 2.
const std::vector<SectionSize> kSizes = {{"A", 4, 2}, {"B", 4, 2}};

std::string PictureFault(const std::string& text) {
  // Parsed outside the try, so a fault in this palette fails the test instead of passing for a
  // picture fault. '.' becomes index 0 and 'x' index 1.
  const Palette palette = ParsePalette(". 000000\nx FFFFFF\n", "palette.txt");
  try {
    ParsePictures(text, "art.txt", palette, kSizes);
  } catch (const ArtError& e) {
    return e.what();
  }
  return "(accepted)";
}

// The line named depends on the fault: a row of the wrong length or one too many names itself, too
// few rows point back at the section header, and a missing section is reported at the last line of
// the text.
TEST(ParsePictures, RejectsBadTextNamingFileAndLine) {
  const FaultCase cases[] = {
      {"short row", "[A]\n....\n...\n[B] mirror A\n", "art.txt:3: row of 3 characters, expected 4"},
      {"long row", "[A]\n.....\n", "art.txt:2: row of 5 characters, expected 4"},
      {"unknown colour", "[A]\n..q.\n....\n[B] mirror A\n",
       "art.txt:2: colour 'q' in column 3 is not in the palette"},
      {"too few rows", "[A]\n....\n[B] mirror A\n", "art.txt:1: [A] has 1 rows, expected 2"},
      {"too many rows", "[A]\n....\n....\nx...\n", "art.txt:4: [A] has more than 2 rows"},
      {"unknown section", "[C]\n", "art.txt:1: unknown picture [C]"},
      {"missing section", "[A]\n....\n....\n", "art.txt:3: picture [B] missing"},
      {"mirror of a later one", "[B] mirror A\n[A]\n....\n....\n", "art.txt:1: mirror of [A]"},
      {"twice", "[A]\n....\n....\n[A]\n", "art.txt:4: picture [A] given twice"},
      {"row outside", "....\n", "art.txt:1: picture row outside a section"},
      {"no bracket", "[A\n", "art.txt:1: section name without ']'"},
      {"junk after name", "[A] flip B\n", "art.txt:1: expected \"mirror NAME\""},
  };
  for (const FaultCase& c : cases) {
    EXPECT_THAT(PictureFault(c.text), HasSubstr(c.expected)) << c.what;
  }
}

TEST(ParsePictures, ReadsRowsAndMirrors) {
  const Palette palette = ParsePalette(". 000000\nx FFFFFF\n", "palette.txt");
  // The comment and the blank line give no rows but still count as lines, so the rows of [A] are
  // at 3 and 5. Mirroring reverses each row by itself: 1,1,0,0 becomes 0,0,1,1 and 0,0,0,1 becomes
  // 1,0,0,0.
  const std::vector<Picture> pictures =
      ParsePictures("# two\n[A]\nxx..\n\n...x\n[B] mirror A\n", "art.txt", palette, kSizes);
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].indices, (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(pictures[1].indices, (std::vector<uint8_t>{0, 0, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(pictures[0].rowLines, (std::vector<int>{3, 5}));
}

// The real tool on an art directory whose frames.txt has one short row: it fails and says
// where.
TEST(SpritesTool, RefusesBrokenArtWithFileAndLine) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "poromeki_bad_art";
  // Leftovers of an earlier run would make copy_file throw, and an old bitmap in `out` would fail
  // the last check.
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  const fs::path art = POROMEKI_SPRITE_ART_DIR;
  for (const char* name : {"palette.txt", "cursor.txt", "icon.txt"}) {
    fs::copy_file(art / name, dir / name);
  }
  std::string frames = ReadFileText((art / "frames.txt").string());
  // Cut the first picture row of the first section short by one character.
  const size_t section = frames.find("[IDB_BITMAP_PIMO_L1]");
  // Without this stop a missing section would lead to npos + 1, which is 0, and the cut would hit
  // the first byte of the file.
  ASSERT_NE(section, std::string::npos);
  const size_t row = frames.find('\n', section) + 1;
  frames.erase(row, 1);
  const int line = 1 + static_cast<int>(std::count(frames.begin(), frames.begin() + row, '\n'));
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool starts.
  std::ofstream(dir / "frames.txt", std::ios::binary) << frames;

  const std::string log = (dir / "log.txt").string();
  const std::string command = std::string("\"") + POROMEKI_SPRITES_TOOL + "\" \"" + dir.string() +
                              "\" \"" + (dir / "out").string() + "\" 2>\"" + log + "\"";
  const int status = std::system(command.c_str());
  // A tool that could not be started may give a non-zero status too; the log text below ties the
  // failure to the short row.
  EXPECT_NE(status, 0);
  EXPECT_THAT(ReadFileText(log), HasSubstr("frames.txt:" + std::to_string(line) +
                                           ": row of 31 characters, expected 32"));
  EXPECT_FALSE(fs::exists(dir / "out" / "IDB_BITMAP_PIMO_L1.bmp"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace poromeki::sprites
