// The Linux programs' own files: a private directory is made 0700 and refused when it is a link,
// another user's or open to others; a file in it is never opened through a link (symbolic or
// hard) planted at its name (its target stays as it was); a whole-file read reports a failing
// read (EIO) instead of taking it for the end; making directories reports a part that is a file.
#include "runtime_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace poromeki {
namespace {

namespace fs = std::filesystem;

class RuntimeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/poromeki-runtime-file.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  // A missing file reads as an empty string too, so compare only with text that is not empty.
  static std::string Contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The temporary stream is closed at the end of the statement, so the text is in the file when
  // this returns.
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  fs::path root_;
};

// The program's directory is made, the session's runtime directory above it is not.
TEST_F(RuntimeFileTest, MakesThePrivateDirectoryAt0700ButNotItsParent) {
  // With no mask the modes seen below are the ones the code asked for; a mask of 077 would turn a
  // careless 0666 into 0600 and hide it. The mask belongs to the whole process, so it is put back
  // before the first assertion that can leave the test.
  const mode_t mask = umask(0);
  std::string error;
  const std::string dir = (root_ / "poromeki").string();
  const int fd = OpenPrivateFile(dir + "/idle.pid", O_RDWR | O_CREAT, &error);
  const int missing = OpenPrivateFile((root_ / "gone" / "poromeki" / "idle.pid").string(),
                                      O_RDWR | O_CREAT, &error);
  umask(mask);
  ASSERT_GE(fd, 0) << error;
  close(fd);
  EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir + "/idle.pid").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(missing, -1);
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(root_ / "gone"));
}

// A link planted at the name, symbolic or hard (another name of a file of this user's, whose
// contents a pid file's truncation would lose), is refused.
TEST_F(RuntimeFileTest, ALinkPlantedAtTheFileLeavesItsTargetUnchanged) {
  const fs::path dir = root_ / "poromeki";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms::owner_all);
  const fs::path target = root_ / "precious";
  Write(target, "keep me\n");
  struct Link {
    void (*make)(const fs::path&, const fs::path&);
    const char* said;
  };
  const Link links[] = {
      {[](const fs::path& to, const fs::path& at) { fs::create_symlink(to, at); }, "symbolic link"},
      {[](const fs::path& to, const fs::path& at) { fs::create_hard_link(to, at); }, "hard link"},
  };
  for (const Link& link : links) {
    for (const char* name : {"idle.pid", "music.lock"}) {
      fs::remove(dir / name);
      link.make(target, dir / name);
      std::string error;
      const int fd = OpenPrivateFile((dir / name).string(), O_RDWR | O_CREAT, &error);
      EXPECT_EQ(fd, -1);
      EXPECT_NE(error.find(link.said), std::string::npos) << error;
      EXPECT_EQ(Contents(target), "keep me\n");
    }
  }
}

TEST_F(RuntimeFileTest, RefusesADirectoryThatIsNotPrivate) {
  const fs::path dir = root_ / "poromeki";
  fs::create_directory(dir);
  // The rows share one directory and run in order, each changing what the row before left. chmod
  // sets the exact mode whatever the umask, which a mode given to mkdir would not.
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* says;
  } const cases[] = {
      {"mode 0777", [&] { chmod(dir.c_str(), 0777); }, "open to other users (mode 0777)"},
      {"mode 0750", [&] { chmod(dir.c_str(), 0750); }, "open to other users (mode 0750)"},
      {"another owner",
       [&] {
         // Back to a private mode after the 0750 row, so that the owner is the only thing left to
         // refuse.
         chmod(dir.c_str(), 0700);
         // Only root can give a directory away; for other users the loop skips the row once this
         // has run.
         if (geteuid() == 0) {
           ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
         }
       },
       "belongs to another user"},
      {"a link to a private directory",
       [&] {
         // The link needs the directory's name, so the directory goes first. The link's target is
         // private and the test's own, which leaves the link as the one reason to refuse.
         fs::remove_all(dir);
         fs::create_directory(root_ / "elsewhere");
         fs::permissions(root_ / "elsewhere", fs::perms::owner_all);
         fs::create_directory_symlink(root_ / "elsewhere", dir);
       },
       "is not a directory"},
  };
  for (const Case& c : cases) {
    c.make();
    // The comparison needs a std::string: two char pointers would be compared by address.
    if (std::string(c.what) == "another owner" && geteuid() != 0)
      continue;  // no directory of another user can be made here
    std::string error;
    EXPECT_EQ(OpenPrivateFile((dir / "idle.pid").string(), O_RDWR | O_CREAT, &error), -1) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
    // Matters in the link row, where a file made through the link would turn up in the target
    // directory.
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "idle.pid")) << c.what;
  }
  // Without a directory of one's own to test on, one of root's.
  if (geteuid() != 0) {
    std::string error;
    EXPECT_EQ(OpenPrivateDirectory("/", false, &error), -1);
    EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
  }
}

TEST_F(RuntimeFileTest, AMissingFileOrDirectoryIsNotMadeWithoutOCreat) {
  // Starts filled to show that the call empties it: without O_CREAT a missing file is an ordinary
  // answer, told by errno alone and not by a message. First the directory is missing, then only
  // the file in it.
  std::string error = "x";
  EXPECT_EQ(OpenPrivateFile((root_ / "poromeki" / "idle.pid").string(), O_RDWR, &error), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(fs::exists(root_ / "poromeki"));
  fs::create_directory(root_ / "poromeki");
  fs::permissions(root_ / "poromeki", fs::perms::owner_all);
  EXPECT_EQ(OpenPrivateFile((root_ / "poromeki" / "idle.pid").string(), O_RDWR, &error), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(error, "");
}

TEST_F(RuntimeFileTest, RefusesAFileThatIsNotARegularFile) {
  const fs::path dir = root_ / "poromeki";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms::owner_all);
  // On Linux a FIFO opened with O_RDWR does not wait for a second end, so the test cannot hang
  // here. Mode 0600 keeps permissions out of the question.
  ASSERT_EQ(mkfifo((dir / "idle.pid").c_str(), 0600), 0);
  std::string error;
  EXPECT_EQ(OpenPrivateFile((dir / "idle.pid").string(), O_RDWR | O_CREAT, &error), -1);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST_F(RuntimeFileTest, RefusesAFileOfAnotherUserInItsOwnDirectory) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can give a file to another user";
  const fs::path dir = root_ / "poromeki";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms::owner_all);
  // Another user's file planted where the lock and the pid file live, in either open mode.
  Write(dir / "idle.pid", "4242\n");
  ASSERT_EQ(chown((dir / "idle.pid").c_str(), 65534, 65534), 0);
  for (const int flags : {O_RDWR | O_CREAT, O_RDWR, O_RDONLY}) {
    std::string error;
    errno = 0;
    EXPECT_EQ(OpenPrivateFile((dir / "idle.pid").string(), flags, &error), -1) << flags;
    EXPECT_EQ(errno, EPERM) << flags;
    EXPECT_NE(error.find("not a regular file of this user's own"), std::string::npos) << error;
  }
  int why = 0;
  EXPECT_EQ(ReadWholeFile((dir / "idle.pid").string(), &why), std::string("4242\n"));
}

TEST_F(RuntimeFileTest, AWholeFileReadReportsAFailingRead) {
  // Reading this process's memory at address 0 fails with EIO, as a bad disk does.
  const int fd = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string bytes;
  EXPECT_EQ(ReadWhole(fd, &bytes), EIO);
  close(fd);
  int error = 0;
  EXPECT_FALSE(ReadWholeFile("/proc/self/mem", &error));
  EXPECT_EQ(error, EIO);
  EXPECT_FALSE(ReadWholeFile((root_ / "missing").string(), &error));
  EXPECT_EQ(error, ENOENT);
  // Linux lets a directory be opened for reading and fails the read with EISDIR, so the EINVAL
  // expected here is not simply that read's error passed on.
  EXPECT_FALSE(ReadWholeFile(root_.string(), &error));
  EXPECT_EQ(error, EINVAL);
  // Long enough that buffers of 4096 or 65536 bytes need several reads, whose pieces must be
  // joined in full.
  Write(root_ / "f", std::string(200000, 'x'));
  EXPECT_EQ(ReadWholeFile((root_ / "f").string(), &error), std::string(200000, 'x'));
}

TEST_F(RuntimeFileTest, MakeDirectoriesReportsAPartThatIsAFile) {
  Write(root_ / "file", "");
  EXPECT_EQ(MakeDirectories((root_ / "file" / "sub").string(), 0700), ENOTDIR);
  // mkdir reports EEXIST for a file and for a directory alike. The two must be told apart: a file
  // in the last place is ENOTDIR, a directory already there is success.
  EXPECT_EQ(MakeDirectories((root_ / "file").string(), 0700), ENOTDIR);
  EXPECT_EQ(MakeDirectories((root_ / "a" / "b" / "c").string(), 0700), 0);
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "c"));
  EXPECT_EQ(MakeDirectories((root_ / "a" / "b").string(), 0700), 0);  // already there
}

TEST(RuntimeDir, IsUnderAnAbsoluteXdgRuntimeDirOnly) {
  EXPECT_EQ(RuntimeDirFor("/run/user/1000"), "/run/user/1000/poromeki");
  // An empty result stands for no runtime directory; unset, empty and relative values all give it.
  EXPECT_EQ(RuntimeDirFor(nullptr), "");
  EXPECT_EQ(RuntimeDirFor(""), "");
  EXPECT_EQ(RuntimeDirFor("run/user"), "");
}

}  // namespace
}  // namespace poromeki
