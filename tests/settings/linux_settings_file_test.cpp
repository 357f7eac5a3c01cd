// The Linux settings file: its default path, a load that creates nothing, a save that creates the
// directory, a replacement that is never half done, and hostile files (FIFOs, unreadable or
// read-only files, links, odd byte counts) that a save never damages.
#include "settings_store.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "memory_profile_file.h"
#include "text_encoding.h"

namespace poromeki {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class LinuxSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/poromeki-settings-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  size_t EntriesIn(const fs::path& directory) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(directory), {}));
  }

  fs::path root_;
};

TEST(SettingsPathFor, FollowsXdgConfigHomeThenHome) {
  const std::string name = Utf8(u8"poromeki/ポロメキ.ini");
  EXPECT_EQ(SettingsPathFor("/x/conf", "/home/u"), "/x/conf/" + name);
  EXPECT_EQ(SettingsPathFor(nullptr, "/home/u"), "/home/u/.config/" + name);
  EXPECT_EQ(SettingsPathFor("", "/home/u"), "/home/u/.config/" + name);
  EXPECT_EQ(SettingsPathFor("relative/conf", "/home/u"), "/home/u/.config/" + name);
  EXPECT_FALSE(SettingsPathFor(nullptr, nullptr).empty());
}

TEST_F(LinuxSettingsFile, LoadCreatesNothingAndSaveCreatesTheDirectoryAndFile) {
  const fs::path path = root_ / "deep" / "poromeki" / "settings.ini";
  FileProfileStore store(path.string());
  ClockSettings s;
  LoadSettings(s, store);
  EXPECT_FALSE(fs::exists(root_ / "deep"));

  SaveSettings(s, store);
  EXPECT_EQ(ReadBytes(path), testing::kFreshSettingsFile);
  EXPECT_EQ(EntriesIn(path.parent_path()), 1u) << "no temporary file is left behind";
  EXPECT_EQ(fs::status(path.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(LinuxSettingsFile, AReplacementKeepsTheFilesPermissionsAndALinkStaysALink) {
  const fs::path target = root_ / "real.ini";
  const fs::path link = root_ / "link.ini";
  WriteBytes(target, "[a]\r\nk=1\r\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(target, link);

  FileProfileStore store(link.string());
  store.WriteString("a", "k", "2");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), "[a]\r\nk=2\r\n");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A link may lead into a directory that is not there (a disk not mounted, a moved folder): a
// save writes nothing there and makes no directory on the link's far side, only the directory
// of the settings path itself.
TEST_F(LinuxSettingsFile, ASaveThroughADanglingLinkMakesNoDirectoryWhereItLeads) {
  const struct {
    const char* name;
    fs::path target;
    fs::path notMade;
  } cases[] = {
      {"relative", "gone/deeper/target.ini", root_ / "config" / "gone"},
      {"absolute", root_ / "elsewhere" / "target.ini", root_ / "elsewhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = root_ / "config" / "settings.ini";
    fs::create_directories(link.parent_path());
    fs::create_symlink(c.target, link);
    FileProfileStore store(link.string());
    SaveSettings(DefaultClockSettings(), store);
    EXPECT_FALSE(fs::exists(c.notMade)) << "a directory was made through the link";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), c.target);
    EXPECT_EQ(EntriesIn(link.parent_path()), 1u) << "a temporary file is left behind";
    fs::remove_all(root_ / "config");
  }
}

TEST_F(LinuxSettingsFile, AFileThatCannotBeWrittenLosesNothing) {
  // The target is a directory: the rename fails, and nothing else is touched.
  const fs::path blocked = root_ / "blocked.ini";
  fs::create_directory(blocked);
  WriteBytes(blocked / "inside", "keep");
  FileProfileStore store(blocked.string());
  SaveSettings(DefaultClockSettings(), store);
  EXPECT_EQ(ReadBytes(blocked / "inside"), "keep");
  EXPECT_EQ(EntriesIn(root_), 1u) << "the temporary file is removed";

  // Below a regular file no directory can be made.
  WriteBytes(root_ / "plain", "plain");
  FileProfileStore below((root_ / "plain" / "x.ini").string());
  SaveSettings(DefaultClockSettings(), below);
  EXPECT_EQ(ReadBytes(root_ / "plain"), "plain");
}

// A read that fails part way (EIO, a bad disk) is not the file's end: the settings are the
// defaults, the next save leaves the file alone (taken whole, the bytes read before the failure
// would replace it and the rest of its lines be lost), and both say so.
TEST_F(LinuxSettingsFile, AFailedReadLeavesTheFileAloneAndSaysSo) {
  const fs::path link = root_ / "settings.ini";
  const fs::path real = root_ / "real.ini";
  const std::string lines = "[Other]\r\nkept=1\r\n[Settings]\r\nmode=2\r\n";
  WriteBytes(real, lines);
  // Reading this process's memory at address 0 fails with EIO.
  fs::create_symlink("/proc/self/mem", link);
  SettingsFile file(link.string());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(file.Read(), std::nullopt);
  EXPECT_EQ(file.Read(), std::nullopt);
  // The same file, read whole, at the moment of the save.
  fs::remove(link);
  fs::create_symlink(real, link);
  file.Replace(IniDocument::Parse("[Settings]\r\nmode=3\r\n"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadBytes(real), lines);
  EXPECT_EQ(said, "poromeki: cannot read " + link.string() +
                      ": Input/output error; it is left as it is\nporomeki: " + link.string() +
                      " was not saved: it could not be read\n");
  // Once it reads again, it is saved again.
  ASSERT_TRUE(file.Read());
  file.Replace(IniDocument::Parse("[Settings]\r\nmode=3\r\n"));
  EXPECT_EQ(ReadBytes(real), "[Settings]\r\nmode=3\r\n");
}

TEST_F(LinuxSettingsFile, AnInterruptedSaveLeavesTheOldFileOrTheNewOne) {
  const fs::path path = root_ / "settings.ini";
  ClockSettings a = DefaultClockSettings();
  ClockSettings b = DefaultClockSettings();
  b.displayMode = 2;
  b.interval = 50;
  b.bgmFile.fill('\0');
  std::string longName(250, 'n');
  std::copy(longName.begin(), longName.end(), b.bgmFile.begin());
  {
    FileProfileStore store(path.string());
    SaveSettings(a, store);
  }
  const std::string bytesA = ReadBytes(path);
  {
    FileProfileStore store(path.string());
    SaveSettings(b, store);
  }
  const std::string bytesB = ReadBytes(path);

  std::mt19937 random(7);
  for (int round = 0; round < 30; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FileProfileStore store(path.string());
      for (int i = 0;; ++i) {
        SaveSettings(i % 2 == 0 ? a : b, store);
      }
    }
    usleep(static_cast<useconds_t>(random() % 3000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = ReadBytes(path);
    EXPECT_TRUE(now == bytesA || now == bytesB)
        << "round " << round << ": " << now.size() << " bytes";
  }
}

TEST_F(LinuxSettingsFile, AFileWithAByteOrderMarkIsReadAndWrittenAsUtf8) {
  const fs::path path = root_ / "utf8.ini";
  WriteBytes(path, "\xef\xbb\xbf" + Utf8(u8"[ＢＧＭ]\r\nＢＧＭタイトル=曲.mid\r\n"));
  FileProfileStore store(path.string());
  ClockSettings s;
  LoadSettings(s, store);
  EXPECT_STREQ(s.bgmFile.data(), "曲.mid");  // code page 932 in the record
  store.WriteString("ＢＧＭ", "ＢＧＭあり", "0");
  EXPECT_EQ(ReadBytes(path),
            "\xef\xbb\xbf" + Utf8(u8"[ＢＧＭ]\r\nＢＧＭタイトル=曲.mid\r\nＢＧＭあり=0\r\n"));
}

// A file without a byte-order mark is UTF-8 when it holds text beyond ASCII and all of it is
// valid UTF-8; any other (pure ASCII, code page 932, broken UTF-8) is code page 932. A save keeps
// the encoding it was read in; what it adds is in that encoding too.
TEST_F(LinuxSettingsFile, AFileWithoutAByteOrderMarkIsUtf8WhenAllItsTextIsUtf8) {
  const std::string utf8Hand =
      Utf8(u8"; é 〜\n[時刻表示]\n１２時間表示=3\n[ＢＧＭ]\nＢＧＭタイトル=曲.mid\n");
  const std::string cp932Hand =
      "; x\n[時刻表示]\n１２時間表示=3\n[ＢＧＭ]\nＢＧＭタイトル=曲.mid\n";
  const struct {
    const char* name;
    std::string bytes;
    const char* encoding;  // as EncodingRead() gives it
    int32_t mode;
    const char* bgmFile;  // code page 932
    std::string saved;    // after writing "１２時間表示" = 2
  } cases[] = {
      {"UTF-8", utf8Hand, "UTF-8 without a byte-order mark", 3, "曲.mid",
       Utf8(u8"; é 〜\n[時刻表示]\n１２時間表示=2\n[ＢＧＭ]\nＢＧＭタイトル=曲.mid\n")},
      {"UTF-8, last line without its end", utf8Hand.substr(0, utf8Hand.size() - 1),
       "UTF-8 without a byte-order mark", 3, "曲.mid",
       Utf8(u8"; é 〜\n[時刻表示]\n１２時間表示=2\n[ＢＧＭ]\nＢＧＭタイトル=曲.mid")},
      {"code page 932", cp932Hand, "code page 932", 3, "曲.mid",
       "; x\n[時刻表示]\n１２時間表示=2\n[ＢＧＭ]\nＢＧＭタイトル=曲.mid\n"},
      {"pure ASCII", "; ascii only\n", "code page 932", 1, "ポロメキ.mid",
       "; ascii only\n[時刻表示]\r\n１２時間表示=2\r\n"},
      {"UTF-8 with a stray byte", utf8Hand + "\xff", "code page 932", 1, "ポロメキ.mid", ""},
      {"UTF-8 cut inside a character", utf8Hand + "\xe6\x9b", "code page 932", 1, "ポロメキ.mid",
       ""},
      {"empty", "", "code page 932", 1, "ポロメキ.mid", "[時刻表示]\r\n１２時間表示=2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root_ / "settings.ini";
    WriteBytes(path, c.bytes);
    FileProfileStore store(path.string());
    ClockSettings s;
    LoadSettings(s, store);
    EXPECT_STREQ(store.file().EncodingRead(), c.encoding);
    EXPECT_EQ(s.displayMode, c.mode);
    EXPECT_STREQ(s.bgmFile.data(), c.bgmFile);
    store.WriteString("時刻表示", "１２時間表示", "2");
    if (!c.saved.empty()) {
      EXPECT_EQ(ReadBytes(path), c.saved);
    }
    FileProfileStore again(path.string());
    ClockSettings reread;
    LoadSettings(reread, again);
    EXPECT_EQ(reread.displayMode, 2);
    EXPECT_STREQ(again.file().EncodingRead(), c.encoding) << "the save kept the encoding";
  }
  FileProfileStore none((root_ / "none.ini").string());
  ClockSettings s;
  LoadSettings(s, none);
  EXPECT_STREQ(none.file().EncodingRead(), "no file");
}

TEST_F(LinuxSettingsFile, AUtf8FileKeepsTheBytesOfEveryLineASaveDidNotChange) {
  // "〜" (U+301C) comes back from code page 932 as "～" (U+FF5E), and "é" has no code page 932
  // character at all: only lines kept as they were keep them.
  const fs::path path = root_ / "utf8.ini";
  const std::string bom = "\xef\xbb\xbf";
  const std::string head = Utf8(u8"; 〜 é\n\n[ＢＧＭ]\nＢＧＭタイトル=曲〜.mid\n");
  WriteBytes(path, bom + head + Utf8(u8"[時刻表示]\n１２時間表示 = 2\n; 〜\n"));
  FileProfileStore store(path.string());
  ClockSettings s;
  LoadSettings(s, store);
  EXPECT_EQ(s.displayMode, 2);
  SaveSettings(s, store);
  const std::string added =
      Utf8(u8"[表示間隔]\r\nインターバル(*100msec)=5\r\n[移動距離]\r\n横方向(*32Pixel)=1\r\n") +
      Utf8(u8"[ぴもすけの踊り方]\r\n毎時００分に火を噴く=1\r\n");
  // (Those characters cannot go into a test macro: its text is code page 932.)
  const std::string first = bom + Utf8(u8"; 〜 é\n\n[ＢＧＭ]\nＢＧＭタイトル=曲〜.mid\n") +
                            Utf8(u8"ＢＧＭあり=1\r\n[時刻表示]\n１２時間表示 = 2\n; 〜\n") + added;
  EXPECT_EQ(ReadBytes(path), first);

  // A second save through the same store, after its own first one.
  s.displayMode = 3;
  s.interval = 50;
  SaveSettings(s, store);
  const std::string second =
      bom + Utf8(u8"; 〜 é\n\n[ＢＧＭ]\nＢＧＭタイトル=曲〜.mid\nＢＧＭあり=1\r\n[時刻表示]\n") +
      Utf8(u8"１２時間表示 =3\n; 〜\n[表示間隔]\r\nインターバル(*100msec)=50\r\n") +
      Utf8(u8"[移動距離]\r\n横方向(*32Pixel)=1\r\n[ぴもすけの踊り方]\r\n") +
      Utf8(u8"毎時００分に火を噴く=1\r\n");
  EXPECT_EQ(ReadBytes(path), second);
}

TEST_F(LinuxSettingsFile, ASaveOfTheValuesTheFileHoldsDoesNotReplaceIt) {
  const fs::path path = root_ / "same.ini";
  const std::string hand = "; mine\r\n\r\n[時刻表示]\r\n １２時間表示 = 1 \r\n\r\n";
  for (const std::string& start : {std::string(), hand}) {
    SCOPED_TRACE(start);
    fs::remove(path);
    FileProfileStore store(path.string());
    if (!start.empty()) {
      WriteBytes(path, start);
    }
    SaveSettings(DefaultClockSettings(), store);  // fills in what is missing
    const std::string bytes = ReadBytes(path);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    FileProfileStore again(path.string());
    ClockSettings s;
    LoadSettings(s, again);
    SaveSettings(s, again);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(bytes.substr(0, start.size()), start);
  }
}

// The settings a hostile-file save writes, and the file they make where none was (code page 932).
ClockSettings ChangedSettings() {
  ClockSettings s = DefaultClockSettings();
  s.displayMode = 2;
  s.interval = 20;
  s.horizontalStep = 3;
  s.bgmEnabled = 0;
  s.fireOnTheHour = 0;
  return s;
}
const std::string kChangedFresh =
    "[時刻表示]\r\n１２時間表示=2\r\n[表示間隔]\r\nインターバル(*100msec)=20\r\n"
    "[移動距離]\r\n横方向(*32Pixel)=3\r\n[ＢＧＭ]\r\nＢＧＭあり=0\r\nＢＧＭタイトル=ポロメキ."
    "mid\r\n[ぴもすけの踊り方]\r\n毎時００分に火を噴く=0\r\n";
// A hand-made file with a section of its own and a comment.
const std::string kHandFile = "; mine\r\n[他]\r\nx=1\r\n[表示間隔]\r\nインターバル(*100msec)=7\r\n";
// kHandFile after that save.
const std::string kHandFileSaved =
    "; mine\r\n[他]\r\nx=1\r\n[表示間隔]\r\nインターバル(*100msec)=20\r\n"
    "[時刻表示]\r\n１２時間表示=2\r\n[移動距離]\r\n横方向(*32Pixel)=3\r\n[ＢＧＭ]\r\nＢＧＭあり=0"
    "\r\nＢＧＭタイトル=ポロメキ.mid\r\n[ぴもすけの踊り方]\r\n毎時００分に火を噴く=0\r\n";

std::string Encoded(const std::string& cp932, const char* encoding) {
  return ConvertText(cp932, encoding, "CP932").value();
}

struct HostileCase {
  const char* name;
  mode_t umask;
  // Makes what lies at dir/"settings.ini" (the path the store is given).
  std::function<void(const fs::path& dir)> make;
  const char* checked;  // the file looked at afterwards, in dir
  // What the load gives: the hand-made file's interval, or the defaults.
  int32_t loadedInterval;
  // The bytes and mode of the checked file after the save; for a FIFO only the type counts.
  std::string bytes;
  mode_t mode;
  bool pathIsLink = false;
};

void MakeFile(const fs::path& path, const std::string& bytes, mode_t mode) {
  WriteBytes(path, bytes);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

const std::string kUtf8Bom = "\xef\xbb\xbf";
const std::string kUtf16LeBom = "\xff\xfe";
const std::string kUtf16BeBom = "\xfe\xff";

std::vector<HostileCase> HostileCases() {
  return {
      {"fifo", 022,
       [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "settings.ini").c_str(), 0644), 0); },
       "settings.ini", 5, "", S_IFIFO | 0644},
      {"unreadable (000)", 022,
       [](const fs::path& d) { MakeFile(d / "settings.ini", kHandFile, 0); }, "settings.ini", 5,
       kHandFile, S_IFREG | 0},
      {"read-only (0444)", 022,
       [](const fs::path& d) { MakeFile(d / "settings.ini", kHandFile, 0444); }, "settings.ini", 7,
       kHandFile, S_IFREG | 0444},
      {"write-only (0200)", 022,
       [](const fs::path& d) { MakeFile(d / "settings.ini", kHandFile, 0200); }, "settings.ini", 5,
       kHandFile, S_IFREG | 0200},
      {"new file, umask 077", 077, [](const fs::path&) {}, "settings.ini", 5, kChangedFresh,
       S_IFREG | 0600},
      {"new file, umask 022", 022, [](const fs::path&) {}, "settings.ini", 5, kChangedFresh,
       S_IFREG | 0644},
      {"new file, umask 002", 002, [](const fs::path&) {}, "settings.ini", 5, kChangedFresh,
       S_IFREG | 0664},
      {"existing 0640 under umask 077", 077,
       [](const fs::path& d) { MakeFile(d / "settings.ini", kHandFile, 0640); }, "settings.ini", 7,
       kHandFileSaved, S_IFREG | 0640},
      {"link to a file", 022,
       [](const fs::path& d) {
         MakeFile(d / "real.ini", kHandFile, 0600);
         fs::create_symlink("real.ini", d / "settings.ini");
       },
       "real.ini", 7, kHandFileSaved, S_IFREG | 0600, true},
      {"link to a link to a file", 022,
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         MakeFile(d / "sub" / "real.ini", kHandFile, 0600);
         fs::create_symlink("real.ini", d / "sub" / "hop.ini");
         fs::create_symlink(d / "sub" / "hop.ini", d / "settings.ini");
       },
       "sub/real.ini", 7, kHandFileSaved, S_IFREG | 0600, true},
      {"dangling link, umask 027", 027,
       [](const fs::path& d) { fs::create_symlink("target.ini", d / "settings.ini"); },
       "target.ini", 5, kChangedFresh, S_IFREG | 0640, true},
      {"link to a read-only file", 022,
       [](const fs::path& d) {
         MakeFile(d / "real.ini", kHandFile, 0444);
         fs::create_symlink("real.ini", d / "settings.ini");
       },
       "real.ini", 7, kHandFile, S_IFREG | 0444, true},
      {"link to a FIFO", 022,
       [](const fs::path& d) {
         ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
         fs::create_symlink("fifo", d / "settings.ini");
       },
       "fifo", 5, "", S_IFIFO | 0600, true},
      {"directory", 022, [](const fs::path& d) { fs::create_directory(d / "settings.ini"); },
       "settings.ini", 5, "", S_IFDIR | 0755},
      {"link to /dev/zero", 022,
       [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "settings.ini"); },
       "settings.ini", 5, "", S_IFLNK | 0777, true},
      {"link to a directory", 022,
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         fs::create_symlink("sub", d / "settings.ini");
       },
       "sub", 5, "", S_IFDIR | 0755, true},
      {"UTF-8 with a byte-order mark", 022,
       [](const fs::path& d) {
         MakeFile(d / "settings.ini", kUtf8Bom + Encoded(kHandFile, "UTF-8"), 0600);
       },
       "settings.ini", 7, kUtf8Bom + Encoded(kHandFileSaved, "UTF-8"), S_IFREG | 0600},
      {"UTF-8 without a byte-order mark", 022,
       [](const fs::path& d) { MakeFile(d / "settings.ini", Encoded(kHandFile, "UTF-8"), 0600); },
       "settings.ini", 7, Encoded(kHandFileSaved, "UTF-8"), S_IFREG | 0600},
      {"UTF-16LE", 022,
       [](const fs::path& d) {
         MakeFile(d / "settings.ini", kUtf16LeBom + Encoded(kHandFile, "UTF-16LE"), 0600);
       },
       "settings.ini", 7, kUtf16LeBom + Encoded(kHandFileSaved, "UTF-16LE"), S_IFREG | 0600},
      {"UTF-16BE", 022,
       [](const fs::path& d) {
         MakeFile(d / "settings.ini", kUtf16BeBom + Encoded(kHandFile, "UTF-16BE"), 0600);
       },
       "settings.ini", 7, kUtf16BeBom + Encoded(kHandFileSaved, "UTF-16BE"), S_IFREG | 0600},
      // The stray last byte is no character: the lines before it are kept, the new ones follow
      // on whole code units.
      {"UTF-16LE of odd length", 022,
       [](const fs::path& d) {
         MakeFile(d / "settings.ini", kUtf16LeBom + Encoded(kHandFile, "UTF-16LE") + "Z", 0600);
       },
       "settings.ini", 7, kUtf16LeBom + Encoded(kHandFileSaved, "UTF-16LE"), S_IFREG | 0600},
      {"UTF-16BE of odd length, last line without its end", 022,
       [](const fs::path& d) {
         const std::string hand = kHandFile.substr(0, kHandFile.size() - 2);
         MakeFile(d / "settings.ini", kUtf16BeBom + Encoded(hand, "UTF-16BE") + "\x01", 0600);
       },
       "settings.ini", 7, kUtf16BeBom + Encoded(kHandFileSaved, "UTF-16BE"), S_IFREG | 0600},
  };
}

// Runs f in a child process that must end within the time given: a load or save that blocks is
// a failure, not a hung test.
bool EndsWithin(int seconds, const std::function<void()>& f) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(static_cast<unsigned>(seconds));
    f();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(LinuxSettingsFile, HostileFilesAreNeverBlockedOnNorDamaged) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_ / "case";
    fs::create_directory(dir);
    c.make(dir);
    const fs::path path = dir / "settings.ini";
    const mode_t kept = umask(c.umask);
    // Load and save in a child, which also keeps the umask change out of this process.
    EXPECT_TRUE(EndsWithin(20, [&] {
      FileProfileStore store(path.string());
      ClockSettings s;
      LoadSettings(s, store);
      if (s.interval != c.loadedInterval || s.displayMode != 1) {
        _exit(3);
      }
      SaveSettings(ChangedSettings(), store);
      // The save says whether it reached the file: exactly when the file holds the new values.
      const bool written = S_ISREG(c.mode) && c.bytes != kHandFile;
      if (store.SaveFailed() == written) {
        _exit(4);
      }
      ClockSettings again;
      LoadSettings(again, store);
      _exit(0);
    })) << "the load or save failed, blocked or did not say how the save went";
    umask(kept);

    struct stat info {};
    ASSERT_EQ(lstat((dir / c.checked).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & (S_IFMT | 07777), c.mode) << std::oct << info.st_mode;
    if (S_ISREG(c.mode)) {
      EXPECT_EQ(ReadBytes(dir / c.checked), c.bytes);
    }
    EXPECT_EQ(fs::is_symlink(path), c.pathIsLink);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
          << entry.path() << " is left behind";
    }
    // A saved file reads back with the six values.
    if (S_ISREG(c.mode) && c.bytes != kHandFile) {
      FileProfileStore store(path.string());
      ClockSettings s;
      LoadSettings(s, store);
      const ClockSettings expected = ChangedSettings();
      EXPECT_EQ(s.displayMode, expected.displayMode);
      EXPECT_EQ(s.interval, expected.interval);
      EXPECT_EQ(s.horizontalStep, expected.horizontalStep);
      EXPECT_EQ(s.bgmEnabled, expected.bgmEnabled);
      EXPECT_STREQ(s.bgmFile.data(), expected.bgmFile.data());
      EXPECT_EQ(s.fireOnTheHour, expected.fireOnTheHour);
    }
    chmod((dir / c.checked).c_str(), 0600);
    fs::remove_all(dir);
  }
}

// A file too large to be a settings file is not read at all (a sparse one of 300 MB would take
// seconds and gigabytes): it counts as unreadable, is said so, and is not saved over.
TEST_F(LinuxSettingsFile, AFileTooLargeIsNeitherReadNorSavedOver) {
  const fs::path path = root_ / "settings.ini";
  for (const uintmax_t size : {uintmax_t{kLargestSettingsFile} + 1, uintmax_t{300} << 20}) {
    SCOPED_TRACE(size);
    WriteBytes(path, "[時刻表示]\r\n１２時間表示=2\r\n");
    fs::resize_file(path, size);
    ::testing::internal::CaptureStderr();
    FileProfileStore store(path.string());
    ClockSettings s;
    LoadSettings(s, store);
    EXPECT_EQ(s.displayMode, 1) << "the file was read";
    SaveSettings(ChangedSettings(), store);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.SaveFailed());
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_NE(said.find("cannot read " + path.string() + ": File too large"), std::string::npos)
        << said;
  }
  // At the bound it is read.
  WriteBytes(path, "[時刻表示]\r\n１２時間表示=2\r\n");
  fs::resize_file(path, kLargestSettingsFile);
  FileProfileStore store(path.string());
  ClockSettings s;
  LoadSettings(s, store);
  EXPECT_EQ(s.displayMode, 2);
}

// In a shared directory (sticky, writable by all) another user's link leads nowhere: a save
// neither appends to the file it names nor makes one there. This user's own link is followed.
// As root, which can give a link to another user.
TEST_F(LinuxSettingsFile, AnotherUsersLinkIsNeverFollowed) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "giving a link to another user needs root";
  }
  const fs::path shared = root_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const fs::path victim = root_ / "victim.ini";
  WriteBytes(victim, kHandFile);
  const fs::path missing = root_ / "made.ini";
  const struct {
    const char* name;
    fs::path target;
  } cases[] = {{"to an existing file", victim}, {"dangling", missing}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = shared / "settings.ini";
    fs::create_symlink(c.target, link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    ::testing::internal::CaptureStderr();
    FileProfileStore store(link.string());
    SaveSettings(ChangedSettings(), store);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.SaveFailed());
    EXPECT_EQ(ReadBytes(victim), kHandFile);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_symlink(link));
    // The same link of this user's own is followed.
    ASSERT_EQ(lchown(link.c_str(), 0, 0), 0);
    FileProfileStore own(link.string());
    SaveSettings(ChangedSettings(), own);
    EXPECT_FALSE(own.SaveFailed());
    EXPECT_NE(ReadBytes(c.target), kHandFile);
    fs::remove(link);
    WriteBytes(victim, kHandFile);
    fs::remove(missing);
  }
}

}  // namespace
}  // namespace poromeki
