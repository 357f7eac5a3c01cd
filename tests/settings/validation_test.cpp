// The confirmation rules of the configuration dialog: every rule at and beyond its bounds, the
// messages in order, and the values kept, stored or reset.
#include "settings/validation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_store.h"

namespace poromeki {
namespace {

// Feeds ApplyValidationRules a settings record with the old values plus one set of dialog choices,
// then compares the changed record and the messages shown. A table covers layout, interval and
// step, where a rejected input may keep the old value or be replaced by a fixed one. A second test
// covers the check boxes and the file name. RecordingSink stands in for the dialog's message
// display and keeps the texts in order, so the rules run without a window.
constexpr const char* kResolution = "解像度エラー(1024×768以上)";
constexpr const char* kInterval = "表示間隔範囲エラー(5～100)";
constexpr const char* kStep5 = "移動距離（横方向）エラー(0～5)";
constexpr const char* kStep1 = "移動距離（横方向）エラー(0～1)";

class RecordingSink : public MessageSink {
 public:
  // The text is copied into a std::string, so the pointer only has to be valid during the call.
  void Show(const char* message) override { shown.push_back(message); }
  std::vector<std::string> shown;
};

// Rows are filled by position: the old record, then the choices with the desktop width, then the
// wanted record and messages. In "interval 4" the old interval is 9 and the input 4, so 9 is
// wanted back along with one message.
struct Case {
  const char* what;
  int32_t oldMode, oldInterval, oldStep;
  LayoutChoice layout;
  int32_t interval, step, width;
  int32_t mode, wantInterval, wantStep;
  std::vector<std::string> messages;
};

TEST(ApplyValidationRules, AppliesEachRuleAtAndBeyondItsBounds) {
  using L = LayoutChoice;
  // The layout is settled first, and the resulting mode picks the step rule. At width 1023 the
  // third choice is refused, mode 1 stays, and step 3 passes its 0 to 5 range. At 1280 the same
  // choice gives mode 3, where 3 is outside 0 to 1 and the step becomes 1. A bad step in the 0 to
  // 5 modes keeps the old step instead. Rows that expect the reset start from a step other than 1,
  // so that it can be told from keeping.
  const std::vector<Case> cases = {
      // interval
      {"interval 4", 1, 9, 1, L::First, 4, 1, 1024, 1, 9, 1, {kInterval}},
      {"interval 5", 1, 9, 1, L::First, 5, 1, 1024, 1, 5, 1, {}},
      {"interval 100", 1, 9, 1, L::First, 100, 1, 1024, 1, 100, 1, {}},
      {"interval 101", 1, 9, 1, L::First, 101, 1, 1024, 1, 9, 1, {kInterval}},
      {"interval 0, an empty field", 1, 9, 1, L::First, 0, 1, 1024, 1, 9, 1, {kInterval}},
      {"interval INT32_MIN", 1, 9, 1, L::First, INT32_MIN, 1, 1024, 1, 9, 1, {kInterval}},
      // step in Mode12Hour
      {"12h step 0", 1, 5, 3, L::First, 5, 0, 1024, 1, 5, 0, {}},
      {"12h step 5", 1, 5, 3, L::First, 5, 5, 1024, 1, 5, 5, {}},
      {"12h step 6", 1, 5, 3, L::First, 5, 6, 1024, 1, 5, 3, {kStep5}},
      {"12h step -1", 1, 5, 3, L::First, 5, -1, 1024, 1, 5, 3, {kStep5}},
      // step in Mode24HourHM
      {"HM step 0", 3, 5, 1, L::Third, 5, 0, 1024, 3, 5, 0, {}},
      {"HM step 1", 3, 5, 0, L::Third, 5, 1, 1024, 3, 5, 1, {}},
      {"HM step 2 resets to 1", 3, 5, 0, L::Third, 5, 2, 1024, 3, 5, 1, {kStep1}},
      {"HM step -1 resets to 1", 3, 5, 0, L::Third, 5, -1, 1024, 3, 5, 1, {kStep1}},
      // step in Mode24Hour: the seconds layouts' rule
      {"24h step 0", 2, 5, 1, L::Second, 5, 0, 1024, 2, 5, 0, {}},
      {"24h step 5", 2, 5, 1, L::Second, 5, 5, 1024, 2, 5, 5, {}},
      {"24h step 6 keeps the old step", 2, 5, 2, L::Second, 5, 6, 1024, 2, 5, 2, {kStep5}},
      {"24h step -1 keeps the old step", 2, 5, 2, L::Second, 5, -1, 1024, 2, 5, 2, {kStep5}},
      // resolution
      {"third choice at 1024", 1, 5, 1, L::Third, 5, 1, 1024, 3, 5, 1, {}},
      {"third choice at 1023: old layout and its step rule",
       1,
       5,
       1,
       L::Third,
       5,
       3,
       1023,
       1,
       5,
       3,
       {kResolution}},
      {"third choice at 1023 from 24h",
       2,
       5,
       1,
       L::Third,
       5,
       6,
       1023,
       2,
       5,
       1,
       {kResolution, kStep5}},
      {"already 3, desktop 800: stays 3, judged 0..1",
       3,
       5,
       0,
       L::Third,
       5,
       3,
       800,
       3,
       5,
       1,
       {kResolution, kStep1}},
      {"mode 7 from the file kept on a narrow desktop, drawn and judged as HM",
       7,
       5,
       0,
       L::Third,
       5,
       4,
       800,
       7,
       5,
       1,
       {kResolution, kStep1}},
      {"mode 7 replaced by a choice", 7, 5, 0, L::Second, 5, 4, 800, 2, 5, 4, {}},
      {"12h to HM with step 3: judged by the new layout",
       1,
       5,
       2,
       L::Third,
       5,
       3,
       1280,
       3,
       5,
       1,
       {kStep1}},
      {"HM to 12h with step 3", 3, 5, 1, L::First, 5, 3, 800, 1, 5, 3, {}},
      {"all three messages, in order",
       1,
       7,
       2,
       L::Third,
       101,
       9,
       640,
       1,
       7,
       2,
       {kResolution, kInterval, kStep5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClockSettings s = DefaultClockSettings();
    s.displayMode = c.oldMode;
    s.interval = c.oldInterval;
    s.horizontalStep = c.oldStep;
    RecordingSink sink;
    // The two true values are the music and fire check boxes, which this table does not check; the
    // next test does.
    ApplyValidationRules(s, {c.layout, c.interval, c.step, true, true, c.width}, sink);
    EXPECT_EQ(s.displayMode, c.mode);
    EXPECT_EQ(s.interval, c.wantInterval);
    EXPECT_EQ(s.horizontalStep, c.wantStep);
    // Comparing whole lists checks order and number as well as text, and an empty list means that
    // nothing may be shown.
    EXPECT_EQ(sink.shown, c.messages);
  }
}

TEST(ApplyValidationRules, SetsTheFlagsFromTheCheckBoxesAndLeavesTheFileName) {
  for (bool bgm : {false, true}) {
    for (bool fire : {false, true}) {
      ClockSettings s = DefaultClockSettings();
      // Each flag starts as the opposite of its check box, so a flag that is left alone fails the
      // test.
      s.bgmEnabled = bgm ? 0 : 1;
      s.fireOnTheHour = fire ? 0 : 1;
      // The elements after the five given are set to zero, which ends the name for the string
      // comparison below.
      s.bgmFile = {'s', '.', 'm', 'i', 'd'};
      RecordingSink sink;
      // A rejected interval and step do not stop the check boxes from being applied.
      ApplyValidationRules(s, {LayoutChoice::First, 0, 99, bgm, fire, 1024}, sink);
      EXPECT_EQ(s.bgmEnabled, bgm ? 1 : 0);
      EXPECT_EQ(s.fireOnTheHour, fire ? 1 : 0);
      EXPECT_STREQ(s.bgmFile.data(), "s.mid");
      // Interval 0 and step 99 give one message each. The first layout at width 1024 adds no
      // resolution message.
      EXPECT_EQ(sink.shown.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace poromeki
