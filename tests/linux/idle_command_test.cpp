// Tests of the idle watcher's command line: the idle time, the saver options passed on to each
// run, and the refusals (a clear message, never a watcher started on bad input).
#include "idle_watcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace poromeki {
namespace {

// Each row goes to both functions: IsIdleCommand tells whose command line it is, ParseIdleCommand
// reads it. 1 and 86400 seconds (a day) are the ends of the accepted range; RefusesBadInput has 0
// and 86401 just outside it.
TEST(IdleCommand, TakesTheIdleTimeAndPassesTheSaverOptionsOn) {
  struct Case {
    std::vector<std::string> args;
    int seconds;
    // What is left once the idle option and its value are taken out, in the order and spelling
    // typed: --scale 2 --idle 60 -fullscreen leaves --scale 2 -fullscreen, still with one dash.
    std::vector<std::string> saverArgs;
  } const cases[] = {
      {{"--idle", "300"}, 300, {}},
      {{"-idle=1"}, 1, {}},
      {{"--idle", "86400", "--no-music", "--settings", "a.ini"},
       86400,
       {"--no-music", "--settings", "a.ini"}},
      {{"--scale", "2", "--idle", "60", "-fullscreen"}, 60, {"--scale", "2", "-fullscreen"}},
  };
  for (const Case& c : cases) {
    const IdleCommand command = ParseIdleCommand(c.args);
    EXPECT_TRUE(IsIdleCommand(c.args));
    EXPECT_EQ(command.error, "") << c.args[0];
    EXPECT_FALSE(command.stop);
    EXPECT_EQ(command.seconds, c.seconds);
    EXPECT_EQ(command.saverArgs, c.saverArgs);
  }
}

TEST(IdleCommand, StopTakesNothingButVerbose) {
  EXPECT_TRUE(ParseIdleCommand({"--idle-stop"}).stop);
  EXPECT_EQ(ParseIdleCommand({"--idle-stop", "--verbose"}).error, "");
  // An idle time that is good by itself is refused beside --idle-stop: one line either starts a
  // watcher or stops one.
  EXPECT_NE(ParseIdleCommand({"--idle-stop", "--idle", "5"}).error, "");
  EXPECT_NE(ParseIdleCommand({"--idle-stop", "-root"}).error, "");
}

TEST(IdleCommand, CheckGoesWithTheIdleTime) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> saverArgs;  // --check is not passed on to the saver
  } const cases[] = {
      {{"--idle", "300", "--check"}, {}},
      {{"-check", "--idle=60", "--no-music"}, {"--no-music"}},
  };
  for (const Case& c : cases) {
    const IdleCommand command = ParseIdleCommand(c.args);
    EXPECT_EQ(command.error, "") << c.args[0];
    EXPECT_TRUE(command.check) << c.args[0];
    EXPECT_EQ(command.saverArgs, c.saverArgs) << c.args[0];
  }
  EXPECT_FALSE(ParseIdleCommand({"--idle", "300"}).check);
  EXPECT_NE(ParseIdleCommand({"--idle-stop", "--check"}).error, "");
  // The check is a flag, so a value after the equals sign is an error. The idle time and the saver
  // options are judged as strictly with it as without it.
  EXPECT_NE(ParseIdleCommand({"--idle", "300", "--check=1"}).error, "");
  EXPECT_NE(ParseIdleCommand({"--idle", "0", "--check"}).error, "");
  EXPECT_NE(ParseIdleCommand({"--idle", "300", "--check", "-root"}).error, "");
  // Alone it is no watcher's option (the saver refuses it).
  EXPECT_FALSE(IsIdleCommand({"--check"}));
}

TEST(IdleCommand, RefusesBadInput) {
  // From the first -root row down the idle time is good, so the error must come from what follows
  // it. --scale 9 shows that the value of a saver option is judged here too, not only its name.
  const std::vector<std::vector<std::string>> cases = {
      {"--idle"},
      {"--idle", "0"},
      {"--idle", "-5"},
      {"--idle", "86401"},
      {"--idle", "99999999999999999999"},
      {"--idle", "5s"},
      {"--idle="},
      {"--idle", "5", "-root"},
      {"--idle", "5", "-window"},
      {"--idle", "5", "--window-id", "0x10"},
      {"--idle", "5", "--configure"},
      {"--idle", "5", "--help"},
      {"--idle", "5", "--scale", "9"},
      {"--idle", "5", "--bogus"},
  };
  for (const auto& args : cases) {
    std::string label;
    for (const std::string& a : args) label += a + " ";
    EXPECT_NE(ParseIdleCommand(args).error, "") << label;
  }
}

TEST(IdleCommand, OtherCommandLinesAreTheSaver) {
  EXPECT_FALSE(IsIdleCommand({}));
  EXPECT_FALSE(IsIdleCommand({"-root"}));
  // The whole name has to match; a test of the leading letters alone would take this for --idle.
  EXPECT_FALSE(IsIdleCommand({"--idleness"}));
}

}  // namespace
}  // namespace poromeki
