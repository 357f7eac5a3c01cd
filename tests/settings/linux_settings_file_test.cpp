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

}  // namespace
}  // namespace poromeki
