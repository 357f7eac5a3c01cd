// The background music player's commands and states, on a sequencer that records every call.
#include "music/bgm_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace poromeki {
namespace {

// Drives a BgmPlayer against a fake sequencer and compares the exact commands it sends, in order.
// Every SendCommand becomes one Call, while file searches are logged apart from them. A test
// steers the player by setting results, searchResult and nextId before the step that reads them.
// No notice arrives by itself: tests pass each one to OnNotify by hand, so everything runs on one
// thread without waiting. The log keeps growing until it is cleared, so a test of a later step
// clears the opening commands first.
struct Call {
  uint32_t device;
  uint32_t command;
  uint32_t flags;
  uintptr_t callback;
  uint32_t deviceType;
  // A copy of the name, so the record does not depend on the caller's buffer after the call; a
  // null name is stored as "".
  std::string element;
  // Compares all six fields, so a stray flag, callback or device type fails a test as surely as a
  // wrong command.
  bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{dev " << c.device << " cmd 0x" << std::hex << c.command << " flags 0x" << c.flags
            << std::dec << " cb " << c.callback << " type " << c.deviceType << " '" << c.element
            << "'}";
}

// The full path the fake search gives for `name`, `length` characters long.
std::string Found(const std::string& name, size_t length) {
  std::string path = "/d/" + name;
  // Cuts as well as pads: "/d/tune.mid" has 11 characters, so length 20 adds nine x's, while
  // length 1 leaves just "/".
  path.resize(length, 'x');
  return path;
}

class RecordingSequencer : public Sequencer {
 public:
  uint32_t SendCommand(uint32_t device, uint32_t command, uint32_t flags,
                       MciParams& params) override {
    calls.push_back({device, command, flags, params.callback, params.deviceType,
                     params.elementName ? params.elementName : ""});
    // An id is handed out only when the open succeeds. Looking up a command with no entry in
    // results inserts 0, so success is the default.
    if (command == MCI_OPEN && results[MCI_OPEN] == 0)
      params.openedDeviceId = nextId;
    return results[command];
  }
  uint32_t SearchFile(const char* fileName, uint32_t bufferLength, char* buffer) override {
    searched.push_back(fileName);
    offered.push_back(bufferLength);
    // The path is written only if it fits with its terminating null: with a buffer of 255, a
    // result of 254 fills it exactly, and 255 leaves it untouched.
    if (searchResult > 0 && searchResult < bufferLength) {
      std::string path = Found(fileName, searchResult);
      std::memcpy(buffer, path.c_str(), path.size() + 1);
    }
    return searchResult;
  }

  std::vector<Call> calls;
  std::vector<std::string> searched;
  std::vector<uint32_t> offered;
  std::map<uint32_t, uint32_t> results;  // command -> result, 0 unless set
  uint32_t searchResult = 20;
  uint32_t nextId = 7;
};

// Nonzero, so a play carrying the player's window differs from the other commands, which are
// expected with callback 0.
constexpr uintptr_t kWindow = 0x5150;

Call Open(const std::string& path) {
  return {0, MCI_OPEN, 0x3202, 0, MCI_DEVTYPE_SEQUENCER, path};
}
// Matches only if the test set notifyWindow to kWindow before the play.
Call PlayCmd(uint32_t device) {
  return {device, MCI_PLAY, MCI_NOTIFY, kWindow, 0, ""};
}
Call Stop(uint32_t device) {
  return {device, MCI_STOP, 0, 0, 0, ""};
}
Call Seek(uint32_t device) {
  return {device, MCI_SEEK, MCI_SEEK_TO_START, 0, 0, ""};
}
Call Close(uint32_t device) {
  return {device, MCI_CLOSE, MCI_WAIT, 0, 0, ""};
}

class BgmPlayerTest : public ::testing::Test {
 protected:
  // A player with device 7 open and playing, the calls so far forgotten.
  void StartPlaying(int32_t repeat) {
    player.notifyWindow = kWindow;
    player.Play("tune.mid", repeat);
    // A failed ASSERT leaves only this helper, not the calling test, and the log is then not
    // cleared.
    ASSERT_EQ(player.deviceId, 7);
    seq.calls.clear();
  }
  RecordingSequencer seq;
  // Declared after seq because it is built on it: members are constructed in this order and
  // destroyed in reverse.
  BgmPlayer player{seq};
};

TEST_F(BgmPlayerTest, ConstructionOpensNothing) {
  EXPECT_EQ(player.deviceId, 0);
  EXPECT_TRUE(seq.calls.empty());
}

TEST_F(BgmPlayerTest, PlayFindsTheFileOpensTheSequencerByNumberAndPlaysWithANotice) {
  seq.searchResult = 24;
  seq.nextId = 0xBEEF0009;  // only the low 16 bits are the device
  player.notifyWindow = kWindow;
  char name[260] = "tune";  // no extension: searched for as it is
  player.Play(name, 1);
  EXPECT_EQ(seq.searched, std::vector<std::string>{"tune"});
  EXPECT_EQ(seq.offered, std::vector<uint32_t>{255});
  EXPECT_THAT(seq.calls, ::testing::ElementsAre(Open(Found("tune", 24)), PlayCmd(9)));
  EXPECT_EQ(player.deviceId, 9);
  EXPECT_EQ(player.fileName, name);
  EXPECT_EQ(player.repeat, 1);
}

TEST_F(BgmPlayerTest, SearchResultsDecideWhetherTheDeviceIsOpened) {
  struct Case {
    uint32_t result;
    bool opens;
  } cases[] = {{0, false}, {1, true}, {254, true}, {255, false}, {256, false}, {4000, false}};
  for (const Case& c : cases) {
    // A fresh sequencer and player for each case, so a device left open by one case cannot add a
    // stop and close to the next.
    RecordingSequencer s;
    s.searchResult = c.result;
    BgmPlayer p(s);
    p.Play("x.mid", 1);
    EXPECT_EQ(p.deviceId, c.opens ? 7 : 0) << "search result " << c.result;
    // Two calls are the open and the play; a search that fails or does not fit must send neither.
    EXPECT_EQ(s.calls.size(), c.opens ? 2u : 0u) << "search result " << c.result;
  }
}

TEST_F(BgmPlayerTest, RefusedOpenLeavesThePlayerClosed) {
  seq.results[MCI_OPEN] = 275;
  player.Play("tune.mid", 1);
  EXPECT_EQ(player.deviceId, 0);
  EXPECT_EQ(seq.calls.size(), 1u);
  // A closed player also has deviceId 0, so comparing ids alone would accept this notice and send
  // commands to device 0.
  player.OnNotify(MCI_NOTIFY_SUCCESSFUL, 0);  // device 0: no command at all
  player.OnNotify(MCI_NOTIFY_FAILURE, 0);
  EXPECT_EQ(seq.calls.size(), 1u);
}

TEST_F(BgmPlayerTest, RefusedPlayClosesTheDeviceAgain) {
  // The open has already succeeded here, so without the close the device would stay open with
  // nothing playing on it.
  seq.results[MCI_PLAY] = 339;
  player.notifyWindow = kWindow;
  player.Play("tune.mid", 1);
  EXPECT_THAT(seq.calls, ::testing::ElementsAre(Open(Found("tune.mid", 20)), PlayCmd(7), Close(7)));
  EXPECT_EQ(player.deviceId, 0);
}

TEST_F(BgmPlayerTest, PlayOverAnOpenDeviceStopsAndClosesItFirst) {
  StartPlaying(1);
  // A new id lets the late notices for 7 below be told from notices about the new play.
  seq.nextId = 8;
  player.Play("next.mid", 0);
  EXPECT_THAT(seq.calls,
              ::testing::ElementsAre(Stop(7), Close(7), Open(Found("next.mid", 20)), PlayCmd(8)));
  EXPECT_EQ(player.deviceId, 8);
  seq.calls.clear();
  player.OnNotify(MCI_NOTIFY_ABORTED, 7);  // the old play's notice, late
  player.OnNotify(MCI_NOTIFY_SUCCESSFUL, 7);
  EXPECT_TRUE(seq.calls.empty());
  EXPECT_EQ(player.deviceId, 8);
}

TEST_F(BgmPlayerTest, NoticeTable) {
  // Any nonzero repeat loops, even -5. An abort sends nothing and keeps the device open, whereas
  // unknown codes close it just as a failure does. Cut to 16 bits, 0x10001 would read as 1, a
  // success, and wrongly restart the tune.
  struct Case {
    uint32_t code;
    int32_t repeat;
    std::vector<Call> calls;
    uint16_t deviceAfter;
  } cases[] = {
      {MCI_NOTIFY_SUCCESSFUL, 1, {Stop(7), Seek(7), PlayCmd(7)}, 7},
      {MCI_NOTIFY_SUCCESSFUL, -5, {Stop(7), Seek(7), PlayCmd(7)}, 7},
      {MCI_NOTIFY_SUCCESSFUL, 0, {Stop(7), Close(7)}, 0},
      {MCI_NOTIFY_ABORTED, 1, {}, 7},
      {MCI_NOTIFY_ABORTED, 0, {}, 7},
      {MCI_NOTIFY_SUPERSEDED, 1, {Close(7)}, 0},
      {MCI_NOTIFY_FAILURE, 1, {Close(7)}, 0},
      {0, 1, {Close(7)}, 0},
      {3, 1, {Close(7)}, 0},
      {5, 1, {Close(7)}, 0},        // aborted and successful together is not "aborted"
      {0x10001, 1, {Close(7)}, 0},  // compared as a whole 32-bit value
      {0xFFFFFFFF, 0, {Close(7)}, 0},
  };
  for (const Case& c : cases) {
    RecordingSequencer s;
    BgmPlayer p(s);
    p.notifyWindow = kWindow;
    p.Play("tune.mid", c.repeat);
    s.calls.clear();
    p.OnNotify(c.code, 7);
    EXPECT_EQ(s.calls, c.calls) << "code " << c.code << " repeat " << c.repeat;
    EXPECT_EQ(p.deviceId, c.deviceAfter) << "code " << c.code << " repeat " << c.repeat;
  }
}

TEST_F(BgmPlayerTest, TheDeviceIsTheLow16BitsOfTheNotice) {
  StartPlaying(1);
  // A failure would close device 7 if it matched, so an empty log proves the notice was ignored.
  // The low 16 bits of 0x10008 are 8, not 7; those of 0xABCD0007 below are 7.
  player.OnNotify(MCI_NOTIFY_FAILURE, 8);
  player.OnNotify(MCI_NOTIFY_FAILURE, 0x10008);
  player.OnNotify(MCI_NOTIFY_FAILURE, 0);
  EXPECT_TRUE(seq.calls.empty());
  EXPECT_EQ(player.deviceId, 7);
  player.OnNotify(MCI_NOTIFY_SUCCESSFUL, 0xABCD0007);
  EXPECT_THAT(seq.calls, ::testing::ElementsAre(Stop(7), Seek(7), PlayCmd(7)));
}

TEST_F(BgmPlayerTest, RepeatLoopsIndefinitelyAndRefusedStopOrSeekDoNotHoldBackThePlay) {
  StartPlaying(1);
  seq.results[MCI_STOP] = 1;
  seq.results[MCI_SEEK] = 1;
  for (int loop = 0; loop < 3; ++loop) player.OnNotify(MCI_NOTIFY_SUCCESSFUL, 7);
  // Three notices at three commands each (stop, seek, play): a refusal of the first two skips
  // nothing.
  EXPECT_EQ(seq.calls.size(), 9u);
  EXPECT_EQ(seq.calls.back(), PlayCmd(7));
  EXPECT_EQ(player.deviceId, 7);
  // A refused play on a repeat closes the device; the music does not start again.
  seq.calls.clear();
  seq.results[MCI_PLAY] = 1;
  player.OnNotify(MCI_NOTIFY_SUCCESSFUL, 7);
  EXPECT_THAT(seq.calls, ::testing::ElementsAre(Stop(7), Seek(7), PlayCmd(7), Close(7)));
  EXPECT_EQ(player.deviceId, 0);
}

TEST_F(BgmPlayerTest, RefusedCloseStillCountsAsClosed) {
  StartPlaying(0);
  seq.results[MCI_CLOSE] = 1;
  player.OnNotify(MCI_NOTIFY_FAILURE, 7);
  EXPECT_EQ(player.deviceId, 0);
  seq.calls.clear();
  seq.results[MCI_CLOSE] = 0;
  seq.nextId = 12;
  player.Play("again.mid", 1);
  ASSERT_FALSE(seq.calls.empty());
  // Had the refused close left the old id in place, this Play would begin with a stop for device
  // 7.
  EXPECT_EQ(seq.calls[0].command, static_cast<uint32_t>(MCI_OPEN));  // nothing stopped first
  EXPECT_EQ(player.deviceId, 12);
}

TEST_F(BgmPlayerTest, EmptyOrMissingNamesAreSearchedAndNothingOpens) {
  seq.searchResult = 0;
  player.Play("", 1);
  // The fake builds a std::string from the name, which needs a non-null pointer, so the player
  // must replace null before it searches.
  player.Play(nullptr, 1);
  EXPECT_EQ(seq.searched.size(), 2u);
  EXPECT_TRUE(seq.calls.empty());
  EXPECT_EQ(player.deviceId, 0);
}

}  // namespace
}  // namespace poromeki
