// The Linux settings file: its default path, a load that creates nothing, a save that creates the
// directory, and a replacement that is never half done.
#include "settings_store.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "memory_profile_file.h"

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

}  // namespace
}  // namespace poromeki
