// The configuration dialog's shared logic against a fake dialog: what the controls show, what
// OK makes of them (values, messages and their order), and which link a click opens.
#include "settings/config_dialog_logic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "fake_controls.h"

namespace poromeki {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Fills a fake dialog from clock settings, reads it back as OK does, and compares the resulting
// settings, the messages and the recorded order of control calls. Reading starts from the loaded
// settings, so a refused entry shows up as a value left as it was or, for the step in mode 3, as
// 1. The remaining tests cover the text-to-number conversion behind the fields and the two steps
// of opening a link: deciding which one was clicked, then building its target. These message
// strings must match the dialog logic character for character.
constexpr const char* kResolution = "解像度エラー(1024×768以上)";
constexpr const char* kInterval = "表示間隔範囲エラー(5～100)";
constexpr const char* kStep05 = "移動距離（横方向）エラー(0～5)";
// Used when the resulting mode is 3, where the step may be at most 1; modes 1 and 2 use the 0 to 5
// message above.
constexpr const char* kStep01 = "移動距離（横方向）エラー(0～1)";

// Both flags start at 1, so a test that needs the opposite state has to clear them itself.
ClockSettings Loaded(int32_t mode, int32_t interval, int32_t step) {
  ClockSettings s;
  s.displayMode = mode;
  s.interval = interval;
  s.horizontalStep = step;
  s.bgmEnabled = 1;
  s.fireOnTheHour = 1;
  return s;
}

struct FillCase {
  int32_t mode;
  bool first, second, third;
};

TEST(FillSettingsControls, ChecksExactlyOneLayoutButtonInOrder) {
  // Modes 7, 0 and -1 show that a value other than 1 or 2 checks the third button, so the group is
  // not left without a choice.
  const FillCase cases[] = {{1, true, false, false}, {2, false, true, false},
                            {3, false, false, true}, {7, false, false, true},
                            {0, false, false, true}, {-1, false, false, true}};
  for (const FillCase& c : cases) {
    FakeControls dialog;
    FillSettingsControls(Loaded(c.mode, 5, 1), dialog);
    EXPECT_EQ(dialog.checked[kIdLayout12Hour], c.first) << c.mode;
    EXPECT_EQ(dialog.checked[kIdLayout24Hour], c.second) << c.mode;
    EXPECT_EQ(dialog.checked[kIdLayout24HourHM], c.third) << c.mode;
    // The three calls below are indexed directly, so the test has to stop if there are fewer.
    ASSERT_GE(dialog.calls.size(), 3u);
    EXPECT_EQ(dialog.calls[0].substr(0, 10), "check 1011");
    EXPECT_EQ(dialog.calls[1].substr(0, 10), "check 1012");
    EXPECT_EQ(dialog.calls[2].substr(0, 10), "check 1013");
  }
}

TEST(FillSettingsControls, ShowsNumbersWithSignAndFlags) {
  FakeControls dialog;
  // INT32_MIN has no positive counterpart in 32 bits, so a conversion that negates the number
  // first would fail on it.
  ClockSettings s = Loaded(1, -3, INT32_MIN);
  // With music off and fire still on, swapped check boxes would be noticed.
  s.bgmEnabled = 0;
  FillSettingsControls(s, dialog);
  EXPECT_EQ(dialog.texts[kIdIntervalField], "-3");
  EXPECT_EQ(dialog.texts[kIdStepField], "-2147483648");
  EXPECT_FALSE(dialog.checked[kIdBgmCheck]);
  EXPECT_TRUE(dialog.checked[kIdFireCheck]);
}

struct ReadCase {
  const char* name;
  // The settings before OK; an entry that is refused in modes 1 and 2 falls back to these.
  ClockSettings loaded;
  int32_t button;  // the layout button checked when OK is pressed
  std::string interval;
  std::string step;
  int32_t desktopWidth;
  // The step limit follows the mode that results, not the button pressed. A third choice refused
  // at width 800 leaves mode 1, where step 3 is accepted; at width 1024 the mode becomes 3 and the
  // same step is cut to 1.
  int32_t wantMode, wantInterval, wantStep;
  // Messages come in the order resolution, interval, step, and one refusal does not stop the later
  // checks.
  std::vector<std::string> wantMessages;
};

TEST(ReadSettingsControls, AppliesTheRulesToWhatTheFieldsHold) {
  // With "12" appended the text is 32 characters long. The read stops after 31, that is 30 zeros
  // and the "1", so the step becomes 1 and not 12.
  const std::string zeros30(30, '0');
  // An empty field reads as 0. For the interval that is below 5, so it is refused and the loaded 7
  // stays; for the step 0 is in range and is taken without a message. In mode 3 a step above 1
  // becomes 1 even if the loaded step was 0. Loaded values are not corrected: an interval of -3 is
  // reported and remains -3.
  const ReadCase cases[] = {
      {"accepted as typed", Loaded(1, 5, 1), kIdLayout24Hour, "100", "4", 800, 2, 100, 4, {}},
      {"empty interval keeps the old one",
       Loaded(1, 7, 1),
       kIdLayout12Hour,
       "",
       "2",
       1024,
       1,
       7,
       2,
       {kInterval}},
      {"empty step reads 0", Loaded(1, 7, 3), kIdLayout12Hour, "9", "", 1024, 1, 9, 0, {}},
      {"digits then letters", Loaded(1, 7, 3), kIdLayout12Hour, "12abc", "1x", 1024, 1, 12, 1, {}},
      {"only 31 characters are read",
       Loaded(1, 7, 3),
       kIdLayout12Hour,
       "12",
       zeros30 + "12",
       1024,
       1,
       12,
       1,
       {}},
      {"third choice on a narrow desktop",
       Loaded(1, 5, 1),
       kIdLayout24HourHM,
       "5",
       "3",
       800,
       1,
       5,
       3,
       {kResolution}},
      {"third choice one pixel short",
       Loaded(2, 5, 1),
       kIdLayout24HourHM,
       "5",
       "0",
       1023,
       2,
       5,
       0,
       {kResolution}},
      {"third choice at exactly 1024",
       Loaded(1, 5, 1),
       kIdLayout24HourHM,
       "5",
       "1",
       1024,
       3,
       5,
       1,
       {}},
      {"mode 1 to 3 with step 3",
       Loaded(1, 5, 0),
       kIdLayout24HourHM,
       "5",
       "3",
       1024,
       3,
       5,
       1,
       {kStep01}},
      {"mode 3 kept on a narrow desktop",
       Loaded(3, 5, 0),
       kIdLayout24HourHM,
       "5",
       "2",
       800,
       3,
       5,
       1,
       {kResolution, kStep01}},
      {"three messages in order",
       Loaded(1, 5, 2),
       kIdLayout24HourHM,
       "4",
       "6",
       640,
       1,
       5,
       2,
       {kResolution, kInterval, kStep05}},
      {"negative values left as loaded",
       Loaded(1, -3, -1),
       kIdLayout12Hour,
       "-3",
       "-1",
       1024,
       1,
       -3,
       -1,
       {kInterval, kStep05}},
      {"white space and sign",
       Loaded(1, 5, 1),
       kIdLayout12Hour,
       "  +50",
       " \t5",
       1024,
       1,
       50,
       5,
       {}},
  };
  for (const ReadCase& c : cases) {
    FakeControls dialog;
    dialog.checked[c.button] = true;
    dialog.texts[kIdIntervalField] = c.interval;
    dialog.texts[kIdStepField] = c.step;
    dialog.desktopWidth = c.desktopWidth;
    // A copy, because the read changes the settings in place.
    ClockSettings s = c.loaded;
    ReadSettingsControls(s, dialog);
    EXPECT_EQ(s.displayMode, c.wantMode) << c.name;
    EXPECT_EQ(s.interval, c.wantInterval) << c.name;
    EXPECT_EQ(s.horizontalStep, c.wantStep) << c.name;
    EXPECT_THAT(dialog.messages, ElementsAreArray(c.wantMessages)) << c.name;
  }
}

TEST(ReadSettingsControls, TakesTheCheckBoxesAndKeepsTheMusicFile) {
  FakeControls dialog;
  dialog.checked[kIdLayout12Hour] = true;
  dialog.checked[kIdBgmCheck] = false;
  dialog.checked[kIdFireCheck] = true;
  dialog.texts[kIdIntervalField] = "5";
  dialog.texts[kIdStepField] = "1";
  ClockSettings s = Loaded(1, 5, 1);
  // Each flag starts opposite to its check box, so both must change for the test to pass. A flag
  // that was merely kept would fail.
  s.fireOnTheHour = 0;
  s.bgmFile = {'a', '.', 'm', 'i', 'd'};
  ReadSettingsControls(s, dialog);
  EXPECT_EQ(s.bgmEnabled, 0);
  EXPECT_EQ(s.fireOnTheHour, 1);
  EXPECT_STREQ(s.bgmFile.data(), "a.mid");
}

// The first button wins over later ones, 1013 itself is never asked, and the desktop is
// measured only for the third choice.
TEST(ReadSettingsControls, AsksTheLayoutButtonsInOrder) {
  FakeControls first;
  first.checked[kIdLayout12Hour] = true;
  first.checked[kIdLayout24Hour] = true;
  ClockSettings s = Loaded(3, 5, 1);
  ReadSettingsControls(s, first);
  EXPECT_EQ(s.displayMode, 1);
  EXPECT_EQ(first.calls[0], "is-checked 1011");
  // The read of a field follows at once: 1012 is not asked although it is checked too, and the
  // desktop is not measured.
  EXPECT_EQ(first.calls[1], "read 1002");

  FakeControls third;  // no button checked at all counts as the third choice
  ReadSettingsControls(s, third);
  // The desktop is measured before the first field is read, since the mode has to be settled
  // before the step can be checked against its limit.
  EXPECT_THAT(std::vector<std::string>(third.calls.begin(), third.calls.begin() + 4),
              ElementsAre("is-checked 1011", "is-checked 1012", "desktop", "read 1002"));
  for (const std::string& call : third.calls) {
    EXPECT_NE(call, "is-checked 1013");
  }
}

TEST(ReadSettingsControls, ShowsWhatFillPutThere) {
  // Pressing OK without touching anything still normalises the settings. Mode 7 checks the third
  // button and comes back as 3 on a 1280 pixel desktop, step 9 exceeds the mode 3 limit and
  // becomes 1, and interval 40 lies within 5 to 100 and stays.
  ClockSettings loaded = Loaded(7, 40, 9);  // hand-edited values outside every range
  FakeControls dialog;
  dialog.desktopWidth = 1280;
  FillSettingsControls(loaded, dialog);
  ClockSettings s = loaded;
  ReadSettingsControls(s, dialog);
  EXPECT_EQ(s.displayMode, 3);
  EXPECT_EQ(s.interval, 40);
  EXPECT_EQ(s.horizontalStep, 1);
  EXPECT_THAT(dialog.messages, ElementsAre(kStep01));
}

TEST(FieldTextToInt, ConvertsLikeAtoiWithoutOverflow) {
  // Numbers beyond 32 bits stop at the nearest limit, where atoi would be undefined: 2147483648
  // gives INT32_MAX and -2147483649 gives INT32_MIN. White space is skipped only before the sign,
  // so "- 5" gives 0. Leading blanks and zeros count towards the 31 characters read, so 30 blanks
  // and "12" give 1.
  const struct {
    const char* text;
    int32_t want;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"  -", 0},
      {"+7", 7},
      {"-12x", -12},
      {"\t\n\v\f\r 5", 5},
      {"1 2", 1},
      {"- 5", 0},
      {"007", 7},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"9999999999999999999999999999999", INT32_MAX},
      {"-999999999999999999999999999999", INT32_MIN},
      {"0000000000000000000000000000001", 1},
      {"00000000000000000000000000000001", 0},  // the 32nd character is not read
      {"                              12", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FieldTextToInt(c.text), c.want) << '"' << c.text << '"';
  }
}

TEST(ClickedLink, OnlyASingleClickOnALinkOpensIt) {
  EXPECT_EQ(ClickedLink(kIdHomePageLink, 0), LinkKind::HomePage);
  EXPECT_EQ(ClickedLink(kIdMailLink, 0), LinkKind::Mail);
  EXPECT_EQ(ClickedLink(kIdHomePageLink, 1), LinkKind::None);  // double click
  EXPECT_EQ(ClickedLink(kIdMailLink, 1), LinkKind::None);
  // Code 0 alone is not enough to open a link, because Windows buttons report a plain click with 0
  // as well; the control id must also match.
  for (int32_t id : {kIdLayout12Hour, kIdLayout24HourHM, kIdBgmCheck, kIdIntervalField,
                     kIdVersionText, kIdCopyrightText, 0, -1}) {
    EXPECT_EQ(ClickedLink(id, 0), LinkKind::None) << id;
  }
}

TEST(MakeLinkTarget, OpensTheShownTextOrMailtoWithIt) {
  char target[kMailTargetSize];
  MakeLinkTarget(LinkKind::HomePage, "http://poromeki.example/", target, sizeof target);
  EXPECT_STREQ(target, "http://poromeki.example/");
  MakeLinkTarget(LinkKind::Mail, "pimo@poromeki.example", target, sizeof target);
  EXPECT_STREQ(target, "mailto:pimo@poromeki.example");
  // The buffer still holds the mail target from the call before, so the None case has to write an
  // empty string and not just return.
  MakeLinkTarget(LinkKind::None, "x", target, sizeof target);
  EXPECT_STREQ(target, "");

  const std::string longText(150, 'a');  // more than a link control's buffer holds
  MakeLinkTarget(LinkKind::Mail, longText.c_str(), target, sizeof target);
  // The shown text is cut to 99 characters before the prefix is added, giving 7 + 99 = 106
  // characters and the terminator. The home page case below uses the same buffer and also stops at
  // 99, so the cut does not come from the buffer size.
  EXPECT_EQ(std::string(target), "mailto:" + std::string(99, 'a'));
  MakeLinkTarget(LinkKind::HomePage, longText.c_str(), target, sizeof target);
  EXPECT_EQ(std::string(target), std::string(99, 'a'));
  char small[10];
  MakeLinkTarget(LinkKind::Mail, "pimo@poromeki.example", small, sizeof small);
  // Here the buffer is the limit: ten bytes hold "mailto:", two more characters and the
  // terminator.
  EXPECT_STREQ(small, "mailto:pi");
}

}  // namespace
}  // namespace poromeki
