// The session's music lock: one holder at a time, the next one takes it when the holder lets go,
// and a lock that cannot be made never keeps the music off; where the lock and the kept pass go.
#include "session_music.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace poromeki {
namespace {

namespace fs = std::filesystem;

class SessionMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/poromeki-session-music.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(SessionMusicTest, OneHolderAtATimeAndTheNextTakesOver) {
  const std::string path = MusicLockPathFor(root_.c_str());
  auto first = std::make_unique<SessionMusicLock>(path);
  SessionMusicLock second(path);
  SessionMusicLock third(path);
  EXPECT_TRUE(first->TryTake());
  EXPECT_FALSE(second.TryTake());
  EXPECT_FALSE(second.TryTake()) << "a try is no take";
  EXPECT_FALSE(third.TryTake());
  EXPECT_TRUE(first->TryTake()) << "the holder keeps it";
  struct stat info {};
  ASSERT_EQ(stat((root_ / "poromeki").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  first.reset();  // the holder ends
  EXPECT_TRUE(second.TryTake());
  EXPECT_FALSE(third.TryTake());
  EXPECT_TRUE(second.held());
  EXPECT_FALSE(third.held());
}

TEST_F(SessionMusicTest, ALockThatCannotBeMadeLetsTheMusicPlay) {
  std::ofstream(root_ / "plain") << "x";
  for (const std::string& path :
       {std::string(), (root_ / "plain" / "poromeki" / "music.lock").string()}) {
    SessionMusicLock a(path), b(path);
    EXPECT_TRUE(a.TryTake()) << path;
    EXPECT_TRUE(b.TryTake()) << path;
  }
}

// A link planted at the lock's name, or a directory open to others, is never used: the target
// stays as it was, the music plays, and the lock says why.
TEST_F(SessionMusicTest, ALinkAtTheLockOrADirectoryOpenToOthersIsNotUsed) {
  const std::string path = MusicLockPathFor(root_.c_str());
  fs::create_directory(root_ / "poromeki");
  fs::permissions(root_ / "poromeki", fs::perms::owner_all);
  std::ofstream(root_ / "precious") << "keep me";
  fs::create_symlink(root_ / "precious", path);
  {
    SessionMusicLock lock(path);
    EXPECT_TRUE(lock.TryTake());
    EXPECT_NE(lock.error().find("symbolic link"), std::string::npos) << lock.error();
  }
  std::ifstream in(root_ / "precious");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  fs::remove(path);
  fs::permissions(root_ / "poromeki", fs::perms::all);
  SessionMusicLock open(path);
  EXPECT_TRUE(open.TryTake());
  EXPECT_NE(open.error().find("open to other users"), std::string::npos) << open.error();
  EXPECT_FALSE(fs::exists(path));
}

TEST(SessionMusicPaths, FollowTheXdgDirectories) {
  EXPECT_EQ(MusicLockPathFor("/run/user/1000"), "/run/user/1000/poromeki/music.lock");
  EXPECT_EQ(MusicLockPathFor(nullptr), "");
  EXPECT_EQ(MusicLockPathFor(""), "");
  EXPECT_EQ(MusicLockPathFor("run/user"), "");
  EXPECT_EQ(MusicCacheDirFor("/x/cache", "/home/u"), "/x/cache/poromeki");
  EXPECT_EQ(MusicCacheDirFor(nullptr, "/home/u"), "/home/u/.cache/poromeki");
  EXPECT_EQ(MusicCacheDirFor("", "/home/u"), "/home/u/.cache/poromeki");
  EXPECT_EQ(MusicCacheDirFor("relative", "/home/u"), "/home/u/.cache/poromeki");
  EXPECT_EQ(MusicCacheDirFor(nullptr, nullptr), "");
  EXPECT_EQ(MusicCacheDirFor(nullptr, "relative"), "");
}

}  // namespace
}  // namespace poromeki
