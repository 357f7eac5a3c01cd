// The INI model: how values are read as numbers and text, how names are compared, and what a
// write does to the document. The platform's own behaviour (checked under Wine) is the
// reference for every expectation here.
#include "settings/ini_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "memory_profile_file.h"

namespace poromeki {
namespace {

using testing::MemoryProfileFile;

// A matching pair of quotes comes off first, then a sign and digits, or a lowercase "0x" and hex
// digits, are read up to the first character that does not fit. Text that holds no number there
// gives 0, not the default.
TEST(ProfileIntValue, ReadsNumbersLikeTheProfileFunctions) {
  struct Case {
    const char* text;
    int32_t want;
  };
  // Overflow wraps modulo 2^32 and the low 32 bits are taken as signed: 4294967297 is 2^32 + 1 and
  // gives 1, 2147483648 gives INT32_MIN, and the nine f digits of "0xfffffffff" leave 32 set bits,
  // which is -1.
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
    // No case expects 77, so a default returned by mistake shows up as a failure, above all where
    // 0 is wanted.
    EXPECT_EQ(ProfileIntValue(std::string_view(c.text), 77), c.want) << c.text;
  }
  // 10^100000 is a multiple of 2^32, so it wraps to 0 and the 1 taken off leaves -1.
  const std::string nines(100000, '9');  // 10^100000 - 1, wrapped to 32 bits
  EXPECT_EQ(ProfileIntValue(std::string_view(nines), 77), -1);
  // An empty value, empty quotes or a missing key give the default.
  EXPECT_EQ(ProfileIntValue(std::string_view(""), 77), 77);
  // The quotes are removed before the test for emptiness, so this counts as empty, while a quoted
  // "+" above is text without digits and gives 0.
  EXPECT_EQ(ProfileIntValue(std::string_view("\"\""), 77), 77);
  EXPECT_EQ(ProfileIntValue(std::nullopt, -3), -3);
}

// ASCII letters match in either case even inside Japanese text; a name that is only the start of
// the other is not equal to it.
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
  // Keys before any header belong to the section named "". Blanks around headers, section names,
  // keys and values do not count, nor does text after the closing bracket.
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
  // A key with nothing after its '=' is found with an empty value, which differs from the nullopt
  // of a key that is not there.
  EXPECT_EQ(doc.Find("表示", "empty"), "");
  EXPECT_EQ(doc.Find("表示", "z"), "3");  // "[ゾ" is a line of the section before
  EXPECT_EQ(doc.Find("表ソ|", "ポ"), "\\4");
}

// The writes of one case run in order on one document. The last value needs a character other than
// a space, because the trimming loops in the test call front() and back() without asking whether
// anything is left.
struct WriteCase {
  const char* what;
  std::string before;
  std::vector<std::array<std::string, 3>> writes;  // section, key, value
  std::string after;
};

TEST(IniDocument, AWriteChangesOnlyTheKeysLineOrAddsLinesWhereTheKeyBelongs) {
  // Added lines end in CRLF whatever the rest of the file uses, and they carry no indentation or
  // spaces around the '='. In the third case section "B" finds "[b]", and n=5 lands after " m = 2
  // " but before the blank line.
  const WriteCase cases[] = {
      {"comments and blank lines are kept",
       "; top\r\n\r\n[a]\r\n; about k\r\nk=1\r\n\r\n# end\r\n",
       {{"a", "k", "2"}},
       "; top\r\n\r\n[a]\r\n; about k\r\nk=2\r\n\r\n# end\r\n"},
      {"the line keeps its bytes up to the '=' and its line end",
       "[a]\n  K \t= 1 \n",
       {{"a", "k", "2"}},
       "[a]\n  K \t=2\n"},
      {"odd spacing elsewhere is kept",
       "  [ a ]  \r\nj  =  x  \r\nk=1\r\n\t[b]\r\n m = 2 \r\n\r\n",
       {{"a", "k", "3"}, {"B", "n", "5"}},
       "  [ a ]  \r\nj  =  x  \r\nk=3\r\n\t[b]\r\n m = 2 \r\nn=5\r\n\r\n"},
      {"a key line without '=' gets one after its name",
       "[a]\r\n  k \t\r\n",
       {{"a", "k", "1"}},
       "[a]\r\n  k=1\r\n"},
      {"duplicate sections: the first is written, the second left alone",
       "[a]\r\nk=1\r\n[b]\r\n[A]\r\nk=2\r\nj=3\r\n",
       {{"a", "k", "5"}, {"a", "j", "6"}},
       "[a]\r\nk=5\r\nj=6\r\n[b]\r\n[A]\r\nk=2\r\nj=3\r\n"},
      {"duplicate keys: the first is written",
       "[a]\r\nk=1\r\nk=2\r\n",
       {{"a", "k", "3"}},
       "[a]\r\nk=3\r\nk=2\r\n"},
      {"a new key goes before the blank lines that end its section",
       "[a]\r\nk=1\r\n\r\n\r\n[b]\r\n[c]\r\n\r\nx=1\r\n",
       {{"a", "j", "2"}, {"b", "m", "1"}},
       "[a]\r\nk=1\r\nj=2\r\n\r\n\r\n[b]\r\nm=1\r\n[c]\r\n\r\nx=1\r\n"},
      {"a new key in a file of LF line ends still ends in CRLF",
       "[a]\nk=1\n",
       {{"a", "j", "2"}},
       "[a]\nk=1\nj=2\r\n"},
      {"no final line end: a changed last line stays without one",
       "[a]\r\nk=1",
       {{"a", "k", "2"}},
       "[a]\r\nk=2"},
      {"no final line end: a new key or section comes after a CRLF",
       "[a]\r\nk=1",
       {{"a", "j", "2"}, {"b", "m", "3"}},
       "[a]\r\nk=1\r\nj=2\r\n[b]\r\nm=3\r\n"},
      {"a lone first byte at the end stays, and the new section still starts a line",
       "[a]\r\nk=1\r\n\x81",
       {{"b", "m", "3"}},
       "[a]\r\nk=1\r\n\x81\r\n[b]\r\nm=3\r\n"},
      {"a key of the nameless section goes before the first section",
       "k=1\r\n[a]\r\n",
       {{"", "j", "2"}},
       "k=1\r\nj=2\r\n[a]\r\n"},
      {"second bytes 0x5c, 0x5b and 0x7c in section and key names",
       "[表ソ]\r\nポー=1\r\n[ポ]\r\nソ=2\r\n\r\n[表示]\r\n",
       {{"表ソ", "ポー", "3"}, {"ポ", "ソ", "4"}, {"ポ", "ー", "5"}, {"表示", "ポ", "C:\\表\\"}},
       "[表ソ]\r\nポー=3\r\n[ポ]\r\nソ=4\r\nー=5\r\n\r\n[表示]\r\nポ=C:\\表\\\r\n"},
      {"a value written with trailing blanks is not the same as one without",
       "[a]\r\n",
       {{"a", "k", "  v  "}, {"a", "k", "v"}},
       "[a]\r\nk=v\r\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    IniDocument doc = IniDocument::Parse(c.before);
    EXPECT_EQ(doc.Serialize(), c.before) << "an unchanged document gives its bytes back";
    for (const auto& [section, key, value] : c.writes) {
      // Set tells whether the document changed. Writing "v" over a just written "  v  " must count
      // as a change, so the comparison is with the text as written, not as Find would trim it.
      EXPECT_TRUE(doc.Set(section, key, value)) << key;
    }
    EXPECT_EQ(doc.Serialize(), c.after);
    // Writing the same values again changes nothing, and every value reads back.
    const IniDocument reread = IniDocument::Parse(c.after);
    for (size_t i = 0; i < c.writes.size(); ++i) {
      const auto& [section, key, value] = c.writes[i];
      // A value overwritten later in the case would be a real change if set again, so it is
      // skipped: of "  v  " and "v" only "v" is repeated. Names are compared exactly here, so a
      // case must spell a repeated key the same way each time.
      const bool writtenLater =
          std::any_of(c.writes.begin() + static_cast<std::ptrdiff_t>(i) + 1, c.writes.end(),
                      [&](const auto& w) { return w[0] == section && w[1] == key; });
      if (!writtenLater) {
        EXPECT_FALSE(doc.Set(section, key, value)) << key;
      }
    }
    EXPECT_EQ(doc.Serialize(), c.after);
    const auto& last = c.writes.back();
    // Find gives values without their outer blanks, so the expected value loses them too.
    std::string_view want(last[2]);
    while (want.front() == ' ') {
      want.remove_prefix(1);
    }
    while (want.back() == ' ') {
      want.remove_suffix(1);
    }
    EXPECT_EQ(reread.Find(last[0], last[1]), want);
  }
}

TEST(IniDocument, ALineKeepsItsOriginUntilAWriteChangesItsText) {
  IniDocument doc = IniDocument::Parse("[a]\r\nk=1\r\nj=2");
  doc.Set("a", "k", "5");
  doc.Set("a", "m", "6");  // after j, which gets a line end
  doc.Set("b", "n", "7");
  std::vector<size_t> origins;
  for (const IniDocument::Line& line : doc.Lines()) {
    origins.push_back(line.origin);
  }
  constexpr size_t kNew = IniDocument::kNewLine;
  EXPECT_EQ(origins, (std::vector<size_t>{0, kNew, 2, kNew, kNew, kNew}));
  // Gaining a line end does not count as a change of text, so j keeps origin 2.
  EXPECT_EQ(doc.Lines()[2].end, "\r\n");
  doc.Renumber();
  // Renumbering makes the current positions the origins, so the added "[b]" at index 4 is no
  // longer a new line.
  EXPECT_EQ(doc.Lines()[4].origin, 4u);
}

TEST(ProfileStringValue, CutsToWholeCharactersAndAlwaysEndsTheText) {
  char buffer[260];
  // Filling with nonzero bytes makes a missing terminator visible.
  std::memset(buffer, 1, sizeof buffer);
  // The value has 262 bytes and the buffer room for 259 and the terminator. The 259th byte would
  // be the first half of a two-byte character, so the cut falls back to 258.
  const std::string value = std::string(258, 'b') + "ポロ";
  ProfileStringValue(std::string_view(value), "", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), std::string(258, 'b'));

  // Blanks inside quotes survive, whereas the unquoted default below loses its trailing ones.
  ProfileStringValue(std::string_view("\"  quoted  \""), "", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "  quoted  ");
  ProfileStringValue(std::nullopt, "default  ", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "default");
  // With room for one byte, only the terminator fits.
  ProfileStringValue(std::string_view("abc"), "", buffer, 1);
  EXPECT_STREQ(buffer, "");
  ProfileStringValue(std::string_view("abc"), "", buffer, 0);  // nothing to write into
}

TEST(RepairCp932, ReplacesLoneFirstBytesTogetherWithTheByteAfter) {
  EXPECT_EQ(RepairCp932("a\x81"), "a\x81\x45");
  // The byte after a lone first byte goes even when it is a line feed, so a repair can join two
  // lines. The expected literal is split because "b" would otherwise be read as a further hex
  // digit.
  EXPECT_EQ(RepairCp932("\x81\nb"),
            "\x81\x45"
            "b");
  EXPECT_EQ(RepairCp932("\x81\x20z"), "\x81\x45z");
  // 0x80, 0xa0 and 0xfd do not start a two-byte character in code page 932, and 0x82 0xa0 is a
  // whole one, so nothing is replaced.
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
  // The parsed " 1" counts as "1", so the file is not replaced.
  store.WriteString("a", "k", "1");
  EXPECT_EQ(file.replacements, 0);
  EXPECT_EQ(file.bytes, "[a]\r\n\r\nk = 1\r\n");
  store.WriteString("a", "k", "2");
  EXPECT_EQ(file.bytes, "[a]\r\n\r\nk =2\r\n");
  EXPECT_EQ(file.replacements, 1);

  // The store's own writes are remembered as written while the file holds them, as the
  // platform's functions remember them: "v  " and then "v" are two changes.
  store.WriteString("a", "k", "v  ");
  store.WriteString("a", "k", "v");
  // One earlier replacement and these two make three. Judged by the file alone, "v  " would read
  // as "v" and the second write would look like no change.
  EXPECT_EQ(file.replacements, 3);
  EXPECT_EQ(file.bytes, "[a]\r\n\r\nk =v\r\n");

  // Each call sees the file as it is now, also after someone else changed it.
  file.bytes = "[a]\r\nk=3\r\n";
  // The bytes were changed behind the store's back, so an answer from its remembered document
  // would still be "v" and give 0.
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
  // The fixed seed gives the same garbage on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::string garbage(1 << 16, '\0');
  for (int round = 0; round < 20; ++round) {
    for (char& c : garbage) {
      // About one byte in eight comes from the characters that matter to the parser. The written
      // \0 is the eighth of them, within reach of the index 0 to 7.
      c = static_cast<char>(random() % 8 == 0 ? "[]=\r\n\x81\"\0"[random() % 8] : random());
    }
    IniDocument doc = IniDocument::Parse(garbage);
    EXPECT_EQ(doc.Serialize(), garbage) << "any bytes are given back as they were";
    // As a header this name becomes "[[=]]". It reads back only if the last bracket closes the
    // name and the '=' does not turn the line into a key.
    doc.Set("[=]", "キー", "v");
    const IniDocument reread = IniDocument::Parse(doc.Serialize());
    EXPECT_EQ(reread.Find("[=]", "キー"), "v") << "a write reads back";
    EXPECT_EQ(reread.Serialize(), doc.Serialize());
  }
  // The value is 10 * 2^20 = 10485760 bytes long; it must come back uncut, and the key after it
  // must still be found.
  const std::string longLine = "[a]\r\nk=" + std::string(10 << 20, 'c') + "\r\nj=5\r\n";
  const IniDocument doc = IniDocument::Parse(longLine);
  EXPECT_EQ(doc.Find("a", "j"), "5");
  EXPECT_EQ(doc.Find("a", "k")->size(), size_t{10} << 20);
}

}  // namespace
}  // namespace poromeki
