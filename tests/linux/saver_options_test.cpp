// Tests of the X11 saver's command line: where it draws (with XScreenSaver's conventions and
// variable), window identifiers, the setting overrides and the refusals.
#include "saver_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace poromeki {
namespace {

// One command line with the variable beside it. The windowId is compared only where the target is
// kWindowId; in the other rows its 0 is a filler.
struct TargetCase {
  std::vector<std::string> args;
  const char* env;  // XSCREENSAVER_WINDOW
  SaverTarget target;
  unsigned long windowId;
};

TEST(SaverOptions, ChoosesTheWindowToDrawOn) {
  // The rows fix the precedence. The variable beats -root, but a window option, -window or
  // --fullscreen on the command line beats the variable. A variable that is empty or no number
  // counts as unset, so -root with junk still draws on the root. Of two target options the later
  // one wins: -root -fullscreen is fullscreen.
  const TargetCase cases[] = {
      {{}, nullptr, SaverTarget::kOwnWindow, 0},
      {{"-root"}, nullptr, SaverTarget::kRoot, 0},
      {{"--root"}, "", SaverTarget::kRoot, 0},
      {{"-root"}, "0x1200007", SaverTarget::kWindowId, 0x1200007},
      {{}, "1234", SaverTarget::kWindowId, 1234},
      {{"-root"}, "junk", SaverTarget::kRoot, 0},
      {{"-window-id", "0x3a0000f"}, nullptr, SaverTarget::kWindowId, 0x3a0000f},
      {{"--window-id", "61865999"}, "0x99", SaverTarget::kWindowId, 61865999},
      {{"--window-id=0X10"}, nullptr, SaverTarget::kWindowId, 16},
      {{"-window"}, "0x99", SaverTarget::kOwnWindow, 0},
      {{"--fullscreen"}, "0x99", SaverTarget::kFullscreen, 0},
      {{"-root", "-fullscreen"}, nullptr, SaverTarget::kFullscreen, 0},
  };
  for (const TargetCase& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    // A null pointer must not be added to a std::string, so an unset variable gets a word of its
    // own.
    label += std::string("env=") + (c.env ? c.env : "unset");
    const ParsedSaverOptions parsed = ParseSaverOptions(c.args, c.env);
    ASSERT_EQ(parsed.error, "") << label;
    EXPECT_EQ(parsed.options.target, c.target) << label;
    if (c.target == SaverTarget::kWindowId) {
      EXPECT_EQ(parsed.options.windowId, c.windowId) << label;
    }
  }
}

TEST(SaverOptions, OnlyAWindowNamedOnTheCommandLineIsAHostsPreview) {
  const struct {
    std::vector<std::string> args;
    const char* env;
    // True only when the final target comes from the window option. The same kind of number from
    // the variable leaves it false, and so does a later -window that overrides the option.
    bool windowIdOption;
  } cases[] = {
      {{"-root", "--window-id", "0x1200007"}, nullptr, true},  // XScreenSaver's settings pane
      {{"-window-id=42"}, "0x99", true},
      {{"-root"}, "0x1200007", false},  // the daemon's window
      {{}, "1234", false},
      {{"-root"}, nullptr, false},
      {{"-window-id", "42", "-window"}, nullptr, false},
  };
  for (const auto& c : cases) {
    const ParsedSaverOptions parsed = ParseSaverOptions(c.args, c.env);
    // The label is the count of arguments because some rows have none, where args[0] would read
    // past the end.
    ASSERT_EQ(parsed.error, "") << c.args.size();
    EXPECT_EQ(parsed.options.windowIdOption, c.windowIdOption)
        << c.args.size() << " " << (c.env ? c.env : "unset");
  }
}

TEST(SaverOptions, ScaleFromOneToEight) {
  // Without the option the scale stays empty rather than 1, so a caller can tell a scale that was
  // asked for from none.
  EXPECT_FALSE(ParseSaverOptions({"-root"}, nullptr).options.scale.has_value());
  const struct {
    std::vector<std::string> args;
    int32_t scale;
  } cases[] = {{{"--scale", "1"}, 1}, {{"-scale", "3"}, 3}, {{"--scale=8"}, 8}};
  for (const auto& c : cases) {
    const ParsedSaverOptions parsed = ParseSaverOptions(c.args, nullptr);
    ASSERT_EQ(parsed.error, "") << c.args[0];
    EXPECT_EQ(parsed.options.scale, c.scale) << c.args[0];
  }
  // 4294967298 is 2^32 + 2: cut to 32 bits it would become 2 and pass, so the range must be
  // checked on the full number.
  for (const char* bad : {"0", "9", "-1", "2.0", "x", "", "4294967298"}) {
    const ParsedSaverOptions parsed = ParseSaverOptions({"--scale", bad}, nullptr);
    EXPECT_NE(parsed.error.find("--scale takes 1 to 8"), std::string::npos) << bad;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << bad;
  }
}

TEST(ScaleFromXftDpi, RoundsDpiOverNinetySixWithinOneToEight) {
  // Halves round up: 144 / 96 is 1.5 and gives 2, 143.9 / 96 is just below and gives 1, 240 / 96
  // is 2.5 and gives 3. Large values stop at 8, and 1e300 has to be limited before it becomes an
  // integer, as it fits in none. Blanks around the number are accepted, but text after it makes
  // the whole value count as missing, which gives 1.
  const struct {
    const char* dpi;
    int32_t scale;
  } cases[] = {
      {nullptr, 1}, {"96", 1},     {"192", 2}, {"192.0", 2}, {" 192 ", 2}, {"144", 2},
      {"143.9", 1}, {"120", 1},    {"240", 3}, {"288", 3},   {"384", 4},   {"48", 1},
      {"0", 1},     {"-192", 1},   {"768", 8}, {"5000", 8},  {"1e300", 8}, {"", 1},
      {"abc", 1},   {"192dpi", 1}, {"nan", 1}, {"inf", 1},   {"0x60", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScaleFromXftDpi(c.dpi), c.scale) << (c.dpi ? c.dpi : "null");
}

TEST(SaverOptions, WindowIdentifiers) {
  // Identifiers have 32 bits, so 0xFFFFFFFF is the last one accepted and 0x100000000 (4294967296)
  // is refused, even where unsigned long has 64 bits and could hold it. strtoul by itself would
  // skip the blank of " 42" and wrap -5 to a huge number; both must be refused.
  const struct {
    const char* text;
    bool ok;
    unsigned long id;
  } cases[] = {
      {"42", true, 42},         {"0x2a", true, 42},  {"0XFFFFFFFF", true, 0xFFFFFFFF},
      {"0", false, 0},          {"0x0", false, 0},   {"0x", false, 0},
      {"-5", false, 0},         {"12abc", false, 0}, {"0x100000000", false, 0},
      {"4294967296", false, 0}, {"", false, 0},      {" 42", false, 0},
  };
  for (const auto& c : cases) {
    unsigned long id = 0;
    EXPECT_EQ(ParseWindowId(c.text, &id), c.ok) << c.text;
    // Nothing is asked of the identifier after a refusal, so callers must look at the result
    // first.
    if (c.ok) {
      EXPECT_EQ(id, c.id) << c.text;
    }
  }
}

TEST(SaverOptions, ReadsFilesFlagsAndSettingOverrides) {
  // One line mixes both dash styles and both ways to give a value. The list is wrapped by width,
  // not by pairs: the 0 that opens the third row belongs to --fire at the end of the second.
  const ParsedSaverOptions parsed = ParseSaverOptions(
      {"--settings", "/tmp/a.ini", "-soundfont", "/sf.sf2",    "--no-music", "--verbose",
       "--mode",     "3",          "-interval",  "100",        "--step=0",   "--fire",
       "0",          "--music",    "1",          "--bgm-file", "x.mid",      "--ticks",
       "3000",       "-display",   ":5",         "--sprites",  "/art"},
      nullptr);
  ASSERT_EQ(parsed.error, "");
  const SaverOptions& o = parsed.options;
  EXPECT_EQ(o.settingsFile, "/tmp/a.ini");
  EXPECT_EQ(o.soundFont, "/sf.sf2");
  EXPECT_EQ(o.display, ":5");
  EXPECT_EQ(o.spritesDir, "/art");
  EXPECT_TRUE(o.noMusic);
  EXPECT_TRUE(o.verbose);
  EXPECT_EQ(o.ticks, 3000);

  ClockSettings s;
  // Starts on, so the 0 expected below has to be written by the overrides. On the command line
  // --music 1 comes after --no-music, so the later option does not win here, unlike with the
  // targets.
  s.bgmEnabled = 1;
  ApplySettingOverrides(o, s);
  EXPECT_EQ(s.displayMode, 3);
  EXPECT_EQ(s.interval, 100);
  EXPECT_EQ(s.horizontalStep, 0);
  EXPECT_EQ(s.fireOnTheHour, 0);
  EXPECT_EQ(s.bgmEnabled, 0) << "--no-music wins over --music 1";
  EXPECT_STREQ(s.bgmFile.data(), "x.mid");
}

TEST(SaverOptions, OverridesOnlyWhatIsGivenAndCutsTheFileName) {
  ParsedSaverOptions parsed =
      ParseSaverOptions({"--music", "0", "--bgm-file", std::string(400, 'm')}, nullptr);
  ASSERT_EQ(parsed.error, "");
  ClockSettings s;
  // Values set by hand, so that an override written without its option would show as a change.
  s.displayMode = 2;
  s.interval = 5;
  s.horizontalStep = 1;
  s.bgmEnabled = 1;
  s.fireOnTheHour = 1;
  ApplySettingOverrides(parsed.options, s);
  EXPECT_EQ(s.displayMode, 2);
  EXPECT_EQ(s.interval, 5);
  EXPECT_EQ(s.horizontalStep, 1);
  EXPECT_EQ(s.fireOnTheHour, 1);
  EXPECT_EQ(s.bgmEnabled, 0);
  // One byte less than the buffer: the last one holds the terminating zero, which strlen relies
  // on.
  EXPECT_EQ(std::strlen(s.bgmFile.data()), kBgmFileSize - 1);
}

TEST(SaverOptions, HelpAndVersion) {
  EXPECT_TRUE(ParseSaverOptions({"--help"}, nullptr).options.help);
  EXPECT_TRUE(ParseSaverOptions({"-h"}, nullptr).options.help);
  EXPECT_TRUE(ParseSaverOptions({"-root", "--version"}, nullptr).options.version);
}

TEST(SaverOptions, ConfigureWithItsSettingsFile) {
  const ParsedSaverOptions parsed =
      ParseSaverOptions({"--configure", "--settings", "/s.ini"}, "0x9");
  ASSERT_EQ(parsed.error, "");
  EXPECT_TRUE(parsed.options.configure);
  EXPECT_EQ(parsed.options.settingsFile, "/s.ini");
  EXPECT_TRUE(ParseSaverOptions({"-configure"}, nullptr).options.configure);
  EXPECT_FALSE(ParseSaverOptions({"-root"}, nullptr).options.configure);
}

TEST(SaverOptions, RefusesWithOneLine) {
  // Unknown names, missing values, numbers out of range and a flag given a value. The last two
  // rows contradict themselves: the root and a window identifier are X11 targets, which a forced
  // Wayland backend cannot serve.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"-window-id"},
      {"-window-id", "0"},
      {"-window-id", "xyz"},
      {"--interval", "fast"},
      {"--interval", "99999999999"},
      {"--step"},
      {"--ticks", "-1"},
      {"--mode", "1.5"},
      {"-root=1"},
      {"--backend", "gtk"},
      {"--backend"},
      {"--backend", "wayland", "-root"},
      {"--backend=wayland", "-window-id", "0x42"},
  };
  for (const auto& args : cases) {
    const ParsedSaverOptions parsed = ParseSaverOptions(args, nullptr);
    EXPECT_NE(parsed.error, "") << args[0];
    // The message has to fit on one line, so it carries no line break, not even at its end.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << args[0];
  }
}

// The setting overrides within the dialog's ranges: a layout 1 to 3, an interval of 5 to 100, a
// step of 0 to 5, the flags 0 or 1. The message names the option (as --name, however it was
// typed) and its range.
TEST(SaverOptions, SettingOverridesWithinTheDialogsRanges) {
  // Both ends of a range are accepted and the numbers next to them refused. 4294967301 is 2^32 + 5
  // and would pass as 5 if cut to 32 bits. 0x10 would be 16, inside the range, but these numbers
  // are decimal only, unlike window identifiers. The message repeats the value as typed, so an
  // empty one leaves it ending in a blank.
  const struct {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
  } cases[] = {
      {{"--mode", "1"}, ""},
      {{"--mode", "3"}, ""},
      {{"--mode", "0"}, "--mode takes a whole number from 1 to 3, not 0"},
      {{"--mode", "7"}, "--mode takes a whole number from 1 to 3, not 7"},
      {{"-mode=4"}, "--mode takes a whole number from 1 to 3, not 4"},
      {{"--interval", "5"}, ""},
      {{"--interval=100"}, ""},
      {{"--interval", "4"}, "--interval takes a whole number from 5 to 100, not 4"},
      {{"--interval", "101"}, "--interval takes a whole number from 5 to 100, not 101"},
      {{"--interval", "-5"}, "--interval takes a whole number from 5 to 100, not -5"},
      {{"-interval", "abc"}, "--interval takes a whole number from 5 to 100, not abc"},
      {{"--interval", ""}, "--interval takes a whole number from 5 to 100, not "},
      {{"--interval", " 50"}, "--interval takes a whole number from 5 to 100, not  50"},
      {{"--interval", "0x10"}, "--interval takes a whole number from 5 to 100, not 0x10"},
      {{"--interval", "4294967301"},
       "--interval takes a whole number from 5 to 100, not 4294967301"},
      {{"--step", "0"}, ""},
      {{"--step", "5"}, ""},
      {{"--step", "6"}, "--step takes a whole number from 0 to 5, not 6"},
      {{"--step", "99"}, "--step takes a whole number from 0 to 5, not 99"},
      {{"--step", "-1"}, "--step takes a whole number from 0 to 5, not -1"},
      {{"--fire", "0"}, ""},
      {{"--fire", "1"}, ""},
      {{"--fire", "2"}, "--fire takes 0 or 1, not 2"},
      {{"--fire", "-1"}, "--fire takes 0 or 1, not -1"},
      {{"--music", "1"}, ""},
      {{"--music=2"}, "--music takes 0 or 1, not 2"},
      {{"--music", "yes"}, "--music takes 0 or 1, not yes"},
      {{"--scale", "0"}, "--scale takes 1 to 8, not 0"},
      {{"--scale", "9"}, "--scale takes 1 to 8, not 9"},
      {{"--ticks", "-1"}, "--ticks takes a count of ticks, 0 or more, not -1"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    const ParsedSaverOptions parsed = ParseSaverOptions(c.args, nullptr);
    EXPECT_EQ(parsed.error, c.error) << label;
  }
}

TEST(SaverOptions, ChoosesTheWindowSystem) {
  // A --backend decides first. Then a root or identifier target needs X11, also when the
  // identifier came from the variable. Otherwise a WAYLAND_DISPLAY that is not empty means
  // Wayland, and X11 is what remains. In the -window row the option has already overridden the
  // variable's 0x42, so Wayland is chosen.
  const struct {
    std::vector<std::string> args;
    const char* xscreensaverWindow;
    const char* waylandDisplay;
    SaverBackend backend;
  } cases[] = {
      {{}, nullptr, nullptr, SaverBackend::kX11},
      {{}, nullptr, "", SaverBackend::kX11},
      {{}, nullptr, "wayland-1", SaverBackend::kWayland},
      {{"-fullscreen"}, nullptr, "wayland-1", SaverBackend::kWayland},
      {{"-window"}, "0x42", "wayland-1", SaverBackend::kWayland},
      {{"-root"}, nullptr, "wayland-1", SaverBackend::kX11},
      {{"-window-id", "0x42"}, nullptr, "wayland-1", SaverBackend::kX11},
      {{}, "0x42", "wayland-1", SaverBackend::kX11},  // XScreenSaver's window
      {{"--backend", "x11", "-fullscreen"}, nullptr, "wayland-1", SaverBackend::kX11},
      {{"--backend=wayland"}, nullptr, nullptr, SaverBackend::kWayland},
      {{"-backend", "wayland", "-fullscreen"}, nullptr, "", SaverBackend::kWayland},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    label += std::string("WAYLAND_DISPLAY=") + (c.waylandDisplay ? c.waylandDisplay : "unset");
    // Parsing comes first because it settles the target from the options and the variable
    // together; ChooseBackend sees the variable only through that result.
    const ParsedSaverOptions parsed = ParseSaverOptions(c.args, c.xscreensaverWindow);
    ASSERT_EQ(parsed.error, "") << label;
    EXPECT_EQ(ChooseBackend(parsed.options, c.waylandDisplay), c.backend) << label;
  }
  EXPECT_TRUE(ParseSaverOptions({"--no-layer-shell"}, nullptr).options.noLayerShell);
  EXPECT_FALSE(ParseSaverOptions({}, nullptr).options.noLayerShell);
}

// The one option normaliser of the saver and the watcher: one dash or two, a value after "=".
TEST(NormalizeOption, OneDashOrTwoAndAValueAfterTheEqualsSign) {
  // One dash of a leading pair is dropped and no more: ---x gives --x, and -- gives a single dash.
  // The first equals sign splits, so --settings=a=b has the value a=b. An argument without a
  // leading dash is no option and stays whole, equals sign included.
  struct Case {
    const char* arg;
    const char* name;
    // Empty text and no value differ: -idle= was given an empty value, while -idle may still take
    // the next argument.
    std::optional<std::string> value;
  } const cases[] = {
      {"--idle", "-idle", std::nullopt},
      {"-idle", "-idle", std::nullopt},
      {"--idle=5", "-idle", "5"},
      {"-idle=", "-idle", ""},
      {"--settings=a=b", "-settings", "a=b"},
      {"---x", "--x", std::nullopt},
      {"idle=5", "idle=5", std::nullopt},
      {"=5", "=5", std::nullopt},
      {"", "", std::nullopt},
      {"--", "-", std::nullopt},
  };
  for (const Case& c : cases) {
    const NormalizedOption option = NormalizeOption(c.arg);
    EXPECT_EQ(option.name, c.name) << c.arg;
    EXPECT_EQ(option.value, c.value) << c.arg;
  }
}

}  // namespace
}  // namespace poromeki
