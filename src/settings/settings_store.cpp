// LoadSettings and SaveSettings: the keys of the settings file, in their fixed order, with their
// defaults, read and written through a profile store.
#include "settings/settings_store.h"

#include "settings/number_text.h"

namespace poromeki {

namespace {

// Section and key names (code page 932), in the order they are read and written.
constexpr const char* kModeSection = "時刻表示";
constexpr const char* kModeKey = "１２時間表示";
constexpr const char* kIntervalSection = "表示間隔";
constexpr const char* kIntervalKey = "インターバル(*100msec)";
constexpr const char* kStepSection = "移動距離";
constexpr const char* kStepKey = "横方向(*32Pixel)";
constexpr const char* kBgmSection = "ＢＧＭ";
constexpr const char* kBgmEnabledKey = "ＢＧＭあり";
constexpr const char* kBgmFileKey = "ＢＧＭタイトル";
constexpr const char* kDanceSection = "ぴもすけの踊り方";
constexpr const char* kFireKey = "毎時００分に火を噴く";
constexpr const char* kMonitorsSection = "マルチモニタ";
constexpr const char* kMonitorsKey = "時計の置き方";

constexpr const char* kDefaultBgmFile = "ポロメキ.mid";

constexpr size_t kNumberTextSize = 32;

uint8_t Flag(int32_t value) {
  return value != 0 ? 1 : 0;
}

// A stored monitor choice, or unset for any value that is none of the three.
int32_t MonitorChoiceOrUnset(int32_t value) {
  return value >= MonitorsOneAcross && value <= MonitorsMainOnly ? value : MonitorsUnset;
}

void WriteNumber(ProfileStore& store, const char* section, const char* key, int32_t value) {
  char text[kNumberTextSize];
  NumberText(value, text, sizeof text);
  store.WriteString(section, key, text);
}

}  // namespace

ClockSettings DefaultClockSettings() {
  ClockSettings settings;
  settings.displayMode = Mode12Hour;
  settings.interval = 5;
  settings.horizontalStep = 1;
  settings.bgmEnabled = 1;
  CopyText(settings.bgmFile.data(), settings.bgmFile.size(), kDefaultBgmFile);
  settings.fireOnTheHour = 1;
  return settings;
}

void LoadSettings(ClockSettings& settings, ProfileStore& store) {
  settings.displayMode = store.GetInt(kModeSection, kModeKey, 1);
  settings.interval = store.GetInt(kIntervalSection, kIntervalKey, 5);
  settings.horizontalStep = store.GetInt(kStepSection, kStepKey, 1);
  settings.bgmEnabled = Flag(store.GetInt(kBgmSection, kBgmEnabledKey, 1));
  store.GetString(kBgmSection, kBgmFileKey, kDefaultBgmFile, settings.bgmFile.data(),
                  settings.bgmFile.size());
  settings.bgmFile.back() = '\0';  // a store that fills the whole buffer still ends the text
  settings.fireOnTheHour = Flag(store.GetInt(kDanceSection, kFireKey, 1));
  settings.monitors =
      MonitorChoiceOrUnset(store.GetInt(kMonitorsSection, kMonitorsKey, MonitorsUnset));
}

void SaveSettings(const ClockSettings& settings, ProfileStore& store) {
  store.BeginWrites();
  WriteNumber(store, kModeSection, kModeKey, settings.displayMode);
  WriteNumber(store, kIntervalSection, kIntervalKey, settings.interval);
  WriteNumber(store, kStepSection, kStepKey, settings.horizontalStep);
  WriteNumber(store, kBgmSection, kBgmEnabledKey, Flag(settings.bgmEnabled));
  // The record's buffer is always terminated, but a record built by hand might not be.
  char file[kBgmFileSize];
  CopyText(file, sizeof file, settings.bgmFile.data());
  store.WriteString(kBgmSection, kBgmFileKey, file);
  WriteNumber(store, kDanceSection, kFireKey, Flag(settings.fireOnTheHour));
  // Only a choice is written, so a file of default choices keeps the six keys it always had.
  const int32_t monitors = MonitorChoiceOrUnset(settings.monitors);
  if (monitors != MonitorsUnset) {
    WriteNumber(store, kMonitorsSection, kMonitorsKey, monitors);
  }
  store.EndWrites();
}

}  // namespace poromeki
