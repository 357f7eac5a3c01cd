// LoadSettings and SaveSettings: keys, order, defaults, flags, the 259-byte cut, the monitor
// choice, and what a load and a save do to the file.
#include "settings/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "memory_profile_file.h"
#include "settings/ini_document.h"

namespace poromeki {
namespace {

using ::testing::ElementsAre;
using testing::kFreshSettingsFile;
using testing::MemoryProfileFile;

// Builds the bytes of a settings file with its five sections in the order a save adds them to a
// fresh file, so saved bytes can be compared with it directly. The values are passed as text,
// which lets a case hold what an int32_t cannot, such as an empty value or 4294967296. With "1",
// "5", "1", "1", "ポロメキ.mid" and "1" the result equals kFreshSettingsFile. There is no monitor
// section.
std::string SettingsFile(const std::string& mode, const std::string& interval,
                         const std::string& step, const std::string& bgm, const std::string& file,
                         const std::string& fire) {
  return "[時刻表示]\r\n１２時間表示=" + mode +
         "\r\n[表示間隔]\r\nインターバル(*100msec)=" + interval +
         "\r\n[移動距離]\r\n横方向(*32Pixel)=" + step + "\r\n[ＢＧＭ]\r\nＢＧＭあり=" + bgm +
         "\r\nＢＧＭタイトル=" + file + "\r\n[ぴもすけの踊り方]\r\n毎時００分に火を噴く=" + fire +
         "\r\n";
}

// Opens a new store on every call, so a load after a save is answered from the file and not by the
// store that did the saving.
ClockSettings Load(MemoryProfileFile& file) {
  IniProfileStore store(file);
  ClockSettings settings;
  LoadSettings(settings, store);
  return settings;
}

// Records every call with its arguments, and answers with the defaults.
class RecordingStore : public ProfileStore {
 public:
  int32_t GetInt(const char* section, const char* key, int32_t defaultValue) override {
    // Kind, section, key and default are joined into one string, so a single ElementsAre checks
    // the arguments and the order of the calls together.
    calls.push_back("int " + std::string(section) + " " + key + " " + std::to_string(defaultValue));
    return defaultValue;
  }
  void GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                 size_t size) override {
    calls.push_back("str " + std::string(section) + " " + key + " " + defaultValue + " " +
                    std::to_string(size));
    // snprintf cuts the default to size - 1 bytes and ends it with a zero, so this store hands
    // back a terminated text, unlike UnterminatedStore below.
    std::snprintf(buffer, size, "%s", defaultValue);
  }
  void WriteString(const char* section, const char* key, const char* value) override {
    calls.push_back("write " + std::string(section) + " " + key + " " + value);
  }
  std::vector<std::string> calls;
};

TEST(LoadSettings, ReadsTheKeysInOrderWithTheirDefaults) {
  RecordingStore store;
  ClockSettings settings;
  LoadSettings(settings, store);
  // The 260 in the string call is the buffer size offered to the store: 259 bytes of name and the
  // terminator. The monitor key is read with default 0, so a file without it loads as
  // MonitorsUnset.
  EXPECT_THAT(store.calls,
              ElementsAre("int 時刻表示 １２時間表示 1", "int 表示間隔 インターバル(*100msec) 5",
                          "int 移動距離 横方向(*32Pixel) 1", "int ＢＧＭ ＢＧＭあり 1",
                          "str ＢＧＭ ＢＧＭタイトル ポロメキ.mid 260",
                          "int ぴもすけの踊り方 毎時００分に火を噴く 1",
                          "int マルチモニタ 時計の置き方 0"));
}

TEST(LoadSettings, NoFileGivesTheDefaultsAndLeavesNoFile) {
  MemoryProfileFile file;
  ClockSettings settings = Load(file);
  EXPECT_EQ(settings.displayMode, 1);
  EXPECT_EQ(settings.interval, 5);
  EXPECT_EQ(settings.horizontalStep, 1);
  EXPECT_EQ(settings.bgmEnabled, 1);
  EXPECT_STREQ(settings.bgmFile.data(), "ポロメキ.mid");
  EXPECT_EQ(settings.fireOnTheHour, 1);
  EXPECT_EQ(settings.monitors, MonitorsUnset);
  // A load must not create the file, not even an empty one: bytes has to stay without a value,
  // which differs from holding "".
  EXPECT_FALSE(file.bytes.has_value());
  EXPECT_EQ(file.replacements, 0);

  const ClockSettings defaults = DefaultClockSettings();
  // Compares the whole array, including the bytes after the terminator, which EXPECT_STREQ does
  // not look at. Anything left over behind the name would show up here.
  EXPECT_EQ(std::memcmp(&defaults.bgmFile, &settings.bgmFile, kBgmFileSize), 0);
}

struct LoadCase {
  const char* what;
  std::string file;
  int32_t mode, interval, step;
  uint8_t bgm;
  const char* bgmFile;
  uint8_t fire;
};

TEST(LoadSettings, TakesWhatTheFileHoldsAndTurnsFlagsIntoZeroOrOne) {
  // Numbers are taken as they stand, so 7, 0 and 40 are neither clamped nor refused. An empty
  // number gives the default, but an empty file name stays empty; the default name is used only
  // where the key is absent. 4294967296 is 2^32, whose low 32 bits are 0, and the flag is made 0
  // or 1 after that wrap, so it loads as off.
  const LoadCase cases[] = {
      {"flags 2 and -1", SettingsFile("1", "5", "1", "2", "a.mid", "-1"), 1, 5, 1, 1, "a.mid", 1},
      {"flags 0", SettingsFile("2", "6", "0", "0", "b.mid", "0"), 2, 6, 0, 0, "b.mid", 0},
      {"out of range", SettingsFile("7", "0", "40", "1", "c.mid", "1"), 7, 0, 40, 1, "c.mid", 1},
      {"32-bit extremes", SettingsFile("-2147483648", "2147483647", "-1", "1", "d", "1"), INT32_MIN,
       INT32_MAX, -1, 1, "d", 1},
      {"empty values", SettingsFile("", "", "", "", "", ""), 1, 5, 1, 1, "", 1},
      {"a flag beyond 32 bits that wraps to 0", SettingsFile("1", "5", "1", "4294967296", "e", "1"),
       1, 5, 1, 0, "e", 1},
      {"a file with other sections only", "[other]\r\nk=1\r\n", 1, 5, 1, 1, "ポロメキ.mid", 1},
      {"an empty file", "", 1, 5, 1, 1, "ポロメキ.mid", 1},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryProfileFile file(c.file);
    const ClockSettings s = Load(file);
    EXPECT_EQ(s.displayMode, c.mode);
    EXPECT_EQ(s.interval, c.interval);
    EXPECT_EQ(s.horizontalStep, c.step);
    EXPECT_EQ(s.bgmEnabled, c.bgm);
    EXPECT_STREQ(s.bgmFile.data(), c.bgmFile);
    EXPECT_EQ(s.fireOnTheHour, c.fire);
    EXPECT_EQ(file.replacements, 0) << "loading never writes";
  }
}

TEST(LoadSettings, CutsALongFileNameTo259Bytes) {
  MemoryProfileFile file(SettingsFile("1", "5", "1", "1", std::string(300, 'm'), "1"));
  const ClockSettings s = Load(file);
  EXPECT_EQ(std::strlen(s.bgmFile.data()), 259u);
}

// A store that fills the whole buffer and writes no terminator.
class UnterminatedStore : public RecordingStore {
 public:
  // Writes all size bytes and ignores the default. The numbers still come from
  // RecordingStore::GetInt.
  void GetString(const char*, const char*, const char*, char* buffer, size_t size) override {
    std::memset(buffer, 'x', size);
  }
};

TEST(LoadSettings, EndsTheFileNameEvenWhenTheStoreDoesNot) {
  UnterminatedStore store;
  ClockSettings settings;
  LoadSettings(settings, store);
  // The store filled all 260 bytes with 'x', so a length of 259 means LoadSettings itself put a
  // zero into the last byte. Without it strlen would run on past the array.
  EXPECT_EQ(std::strlen(settings.bgmFile.data()), 259u);
}

TEST(SaveSettings, WritesAllSixKeysInOrderWithDecimalText) {
  RecordingStore store;
  ClockSettings s = DefaultClockSettings();
  // INT32_MIN has the longest decimal text of the type: 11 characters, and a twelfth byte for the
  // terminator.
  s.displayMode = INT32_MIN;
  s.interval = 100;
  s.horizontalStep = -7;
  s.bgmEnabled = 9;  // a hand-built record: every non-zero flag is written as 1
  s.fireOnTheHour = 0;
  SaveSettings(s, store);
  // ElementsAre also fixes the number of calls: a save reads nothing back from the store, and with
  // the monitor choice unset it makes no seventh write.
  EXPECT_THAT(
      store.calls,
      ElementsAre("write 時刻表示 １２時間表示 -2147483648",
                  "write 表示間隔 インターバル(*100msec) 100", "write 移動距離 横方向(*32Pixel) -7",
                  "write ＢＧＭ ＢＧＭあり 1", "write ＢＧＭ ＢＧＭタイトル ポロメキ.mid",
                  "write ぴもすけの踊り方 毎時００分に火を噴く 0"));
}

// Values outside the three choices, here 4 and -1, are treated like MonitorsUnset and never reach
// the file.
TEST(SaveSettings, WritesTheMonitorChoiceOnlyWhenTheRecordHoldsOne) {
  const struct {
    int32_t monitors;
    const char* written;  // the seventh write, or null for none
  } cases[] = {
      {MonitorsUnset, nullptr},
      {MonitorsOneAcross, "write マルチモニタ 時計の置き方 1"},
      {MonitorsEach, "write マルチモニタ 時計の置き方 2"},
      {MonitorsMainOnly, "write マルチモニタ 時計の置き方 3"},
      {4, nullptr},
      {-1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.monitors);
    RecordingStore store;
    ClockSettings s = DefaultClockSettings();
    s.monitors = c.monitors;
    SaveSettings(s, store);
    // This has to be an ASSERT: with only six calls, the access to calls[6] below would be out of
    // range.
    ASSERT_EQ(store.calls.size(), c.written != nullptr ? 7u : 6u);
    if (c.written != nullptr) {
      EXPECT_EQ(store.calls[6], c.written);
    }
  }
}

TEST(MonitorsKey, AbsentOrNoChoiceIsUnsetAndEachChoiceRoundTrips) {
  const struct {
    const char* what;
    std::string file;
    int32_t monitors;
  } cases[] = {
      {"no key", kFreshSettingsFile, MonitorsUnset},
      {"one across", kFreshSettingsFile + "[マルチモニタ]\r\n時計の置き方=1\r\n",
       MonitorsOneAcross},
      {"each", kFreshSettingsFile + "[マルチモニタ]\r\n時計の置き方=2\r\n", MonitorsEach},
      {"main only", kFreshSettingsFile + "[マルチモニタ]\r\n時計の置き方=3\r\n", MonitorsMainOnly},
      {"zero", kFreshSettingsFile + "[マルチモニタ]\r\n時計の置き方=0\r\n", MonitorsUnset},
      {"four", kFreshSettingsFile + "[マルチモニタ]\r\n時計の置き方=4\r\n", MonitorsUnset},
      {"negative", kFreshSettingsFile + "[マルチモニタ]\r\n時計の置き方=-2\r\n", MonitorsUnset},
      {"text", kFreshSettingsFile + "[マルチモニタ]\r\n時計の置き方=each\r\n", MonitorsUnset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryProfileFile file(c.file);
    IniProfileStore store(file);
    ClockSettings s;
    LoadSettings(s, store);
    EXPECT_EQ(s.monitors, c.monitors);
    SaveSettings(s, store);
    // This holds for the unusable values too. With 時計の置き方=4 the load gives MonitorsUnset, the save
    // then skips the key, and the 4 stays in the file as it was.
    EXPECT_EQ(file.bytes, c.file) << "a save of what was loaded keeps the file's bytes";
    EXPECT_EQ(file.replacements, 0);
  }
}

TEST(MonitorsKey, AChoiceInAFreshFileIsItsOwnSectionAtTheEnd) {
  for (int32_t choice : {MonitorsOneAcross, MonitorsEach, MonitorsMainOnly}) {
    SCOPED_TRACE(choice);
    MemoryProfileFile file;
    IniProfileStore store(file);
    ClockSettings s = DefaultClockSettings();
    s.monitors = choice;
    SaveSettings(s, store);
    EXPECT_EQ(file.bytes, kFreshSettingsFile +
                              "[マルチモニタ]\r\n時計の置き方=" + std::to_string(choice) + "\r\n");
    // Load goes through a second store, so the choice is read back from the bytes just saved.
    EXPECT_EQ(Load(file).monitors, choice);
  }
}

TEST(MonitorsKey, EffectiveMonitorsIsTheChoiceOrThePlatformDefault) {
  ClockSettings s;
  for (MonitorChoice platform : {MonitorsOneAcross, MonitorsEach}) {
    SCOPED_TRACE(platform);
    s.monitors = MonitorsUnset;
    EXPECT_EQ(EffectiveMonitors(s, platform), platform);
    // 9 is none of the choices, so it falls back to the platform's default just as an unset record
    // does.
    s.monitors = 9;  // a hand-built record
    EXPECT_EQ(EffectiveMonitors(s, platform), platform);
    for (MonitorChoice choice : {MonitorsOneAcross, MonitorsEach, MonitorsMainOnly}) {
      s.monitors = choice;
      EXPECT_EQ(EffectiveMonitors(s, platform), choice);
    }
  }
}

// An unset record stays unset when the chosen value equals the platform's default, so the file
// gains no key. Once the record holds a choice, the new one is stored even if it is the default.
// Take a file with 2 (MonitorsEach) changed to MonitorsOneAcross where that is the default: were
// the record set to unset, SaveSettings would skip the key and the old 2 would come back at the
// next load.
TEST(MonitorsKey, ChooseMonitorsKeepsAnUnsetRecordUnsetOnlyForThePlatformDefault) {
  const struct {
    int32_t loaded;
    MonitorChoice chosen, platform;
    int32_t stored;
  } cases[] = {
      // Nothing in the file, the default kept: nothing to write.
      {MonitorsUnset, MonitorsOneAcross, MonitorsOneAcross, MonitorsUnset},
      {MonitorsUnset, MonitorsEach, MonitorsEach, MonitorsUnset},
      // Nothing in the file, another choice: written.
      {MonitorsUnset, MonitorsEach, MonitorsOneAcross, MonitorsEach},
      {MonitorsUnset, MonitorsMainOnly, MonitorsOneAcross, MonitorsMainOnly},
      {MonitorsUnset, MonitorsOneAcross, MonitorsEach, MonitorsOneAcross},
      // The file has the key: a change back to the default is written.
      {MonitorsEach, MonitorsOneAcross, MonitorsOneAcross, MonitorsOneAcross},
      {MonitorsOneAcross, MonitorsOneAcross, MonitorsOneAcross, MonitorsOneAcross},
      {MonitorsMainOnly, MonitorsEach, MonitorsEach, MonitorsEach},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.loaded << " " << c.chosen << " " << c.platform);
    ClockSettings s;
    s.monitors = c.loaded;
    ChooseMonitors(s, c.chosen, c.platform);
    EXPECT_EQ(s.monitors, c.stored);
    // Whichever way it was stored, as a value or as unset, the record must act as what was chosen.
    EXPECT_EQ(EffectiveMonitors(s, c.platform), c.chosen);
  }
}

TEST(SaveSettings, WritesAtMost259BytesOfAnUnterminatedFileName) {
  RecordingStore store;
  ClockSettings s = DefaultClockSettings();
  // Overwrites the terminator as well, so the save must stop at 259 bytes by itself instead of
  // looking for a zero.
  s.bgmFile.fill('z');
  SaveSettings(s, store);
  ASSERT_EQ(store.calls.size(), 6u);
  // Index 4 is the fifth write: the file name comes right after the music flag in the same
  // section.
  EXPECT_EQ(store.calls[4], "write ＢＧＭ ＢＧＭタイトル " + std::string(259, 'z'));
}

TEST(SaveSettings, AFreshFileHoldsTheFiveSectionsInOrder) {
  MemoryProfileFile file;
  IniProfileStore store(file);
  SaveSettings(DefaultClockSettings(), store);
  // The defaults leave the monitor choice unset, so no monitor section follows the five.
  EXPECT_EQ(file.bytes, kFreshSettingsFile);
  EXPECT_EQ(file.replacements, 1) << "the six writes reach the file in one step";
}

TEST(SaveSettings, ALoadedFileIsWrittenBackUnchanged) {
  // The numbers are in plain decimal form and the flags are 0 or 1, so the saved text equals the
  // loaded text. In Shift_JIS the second byte of both 表 and ソ is 0x5C, the backslash, which makes
  // such a path a good check that names pass through whole.
  const std::string cases[] = {
      SettingsFile("7", "0", "40", "0", "out of range.mid", "0"),
      SettingsFile("-5", "2147483647", "-2147483648", "1", "C:\\表\\ソ.mid", "1"),
      kFreshSettingsFile,
  };
  for (const std::string& original : cases) {
    MemoryProfileFile file(original);
    IniProfileStore store(file);
    ClockSettings s;
    LoadSettings(s, store);
    SaveSettings(s, store);
    EXPECT_EQ(file.bytes, original);
    EXPECT_EQ(file.replacements, 0) << "no value changed, so the file is not rewritten";
  }
}

TEST(SaveSettings, NonZeroFlagsInTheFileAreWrittenBackAsOne) {
  MemoryProfileFile file(SettingsFile("1", "5", "1", "2", "a.mid", "-3"));
  IniProfileStore store(file);
  ClockSettings s;
  LoadSettings(s, store);
  SaveSettings(s, store);
  // The load turned 2 and -3 into 1, so here an unedited load and save does change the file,
  // unlike the cases above whose flags were already 0 or 1.
  EXPECT_EQ(file.bytes, SettingsFile("1", "5", "1", "1", "a.mid", "1"));
}

TEST(SaveSettings, InAnExistingFileOnlyTheSixValuesChange) {
  // This file has one number and the file name but lacks the music flag and three whole sections,
  // so one save has to change a value in place, add a key to an existing section and add new
  // sections.
  const std::string before =
      "; mine\r\n[時刻表示]\r\nextra=x\r\n１２時間表示=2\r\n[other]\r\n表=ソ\r\n[ＢＧＭ]\r\n"
      "ＢＧＭタイトル=song.mid\r\n";
  MemoryProfileFile file(before);
  IniProfileStore store(file);
  ClockSettings s;
  LoadSettings(s, store);
  // The only edit, yet the save writes all six keys: those missing from the file hold the defaults
  // from the load, 5 for the interval and 1 for the others.
  s.displayMode = 3;
  SaveSettings(s, store);
  // 2 becomes 3 on its own line, while the comment, extra=x and [other] stay put. ＢＧＭあり goes to
  // the end of its existing section, after the title, although it is written first. The missing
  // sections follow at the end of the file in the order of the writes.
  EXPECT_EQ(file.bytes,
            "; mine\r\n[時刻表示]\r\nextra=x\r\n１２時間表示=3\r\n[other]\r\n表=ソ\r\n[ＢＧＭ]\r\n"
            "ＢＧＭタイトル=song.mid\r\nＢＧＭあり=1\r\n[表示間隔]\r\nインターバル(*100msec)=5\r\n"
            "[移動距離]\r\n横方向(*32Pixel)=1\r\n[ぴもすけの踊り方]\r\n毎時００分に火を噴く=1\r\n");
}

}  // namespace
}  // namespace poromeki
