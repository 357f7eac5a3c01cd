// The store of kept passes apart from the sequencer: a sealed file is found again and a file of
// another key is not; the oldest passes beyond the bound go, and so do temporary files a
// crashed writer left; the cache directory is private, made so when it is not, and refused when
// it is a link.
#include "kept_pass_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "runtime_file.h"

namespace poromeki {
namespace {

namespace fs = std::filesystem;

int OpenDir(const std::string& dir) {
  std::string error;
  return OpenPrivateDirectoryWithParents(dir, &error);
}

class KeptPassStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/poromeki-kept-pass.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string Sealed(const std::string& key, size_t pass, size_t tail) {
    std::string file = KeptPassStore::NewFile(key, pass + tail);
    for (size_t i = KeptPassStore::SamplesOffset(key); i < file.size(); ++i)
      file[i] = static_cast<char>(i * 7);
    KeptPassStore::Seal(file, pass, tail);
    return file;
  }
  static void SetAge(const fs::path& path, time_t secondsAgo) {
    const timespec times[2] = {{std::time(nullptr) - secondsAgo, 0},
                               {std::time(nullptr) - secondsAgo, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / "cache"))
      names.insert(entry.path().filename().string());
    return names;
  }
  fs::path root_;
};

TEST_F(KeptPassStoreTest, ASavedPassIsFoundWithItsCountsAndOnlyUnderItsKey) {
  const std::string dir = (root_ / "cache").string();
  KeptPassStore store(dir, OpenDir(dir));
  ASSERT_TRUE(store.usable());
  const std::string key = std::string("tune\0with a zero", 16);
  ASSERT_EQ(store.Save(key, Sealed(key, 1000, 24)), 0);
  StoredPass found;
  ASSERT_TRUE(store.Find(key, found));
  EXPECT_EQ(found.passSamples, 1000u);
  EXPECT_EQ(found.tailSamples, 24u);
  EXPECT_EQ(found.offset, static_cast<off_t>(KeptPassStore::SamplesOffset(key)));
  char sample[2];
  ASSERT_EQ(pread(found.fd, sample, 2, found.offset + 10), 2);
  EXPECT_EQ(sample[0], static_cast<char>((found.offset + 10) * 7));
  close(found.fd);
  StoredPass none;
  EXPECT_FALSE(store.Find(std::string("tune\0with a one", 15), none));
  EXPECT_EQ(none.fd, -1);
  KeptPassStore unusable("", -1);
  EXPECT_FALSE(unusable.Find(key, none));
  EXPECT_NE(unusable.Save(key, Sealed(key, 10, 0)), 0);
}

TEST_F(KeptPassStoreTest, TheOldestPassesAndStaleTemporaryFilesGo) {
  const std::string dir = (root_ / "cache").string();
  KeptPassStore store(dir, OpenDir(dir));
  ASSERT_TRUE(store.usable());
  std::ofstream(root_ / "cache" / ".left.123.0.tmp") << "half";
  std::ofstream(root_ / "cache" / ".writing.456.0.tmp") << "being written";
  SetAge(root_ / "cache" / ".left.123.0.tmp", 3600);
  std::ofstream(root_ / "cache" / "notes.txt") << "not ours to remove";
  std::set<std::string> newest;
  const int saves = kKeptPassFiles + 3;
  for (int i = 0; i < saves; ++i) {
    const std::string key = "tune " + std::to_string(i);
    ASSERT_EQ(store.Save(key, Sealed(key, 100, 0)), 0);
    const fs::path path = store.PathOf(key);
    SetAge(path, 1000 - i);  // each one newer than the one before
    if (i >= saves - kKeptPassFiles)
      newest.insert(path.filename().string());
  }
  std::set<std::string> want = newest;
  want.insert(".writing.456.0.tmp");
  want.insert("notes.txt");
  EXPECT_EQ(Names(), want);
  // A pass found is the most recently used: the next save keeps it.
  const std::string oldest = "tune " + std::to_string(saves - kKeptPassFiles);
  StoredPass found;
  ASSERT_TRUE(store.Find(oldest, found));
  close(found.fd);
  ASSERT_EQ(store.Save("tune new", Sealed("tune new", 100, 0)), 0);
  EXPECT_TRUE(fs::exists(store.PathOf(oldest)));
  EXPECT_FALSE(fs::exists(store.PathOf("tune " + std::to_string(saves - kKeptPassFiles + 1))));
}

TEST_F(KeptPassStoreTest, TheCacheDirectoryIsPrivateAndNeverALink) {
  const fs::path made = root_ / "a" / "b" / "poromeki";
  int fd = OpenDir(made.string());
  ASSERT_GE(fd, 0);
  close(fd);
  for (const fs::path& dir : {root_ / "a", root_ / "a" / "b", made}) {
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all) << dir;
  }
  // A directory open to others is refused (the pass is then kept for the run only), and left as
  // it is.
  const fs::path open = root_ / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  EXPECT_EQ(OpenDir(open.string()), -1);
  EXPECT_EQ(fs::status(open).permissions() & fs::perms::all, fs::perms::all);
  const fs::path link = root_ / "link";
  fs::create_directory_symlink(made, link);
  EXPECT_EQ(OpenDir(link.string()), -1);
  std::ofstream(root_ / "file") << "x";
  EXPECT_EQ(OpenDir((root_ / "file").string()), -1);
  EXPECT_EQ(OpenDir("relative"), -1);
  EXPECT_FALSE(fs::exists("relative"));
}

}  // namespace
}  // namespace poromeki
