// The INI model: how values are read as numbers and text, how names are compared, and what a
// write does to the document. The platform's own behaviour (checked under Wine) is the
// reference for every expectation here.
#include "settings/ini_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "memory_profile_file.h"

namespace poromeki {
namespace {

using testing::MemoryProfileFile;

TEST(ProfileIntValue, ReadsNumbersLikeTheProfileFunctions) {
  struct Case {
    const char* text;
    int32_t want;
  };
  const Case cases[] = {
      {"12", 12},
      {"+12", 12},
      {"-12", -12},
      {"12abc", 12},
      {"abc", 0},
      {"1 2", 1},
      {"--5", 0},
      {"- 5", 0},
      {"010", 10},
      {"0x10", 16},
      {"0x1F", 31},
      {"0X1f", 0},
      {"-0x10", -16},
      {"0x", 0},
      {"0xfffffffff", -1},
      {"2147483648", INT32_MIN},
      {"4294967297", 1},
      {"-2147483649", INT32_MAX},
      {"99999999999999999999", 1661992959},
      {"\"12\"", 12},
      {"'12'", 12},
      {"\"12", 0},
      {"\" 12\"", 12},
      {"\x1c"
       "5",
       5},
      {"１２", 0},
      {"12.9", 12},
      {"\"+\"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileIntValue(std::string_view(c.text), 77), c.want) << c.text;
  }
  const std::string nines(100000, '9');  // 10^100000 - 1, wrapped to 32 bits
  EXPECT_EQ(ProfileIntValue(std::string_view(nines), 77), -1);
  // An empty value, empty quotes or a missing key give the default.
  EXPECT_EQ(ProfileIntValue(std::string_view(""), 77), 77);
  EXPECT_EQ(ProfileIntValue(std::string_view("\"\""), 77), 77);
  EXPECT_EQ(ProfileIntValue(std::nullopt, -3), -3);
}

TEST(ProfileNamesEqual, FoldsOnlyAsciiLettersAndComparesCharactersWhole) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"BgM", "bgm", true},
      {"インターバル(*100MSEC)", "インターバル(*100msec)", true},
      {"ＢＧＭ", "ｂｇｍ", false},  // full-width letters are not folded
      {"Α", "α", false},            // nor Greek ones
      // Second bytes 0x4A 'J' and 0x6A 'j': カ and ャ are different characters.
      {"カ", "ャ", false},
      {"表", "表", true},
      {"a", "ab", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileNamesEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

TEST(IniDocument, FindsValuesAsTheProfileFunctionsDo) {
  const IniDocument doc = IniDocument::Parse(
      "top=0\r\n"
      "  [ 表示 ]  \r\n k = 1 \r\nk=2\r\nlonely\r\nempty=\r\n"
      "[ゾ\r\nz=3\r\n"  // ゾ ends in 0x5D, which is not a closing bracket
      "[表ソ|]x\r\nポ=\\4\r\n"
      "[表示]\r\nk=5\nsecond=6\rthird=7\r\n");
  EXPECT_EQ(doc.Find("", "top"), "0");
  EXPECT_EQ(doc.Find("表示", "k"), "1");                // first key of the first section
  EXPECT_EQ(doc.Find("表示", "second"), std::nullopt);  // duplicate sections: only the first
  EXPECT_EQ(doc.Find("表示", "lonely"), std::nullopt);  // no '='
  EXPECT_EQ(doc.Find("表示", "empty"), "");
  EXPECT_EQ(doc.Find("表示", "z"), "3");  // "[ゾ" is a line of the section before
  EXPECT_EQ(doc.Find("表ソ|", "ポ"), "\\4");
}

TEST(IniDocument, WritesNormalisedLinesAndChangesOnlyWhatDiffers) {
  IniDocument doc =
      IniDocument::Parse("; note\r\n\r\n[a]\r\n  k =  1  \r\nlonely\r\n\r\n[b]\n[]\r\nx=1\r\n");
  EXPECT_FALSE(doc.Set("A", "K", "1"));  // the same value
  EXPECT_TRUE(doc.Set("a", "k", "ABC"));
  EXPECT_FALSE(doc.Set("a", "k", "ABC"));
  EXPECT_TRUE(doc.Set("a", "k", "abc"));  // values compare with case
  EXPECT_TRUE(doc.Set("a", "lonely", "v"));
  EXPECT_TRUE(doc.Set("b", "new", "  lead and trail  "));
  EXPECT_TRUE(doc.Set("c", "k", "1"));
  EXPECT_EQ(doc.Serialize(),
            "; note\r\n[a]\r\nk=abc\r\nlonely=v\r\n[b]\r\nnew=lead and trail  \r\nx=1\r\n"
            "[c]\r\nk=1\r\n");
}

TEST(ProfileStringValue, CutsToWholeCharactersAndAlwaysEndsTheText) {
  char buffer[260];
  std::memset(buffer, 1, sizeof buffer);
  const std::string value = std::string(258, 'b') + "ポロ";
  ProfileStringValue(std::string_view(value), "", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), std::string(258, 'b'));

  ProfileStringValue(std::string_view("\"  quoted  \""), "", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "  quoted  ");
  ProfileStringValue(std::nullopt, "default  ", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "default");
  ProfileStringValue(std::string_view("abc"), "", buffer, 1);
  EXPECT_STREQ(buffer, "");
  ProfileStringValue(std::string_view("abc"), "", buffer, 0);  // nothing to write into
}

TEST(RepairCp932, ReplacesLoneFirstBytesTogetherWithTheByteAfter) {
  EXPECT_EQ(RepairCp932("a\x81"), "a\x81\x45");
  EXPECT_EQ(RepairCp932("\x81\nb"),
            "\x81\x45"
            "b");
  EXPECT_EQ(RepairCp932("\x81\x20z"), "\x81\x45z");
  EXPECT_EQ(RepairCp932("\x80\xa0\xfd\x82\xa0"), "\x80\xa0\xfd\x82\xa0");
}

TEST(IniProfileStore, ReadsNeverWriteAndAWriteWithoutChangeLeavesTheFile) {
  MemoryProfileFile none;
  IniProfileStore noneStore(none);
  char buffer[16];
  EXPECT_EQ(noneStore.GetInt("a", "k", 4), 4);
  noneStore.GetString("a", "k", "dflt", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_FALSE(none.bytes.has_value());

  MemoryProfileFile file("[a]\r\n\r\nk = 1\r\n");
  IniProfileStore store(file);
  store.WriteString("a", "k", "1");
  EXPECT_EQ(file.replacements, 0);
  EXPECT_EQ(file.bytes, "[a]\r\n\r\nk = 1\r\n");
  store.WriteString("a", "k", "2");
  EXPECT_EQ(file.bytes, "[a]\r\nk=2\r\n");

  // Each call sees the file as it is now, also after someone else changed it.
  file.bytes = "[a]\r\nk=3\r\n";
  EXPECT_EQ(store.GetInt("a", "k", 0), 3);
  file.bytes.reset();
  EXPECT_EQ(store.GetInt("a", "k", 0), 0);

  // A write where there is no file creates it, even with a section of its own.
  MemoryProfileFile fresh;
  IniProfileStore freshStore(fresh);
  freshStore.WriteString("s", "k", "v");
  EXPECT_EQ(fresh.bytes, "[s]\r\nk=v\r\n");
}

TEST(IniDocument, SurvivesMalformedFiles) {
  std::mt19937 random(12345);
  std::string garbage(1 << 16, '\0');
  for (int round = 0; round < 20; ++round) {
    for (char& c : garbage) {
      c = static_cast<char>(random() % 8 == 0 ? "[]=\r\n\x81\"\0"[random() % 8] : random());
    }
    const std::string once = IniDocument::Parse(garbage).Serialize();
    EXPECT_EQ(IniDocument::Parse(once).Serialize(), once) << "written text reads back the same";
  }
  const std::string longLine = "[a]\r\nk=" + std::string(10 << 20, 'c') + "\r\nj=5\r\n";
  const IniDocument doc = IniDocument::Parse(longLine);
  EXPECT_EQ(doc.Find("a", "j"), "5");
  EXPECT_EQ(doc.Find("a", "k")->size(), size_t{10} << 20);
}

}  // namespace
}  // namespace poromeki
