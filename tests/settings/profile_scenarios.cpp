// The settings-file scenario table and its runner (see profile_scenarios.h).
#include "profile_scenarios.h"

#include <cstdio>

namespace poromeki {

namespace {

using Kind = ProfileOp::Kind;

// Builds a read of a number. The default travels in the op's number field, which the runner hands
// to GetInt; the text field stays empty because an integer read has no use for it.
ProfileOp Int(std::string section, std::string key, int32_t defaultValue) {
  return {Kind::Int, std::move(section), std::move(key), "", defaultValue};
}
// Builds a read of a text. Here number is the buffer size in bytes, terminator included, so the
// usual 260 leaves room for 259 bytes and a size of 5 leaves room for four. The default text goes
// in the field that a write uses for its value.
ProfileOp Str(std::string section, std::string key, std::string defaultText, int32_t size = 260) {
  return {Kind::String, std::move(section), std::move(key), std::move(defaultText), size};
}
// Builds a write of one key. The value is handed over exactly as given, spaces and quotes
// included; the 0 in number is filler that the runner does not read for this kind.
ProfileOp Write(std::string section, std::string key, std::string value) {
  return {Kind::Write, std::move(section), std::move(key), std::move(value), 0};
}
// Builds a load of the whole settings record. It names no section or key, since LoadSettings
// decides which ones to read, and its result stays in the runner's record for the ops after it.
ProfileOp Load() {
  return {Kind::Load, "", "", "", 0};
}
// Builds a save of the runner's record as it stands at that point: the values of the last load, or
// the defaults when no load came before.
ProfileOp Save() {
  return {Kind::Save, "", "", "", 0};
}

// The saver's own file, as a save of the defaults writes it.
const std::string kFreshFile =
    "[時刻表示]\r\n１２時間表示=1\r\n[表示間隔]\r\nインターバル(*100msec)=5\r\n"
    "[移動距離]\r\n横方向(*32Pixel)=1\r\n[ＢＧＭ]\r\nＢＧＭあり=1\r\nＢＧＭタイトル=ポロメキ."
    "mid\r\n"
    "[ぴもすけの踊り方]\r\n毎時００分に火を噴く=1\r\n";

// Builds a file in the layout of kFreshFile with chosen values. They are texts, not numbers, so
// that a scenario can pass an empty, quoted or out-of-range one. "1", "5", "1", "1", "ポロメキ.mid",
// "1" gives the bytes of kFreshFile itself; a change to one layout needs the same change in the
// other.
std::string Settings(const std::string& mode, const std::string& interval, const std::string& step,
                     const std::string& bgm, const std::string& file, const std::string& fire) {
  // The texts are joined in unquoted and unescaped, so a CR or LF in an argument would start a new
  // line of the file.
  return "[時刻表示]\r\n１２時間表示=" + mode +
         "\r\n[表示間隔]\r\nインターバル(*100msec)=" + interval +
         "\r\n[移動距離]\r\n横方向(*32Pixel)=" + step + "\r\n[ＢＧＭ]\r\nＢＧＭあり=" + bgm +
         "\r\nＢＧＭタイトル=" + file + "\r\n[ぴもすけの踊り方]\r\n毎時００分に火を噴く=" + fire +
         "\r\n";
}

// Integer texts, each read from its own key of section [n].
const char* const kIntTexts[] = {
    "12",
    "+12",
    "-12",
    " 12 ",
    "\t7\t",
    "12abc",
    "abc",
    "0x10",
    "0X1f",
    "010",
    "1 2",
    "--5",
    "+-5",
    "- 5",
    "2147483647",
    "2147483648",
    "4294967295",
    "4294967297",
    "-2147483648",
    "-2147483649",
    "99999999999999999999",
    "",
    "\"12\"",
    "'12'",
    "１２",
    "12.9",
    "1e3",
    "0",
    "-0",
    " ",
    "\"\"",
    "7;comment",
    "0x1F",
    "0xff",
    "0x",
    "-0x10",
    "+0x10",
    "0xfffffffff",
    "0x1g",
    "0x-1",
    "0xFFFFFFFF",
    "00x10",
    "\" 12\"",
    "\"12",
    "12\"",
    "\v5\f",
    "　12　",
};

// Gives each text a key named after its position: "12" becomes k0=12 and the empty text becomes
// k21= with nothing behind it. IntReads counts the same array the same way, and only this shared
// numbering ties a read to its text. A text inserted in the middle renames the keys of all that
// follow it.
std::string IntFile() {
  std::string file = "[n]\r\n";
  int i = 0;
  for (const char* text : kIntTexts) {
    file += "k" + std::to_string(i++) + "=" + text + "\r\n";
  }
  return file;
}

// Makes one read for each line that IntFile writes, in the same order, under the same section name
// n.
std::vector<ProfileOp> IntReads() {
  std::vector<ProfileOp> ops;
  for (size_t i = 0; i < std::size(kIntTexts); ++i) {
    // No text in the table spells 77, so a 77 in the report shows that the default came back and
    // not a parsed number. A default of 0 could not be told from the entry "0".
    ops.push_back(Int("n", "k" + std::to_string(i), 77));
  }
  return ops;
}

// Text values, each read from its own key of section [s].
const char* const kStringTexts[] = {
    "plain",
    "  spaced  ",
    "\"quoted\"",
    "\" inner \"",
    "\"open",
    "close\"",
    "'single'",
    "a=b",
    "x;y",
    "\"a\"b\"",
    "",
    "\"\"",
    "\t tab \t",
    "ポロメキ.mid",
    "C:\\ピモ\\表.mid",
    "\"",
    "'",
    "\"a'",
    "'a\"",
    "  \"x\"  ",
    "\"\"\"\"",
    "　全角　",
    "\v v \f",
    "=",
    "==v",
    " = v",
};

// The same numbering as IntFile, under section [s]. Texts go in raw, so "a=b" becomes k7=a=b and
// "=" becomes k23==, which puts the split at the first '=' to the test.
std::string StringFile() {
  std::string file = "[s]\r\n";
  int i = 0;
  for (const char* text : kStringTexts) {
    file += "k" + std::to_string(i++) + "=" + text + "\r\n";
  }
  return file;
}

std::vector<ProfileOp> StringReads() {
  std::vector<ProfileOp> ops;
  for (size_t i = 0; i < std::size(kStringTexts); ++i) {
    // DEF is not among the texts, so an empty value, reported as [], can be told from a key that
    // fell back to its default, reported as [DEF].
    ops.push_back(Str("s", "k" + std::to_string(i), "DEF"));
  }
  return ops;
}

std::string Repeat(char c, size_t n) {
  return std::string(n, c);
}

// Appends bytes to out as printable ASCII, leaving what out already holds. Backslashes are doubled
// so that the four characters \x81 in a file do not look like the single byte 0x81. The loop
// variable is unsigned because a negative char would be sign-extended for %02x: 0x81 would become
// ffffff81 and be cut off by the small buffer.
void Escape(std::string& out, const std::string& bytes) {
  for (unsigned char c : bytes) {
    if (c == '\n') {
      // A LF is shown as \n and then also breaks the report line, with two spaces of indent, so a
      // file reads line by line. A CR adds no break, so a file with CR-only line ends stays on one
      // report line.
      out += "\\n\n  ";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      // The longest result is a backslash, an x, two digits and the terminator, five bytes in all.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
}

// Puts a settings record on one report line. The file name is taken up to its first NUL, so the
// array must be terminated, and what lies behind the terminator does not show.
std::string Describe(const ClockSettings& s) {
  std::string bgmFile(s.bgmFile.data());
  std::string out =
      "mode=" + std::to_string(s.displayMode) + " interval=" + std::to_string(s.interval) +
      " step=" + std::to_string(s.horizontalStep) + " bgm=" + std::to_string(s.bgmEnabled) +
      " fire=" + std::to_string(s.fireOnTheHour) + " file=[";
  // Only the file name needs escaping; the other fields are decimal numbers.
  Escape(out, bgmFile);
  return out + "]";
}

}  // namespace

// Builds the table anew on each call, with its 10 MB text. An entry holds a name, the file's first
// bytes (nullopt for no file), the ops and, where given, the exact bytes that must be left.
// Without that last field the report shows the result and judges nothing. An entry's position
// becomes its file number, so inserting one shifts the numbers of those after it.
std::vector<ProfileScenario> ProfileScenarios() {
  // 304 bytes, well over the 259 that fit a 260-byte buffer, so a cut name loses its .mid ending
  // as well.
  const std::string longName = Repeat('a', 300) + ".mid";
  // Texts with NUL bytes need their length spelled out, since a string built from a bare literal
  // stops at the first NUL; the lengths 18 and 22 must follow any edit. Some literals are split
  // before a digit because the escape would swallow it: \0 followed by 5 would be read as the one
  // byte \05. In the cut scenario 258 letters and a two-byte character make 260 bytes, one more
  // than fits beside the terminator, so the cut falls inside that character.
  std::vector<ProfileScenario> table = {
      {"no file: save writes the five sections in order", std::nullopt, {Save()}},
      {"no file: load gives the defaults and leaves no file", std::nullopt, {Load()}},
      {"no file: load then save", std::nullopt, {Load(), Save(), Load()}},
      {"the saver's own file round-trips", kFreshFile, {Load(), Save()}},
      {"flags of 2 and -1 load as 1 and save as 1",
       Settings("1", "5", "1", "2", "x.mid", "-1"),
       {Load(), Save()}},
      {"out-of-range values load and save unchanged",
       Settings("7", "0", "40", "0", "y.mid", "0"),
       {Load(), Save()}},
      {"comments, blank lines, other sections and keys stay",
       "; my settings\r\n\r\n[other]\r\nfoo=bar\r\n# hash comment\r\n[時刻表示]\r\n"
       "extra=1\r\n１２時間表示=2\r\nafter=3\r\n\r\n[表示間隔]\r\n; about the interval\r\n"
       "インターバル(*100msec)=9\r\n\r\n[tail]\r\nz=1\r\n",
       {Load(), Write("時刻表示", "１２時間表示", "3"),
        Write("表示間隔", "インターバル(*100msec)", "50"), Save()},
       // The save writes the loaded 2 and 9 back over 3 and 50.
       "; my settings\r\n\r\n[other]\r\nfoo=bar\r\n# hash comment\r\n[時刻表示]\r\n"
       "extra=1\r\n１２時間表示=2\r\nafter=3\r\n\r\n[表示間隔]\r\n; about the interval\r\n"
       "インターバル(*100msec)=9\r\n\r\n[tail]\r\nz=1\r\n"
       "[移動距離]\r\n横方向(*32Pixel)=1\r\n[ＢＧＭ]\r\nＢＧＭあり=1\r\nＢＧＭタイトル=ポロメキ."
       "mid\r\n"
       "[ぴもすけの踊り方]\r\n毎時００分に火を噴く=1\r\n"},
      {"odd spacing around names and values",
       "  [時刻表示]  \r\n  １２時間表示  =  2  \r\n[ 表示間隔 "
       "]\r\nインターバル(*100msec)\t=\t8\r\n",
       {Load(), Write("時刻表示", "１２時間表示", "3"),
        Write("表示間隔", "インターバル(*100msec)", "6")},
       "  [時刻表示]  \r\n  １２時間表示  =3\r\n[ 表示間隔 ]\r\nインターバル(*100msec)\t=6\r\n"},
      {"duplicate sections and keys: the first wins",
       "[表示間隔]\r\nインターバル(*100msec)=11\r\nインターバル(*100msec)=12\r\n[移動距離]\r\n"
       "横方向(*32Pixel)=2\r\n[表示間隔]\r\nインターバル(*100msec)=13\r\n",
       {Load(), Write("表示間隔", "インターバル(*100msec)", "20"), Load()}},
      {"a key only in the second of duplicate sections is added to the first",
       "[a]\r\nk=1\r\n[b]\r\nm=1\r\n[A]\r\nj=2\r\n",
       {Int("a", "j", 9), Write("a", "j", "3"), Int("a", "j", 9)}},
      {"mixed case in names",
       "[BgM]\r\nKEY=1\r\n[移動距離]\r\n横方向(*32PIXEL)=3\r\n[表示間隔]\r\nインターバル(*100MSEC)="
       "9\r\n",
       {Int("bgm", "key", 0), Int("BGM", "Key", 0), Load(), Write("bGm", "kEy", "2"),
        Write("移動距離", "横方向(*32Pixel)", "4")}},
      {"full-width letters are not folded",
       "[ｂｇｍ]\r\nｂｇｍあり=0\r\nＢＧＭタイトル=lower.mid\r\n",
       {Load(), Int("ＢＧＭ", "ｂｇｍあり", 5)}},
      {"a section line without its bracket starts no section",
       "[時刻表示\r\n１２時間表示=2\r\n[表示間隔]\r\nインターバル(*100msec)=7\r\n",
       {Load(), Write("時刻表示", "１２時間表示", "3")}},
      {"integer texts", IntFile(), IntReads()},
      {"text values", StringFile(), StringReads()},
      {"a key line without '=' and an empty key",
       "[s]\r\nlonely\r\n=v\r\nk=1\r\n",
       {Str("s", "lonely", "DEF"), Int("s", "k", 0), Write("s", "lonely", "x")}},
      {"empty values give the integer default", Settings("", "", "", "", "", ""), {Load(), Save()}},
      {"a long file name is cut to 259 bytes",
       Settings("1", "5", "1", "1", longName, "1"),
       {Load(), Save(), Load()}},
      {"a double-byte character across the cut",
       "[s]\r\nk=" + Repeat('b', 258) + "ポロ\r\n",
       {Str("s", "k", "", 260), Str("s", "k", "", 10)}},
      {"line ends: LF only and no final line end",
       "[時刻表示]\n１２時間表示=2\n[表示間隔]\nインターバル(*100msec)=8",
       {Load(), Write("表示間隔", "インターバル(*100msec)", "9"), Write("new", "k", "v")},
       "[時刻表示]\n１２時間表示=2\n[表示間隔]\nインターバル(*100msec)=9\r\n[new]\r\nk=v\r\n"},
      {"writing into the last section of a file without a final line end",
       "[a]\r\nk=1",
       {Write("a", "j", "2"), Write("a", "k", "3")}},
      {"new keys go after the section's last key",
       "[a]\r\nk=1\r\n\r\n; comment of b\r\n[b]\r\nm=1\r\n",
       {Write("a", "j", "2"), Write("b", "n", "3")},
       // A comment is a key without a value of the section it is in.
       "[a]\r\nk=1\r\n\r\n; comment of b\r\nj=2\r\n[b]\r\nm=1\r\nn=3\r\n"},
      {"byte-order mark (UTF-8)",
       "\xef\xbb\xbf[a]\r\nk=5\r\n",
       {Int("a", "k", 0), Write("a", "k", "6")}},
      {"lines before the first section",
       "k=1\r\nfree text\r\n[a]\r\nk=2\r\n",
       {Int("a", "k", 0), Write("a", "k", "3")}},
      {"bytes 0x5c, 0x5b, 0x5d and 0x7c inside names and values",
       "[表ソ]\r\nポ=表\\\r\n",
       {Str("表ソ", "ポ", "DEF"), Write("表ソ", "ポ", "ソ]["), Str("表ソ", "ポ", "DEF")}},
      {"a value with the same text is rewritten", "[a]\r\nk = 1 \r\n", {Write("a", "k", "1")}},
      {"case of Greek and Cyrillic letters",
       "[Α]\r\nк=1\r\n",
       {Int("α", "К", 0), Int("Α", "к", 0)}},
      {"odd section lines",
       "[a] trailing\r\nk=1\r\n[b]]\r\nk=2\r\n[]\r\nk=3\r\n[[c]]\r\nk=4\r\n [ d e ] \r\nk=5\r\n"
       "[f;g]\r\nk=6\r\n[　h　]\r\nk=7\r\n",
       {Int("a", "k", 0), Int("b]", "k", 0), Int("b", "k", 0), Int("", "k", 0), Int("[c", "k", 0),
        Int("[c]", "k", 0), Int("d e", "k", 0), Int("f;g", "k", 0), Int("h", "k", 0),
        Int("　h　", "k", 0), Write("b]", "k", "9"), Write("", "k", "8")},
       "k=8\r\n[a] trailing\r\nk=1\r\n[b]]\r\nk=9\r\n[]\r\nk=3\r\n[[c]]\r\nk=4\r\n [ d e ] "
       "\r\nk=5\r\n[f;g]\r\nk=6\r\n[　h　]\r\nk=7\r\n"},
      {"odd key lines",
       "[a]\r\na b=1\r\n k =2\r\n;c=3\r\n#d=4\r\n　e　=5\r\n\tf\t=6\r\n",
       {Int("a", "a b", 0), Int("a", "k", 0), Int("a", ";c", 0), Int("a", "#d", 0),
        Int("a", "e", 0), Int("a", "　e　", 0), Int("a", "f", 0), Write("a", "k", "7")},
       "[a]\r\na b=1\r\n k =7\r\n;c=3\r\n#d=4\r\n　e　=5\r\n\tf\t=6\r\n"},
      {"CR-only line ends",
       "[a]\rk=1\rj=2\r",
       {Int("a", "k", 0), Int("a", "j", 0), Write("a", "j", "3")},
       "[a]\rk=1\rj=3\r"},
      {"an empty file", "", {Load(), Save()}},
      {"a file of blank lines",
       "\r\n  \r\n\t\r\n",
       {Write("a", "k", "1")},
       "\r\n  \r\n\t\r\n[a]\r\nk=1\r\n"},
      {"NUL bytes inside lines",
       std::string("[a]\r\nk=1\0 2\r\nj=3\r\n", 18),
       {Int("a", "k", 0), Int("a", "j", 0), Write("a", "j", "4")},
       std::string("[a]\r\nk=1\0 2\r\nj=4\r\n", 18)},
      {"bytes that are no code page 932 text",
       "[a]\r\nk=\x80\xa0\xfd\xfe\xff\r\nj=\x81\r\nm=\x81\x20\r\n",
       {Str("a", "k", "DEF"), Str("a", "j", "DEF"), Str("a", "m", "DEF"), Write("a", "j", "5")},
       // The lone first byte of j's line takes the CR with it, so the LF ends that line.
       "[a]\r\nk=\x80\xa0\xfd\xfe\xff\r\nj=5\nm=\x81\x20\r\n"},
      {"a 10 MB line",
       "[a]\r\nk=" + Repeat('c', 10 << 20) + "\r\nj=5\r\n",
       {Str("a", "k", "DEF"), Int("a", "j", 0), Write("a", "j", "6")}},
      {"byte-order mark with UTF-8 names",
       "\xef\xbb\xbf"
       "\x5b\xe6\x99\x82\xe5\x88\xbb\xe8\xa1\xa8\xe7\xa4\xba\x5d"
       "\r\n"
       "\xef\xbc\x91\xef\xbc\x92\xe6\x99\x82\xe9\x96\x93\xe8\xa1\xa8\xe7\xa4\xba\x3d\x32"
       "\r\n"
       "\x5b\xef\xbc\xa2\xef\xbc\xa7\xef\xbc\xad\x5d"
       "\r\n"
       "\xef\xbc\xa2\xef\xbc\xa7\xef\xbc\xad\xe3\x82\xbf\xe3\x82\xa4\xe3\x83\x88\xe3\x83\xab\x3d"
       "\xe6\x9b\xb2.mid"
       "\r\n",
       {Load(), Save()}},
      {"UTF-16 byte-order mark",
       std::string("\xff\xfe[\0a\0]\0\r\0\n\0k\0=\0"
                   "5\0\r\0\n\0",
                   22),
       {Int("a", "k", 0), Write("a", "k", "6")}},
      {"UTF-16 big-endian byte-order mark",
       std::string("\xfe\xff\0[\0a\0]\0\r\0\n\0k\0=\0"
                   "5\0\r\0\n",
                   22),
       {Int("a", "k", 0), Write("a", "k", "6")}},
      {"a key line without '=' before the same key with a value",
       "[a]\r\nk\r\nk=5\r\n",
       {Int("a", "k", 9), Str("a", "k", "DEF"), Write("a", "k", "6")}},
      {"a quoted file name with spaces inside",
       Settings("1", "5", "1", "1", "\" my song.mid \"", "1"),
       {Load(), Save(), Load()}},
      {"more section lines",
       "[a]=5\r\nk=1\r\n[b=c]\r\nk=2\r\n]x[\r\nk=3\r\n",
       {Int("a", "k", 0), Int("a]=5", "k", 0), Int("b=c", "k", 0), Int("b=c", "]x[", 0),
        Write("a", "k", "4")},
       "[a]=5\r\nk=4\r\n[b=c]\r\nk=2\r\n]x[\r\nk=3\r\n"},
      {"control bytes around values",
       "[a]\r\nk=\x1c"
       "5\x1f\r\nj=\x7f"
       "6\r\nm=\x01"
       "7\r\n",
       {Str("a", "k", "DEF"), Str("a", "j", "DEF"), Str("a", "m", "DEF"), Int("a", "k", 0)}},
      {"a write of the same value in other case",
       "[a]\r\nk=ABC\r\n\r\n",
       {Write("a", "k", "abc")},
       "[a]\r\nk=abc\r\n\r\n"},
      {"written values keep their spaces and quotes",
       "[a]\r\n",
       {Write("a", "k", "  v  "), Write("a", "q", "\" x \""), Str("a", "k", "DEF"),
        Str("a", "q", "DEF"), Write("a", "k", "v")}},
      {"a written value with spaces", "[a]\r\n", {Write("a", "k", "  v  ")}},
      {"a written value with quotes", std::nullopt, {Write("a", "k", "\"q\"")}},
      {"more defaults",
       std::nullopt,
       {Str("a", "k", "\"d"), Str("a", "k", "'d'"), Str("a", "k", " \"d\""),
        Str("a", "k", "\"d\" ")}},
      {"defaults with spaces and quotes",
       std::nullopt,
       {Str("a", "k", "  d  "), Str("a", "k", "\"d\""), Str("a", "k", "d  "),
        Str("a", "k", "0123456789", 5)}},
      {"quotes and spaces before a number",
       "[a]\r\nk=\"\t12\"\r\nj=' -3'\r\nm=\"+\"\r\n",
       {Int("a", "k", 0), Int("a", "j", 0), Int("a", "m", 9)}},
      {"a lead byte at the end of the file",
       "[a]\r\nk=1\r\nj=\x81",
       {Int("a", "k", 0), Str("a", "j", "DEF"), Write("a", "k", "2")},
       "[a]\r\nk=2\r\nj=\x81"},
      {"a lead byte before a line end",
       "[a]\r\nk=\x81\nj=1\r\n",
       {Str("a", "k", "DEF"), Int("a", "j", 0), Write("a", "j", "2")},
       // "k=\x81\nj=1" is one line: the first byte takes the LF with it.
       "[a]\r\nk=\x81\nj=1\r\nj=2\r\n"},
  };
  return table;
}

// Runs one scenario from a fresh file to its report. The same index must go to all three host
// calls, because it is what names the file that is prepared, opened and read back.
std::string RunProfileScenario(const ProfileScenario& scenario, int index, ScenarioHost& host) {
  std::string out = "## " + scenario.name + "\n";
  // Must come before the store is opened, so that the store meets this scenario's bytes, or no
  // file, and not what an earlier run left.
  host.PutFile(index, scenario.initial);
  // One record serves all ops of the scenario. That is why a save without a load writes the
  // defaults, and why load, write 3, save puts the loaded 2 back over the 3.
  ClockSettings record = DefaultClockSettings();
  {
    // The inner block ends the store's life before the file is read back, so whatever the store
    // does on destruction is already in the reported bytes. All ops share this one store, so a
    // read after a write goes through the object that wrote.
    std::unique_ptr<ProfileStore> store = host.OpenStore(index);
    for (const ProfileOp& op : scenario.ops) {
      switch (op.kind) {
        case Kind::Int: {
          const int32_t value = store->GetInt(op.section.c_str(), op.key.c_str(), op.number);
          out += "int [";
          // The closing bracket goes in with the names, so key k of section a with the value 5
          // reads: int [a] k -> 5. Names are escaped because many of them hold bytes outside
          // ASCII.
          Escape(out, op.section + "] " + op.key);
          out += " -> " + std::to_string(value) + "\n";
          break;
        }
        case Kind::String: {
          // Wine leaves the byte after a cut double-byte character as it was; a zeroed buffer
          // shows the same text either way.
          std::string buffer(static_cast<size_t>(op.number), '\0');
          // The size passed counts the terminator's place, as Str defines it.
          store->GetString(op.section.c_str(), op.key.c_str(), op.text.c_str(), buffer.data(),
                           buffer.size());
          out += "str [";
          Escape(out, op.section + "] " + op.key);
          out += " -> [";
          // Going through c_str stops at the first NUL. The whole buffer would add an escaped \x00
          // for every unused byte, 255 of them after "plain".
          Escape(out, std::string(buffer.c_str()));
          out += "]\n";
          break;
        }
        case Kind::Write:
          store->WriteString(op.section.c_str(), op.key.c_str(), op.text.c_str());
          out += "write [";
          // The value is shown as it was handed to the store, not as the store kept it; a later
          // read or the file listing shows that.
          Escape(out, op.section + "] " + op.key + " = " + op.text);
          out += "\n";
          break;
        case Kind::Load:
          // Updates the shared record in place, which is what a later save writes.
          LoadSettings(record, *store);
          out += "load " + Describe(record) + "\n";
          break;
        case Kind::Save:
          // Writes from the record and not from the file's present values, so it can undo writes
          // made since the load.
          SaveSettings(record, *store);
          out += "save\n";
          break;
      }
    }
  }
  // An absent file and an empty one stay apart here: the first is reported as "no file", the
  // second as a file of 0 bytes.
  const std::optional<std::string> bytes = host.GetFile(index);
  const std::string label = scenario.kept ? "file left" : "file";
  if (scenario.kept) {
    // Both sides are optional, so a missing file compares unequal to the expected bytes and gives
    // "no". A mismatch only shows in the report; the run goes on and signals no error.
    out += std::string("kept: ") + (bytes == scenario.kept ? "yes" : "no") + "\n";
  }
  // Files over 4096 bytes are reported by size and hash, which keeps the 10 MB line out of the
  // report. A file of exactly 4096 bytes is still printed in full.
  if (bytes && bytes->size() > 4096) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : *bytes) {
      // The XOR has to come before the multiplication for FNV-1a, and the product wraps modulo
      // 2^32, which unsigned arithmetic guarantees. The bytes are read as unsigned so that 0x81
      // does not go in as 0xffffff81.
      hash = (hash ^ c) * 16777619u;
    }
    out += label + " (" + std::to_string(bytes->size()) + " bytes, hash " + std::to_string(hash) +
           ")\n";
  } else if (bytes) {
    // The two spaces match the indent that Escape adds after each LF, so the first line of the
    // file lines up with the rest.
    out += label + " (" + std::to_string(bytes->size()) + " bytes):\n  ";
    Escape(out, *bytes);
    out += "\n";
  } else {
    out += "no file\n";
  }
  return out;
}

// Runs the table in order and joins the reports. Files are numbered from 0, so each scenario has
// its own and none sees the bytes of another.
std::string RunProfileScenarios(ScenarioHost& host) {
  std::string out;
  int index = 0;
  for (const ProfileScenario& scenario : ProfileScenarios()) {
    out += RunProfileScenario(scenario, index++, host);
  }
  return out;
}

}  // namespace poromeki
