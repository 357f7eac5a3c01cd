// The web page's front-end over the core, compiled to WebAssembly: the page's one clock record
// (settings, frames, animation state), the tick against the page's canvas, the settings file in
// the browser's memory file system through the Linux settings store, and the dialog's rules with
// their messages. The page's script owns the loop, the timer and the clock; core.js is its one
// way in: it calls the functions below and draws what the tick asks for (Module.copyFrame,
// Module.fillBlack). Strings come in through memory the script allocates (malloc, free).
#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "saver/host_input.h"
#include "saver/saver_window.h"
#include "settings/about_texts.h"
#include "settings/config_dialog_logic.h"
#include "settings/number_text.h"
#include "settings/settings_store.h"
#include "settings_store.h"
#include "settings_window_texts.h"

EM_JS(void, JsCopyFrame, (int32_t sprite, int32_t x, int32_t y, int32_t w, int32_t h),
      { Module.copyFrame(sprite, x, y, w, h); });
EM_JS(void, JsFillBlack, (int32_t x, int32_t y, int32_t w, int32_t h),
      { Module.fillBlack(x, y, w, h); });
EM_JS(void, JsLocalTime, (int32_t * out), {
  var now = new Date();
  HEAP32[out >> 2] = now.getHours();
  HEAP32[(out >> 2) + 1] = now.getMinutes();
  HEAP32[(out >> 2) + 2] = now.getSeconds();
});

namespace poromeki {
namespace {

// The sprite a frame handle stands for: its index in kSpriteNames.
constexpr int32_t kSpriteCount = static_cast<int32_t>(kSpriteNames.size());
constexpr int32_t kSpriteIndex[kSpriteCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// The sprites the page could load (bit i for sprite i); every entry of a sprite it could not is
// empty, so on its frames nothing is drawn, as on the desktops.
class SpriteLoader : public FrameLoader {
 public:
  explicit SpriteLoader(uint32_t loaded) : loaded_(loaded) {}
  int32_t failures = 0;

  FrameHandle LoadFrame(const char* name) override {
    for (int32_t i = 0; i < kSpriteCount; ++i) {
      if (std::strcmp(kSpriteNames[static_cast<size_t>(i)], name) == 0)
        return (loaded_ >> i & 1) != 0 ? &kSpriteIndex[i] : nullptr;
    }
    return nullptr;
  }
  void ReportLoadFailure(const char*) override { ++failures; }
  void FreeFrame(FrameHandle) override {}

 private:
  uint32_t loaded_;
};

// The canvas as the tick sees it: device pixels, sprites scale x scale times as large.
class CanvasPlatform : public TickPlatform {
 public:
  int32_t width = 0;
  int32_t height = 0;
  int32_t scale = 1;
  std::minstd_rand random{1};

  FrameSize DescribeFrame(FrameHandle) override { return {32 * scale, 32 * scale}; }
  ClientRect BeginDrawing() override { return {0, 0, width, height}; }
  bool SelectFrame(FrameHandle frame) override {
    selected_ = frame != nullptr ? *static_cast<const int32_t*>(frame) : -1;
    return frame != nullptr;
  }
  LocalTime ReadLocalTime() override {
    int32_t t[3] = {};
    JsLocalTime(t);
    shown = {t[0], t[1], t[2]};
    return shown;
  }
  LocalTime shown{-1, -1, -1};  // the time the last drawn tick showed
  int32_t NextRandom() override { return static_cast<int32_t>(random() & 0x7fff); }
  void EndDrawing(bool) override { selected_ = -1; }
  void CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) override {
    JsCopyFrame(selected_, x, y, w, h);
  }
  void FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) override { JsFillBlack(x, y, w, h); }

 private:
  int32_t selected_ = -1;
};

// The form's values, handed over as the dialog's controls.
class FormControls : public SettingsControls {
 public:
  int32_t layout = 1;
  std::string interval, step;
  bool bgm = false, fire = false;
  int32_t desktopWidth = 0;
  std::vector<const char*> messages;  // code page 932, as the rules show them

  void SetChecked(int32_t, bool) override {}
  bool IsChecked(int32_t id) override {
    switch (id) {
      case kIdLayout12Hour:
        return layout == 1;
      case kIdLayout24Hour:
        return layout == 2;
      case kIdLayout24HourHM:
        return layout == 3;
      case kIdBgmCheck:
        return bgm;
      case kIdFireCheck:
        return fire;
      default:
        return false;
    }
  }
  void SetText(int32_t, const char*) override {}
  void GetText(int32_t id, char* buffer, size_t size) override {
    CopyText(buffer, size, id == kIdIntervalField ? interval.c_str() : step.c_str());
  }
  void ShowMessage(const char* text) override { messages.push_back(text); }
  int32_t DesktopWidth() override { return desktopWidth; }
};

// A store over another that counts the keys the settings read and those of them the file holds
// (a key is held when two different defaults give the same value).
class KeyCountingStore : public ProfileStore {
 public:
  explicit KeyCountingStore(ProfileStore& store) : store_(store) {}
  int32_t asked = 0;
  int32_t held = 0;

  int32_t GetInt(const char* section, const char* key, int32_t) override {
    const int32_t value = store_.GetInt(section, key, 0);
    Count(value == store_.GetInt(section, key, 1));
    return value;
  }
  void GetString(const char* section, const char* key, const char*, char* buffer,
                 size_t size) override {
    store_.GetString(section, key, "", buffer, size);
    char other[2] = {};
    store_.GetString(section, key, "?", other, sizeof other);
    Count(buffer[0] != '\0' || other[0] == '\0');
  }
  void WriteString(const char*, const char*, const char*) override {}

 private:
  void Count(bool isHeld) {
    ++asked;
    held += isHeld ? 1 : 0;
  }
  ProfileStore& store_;
};

// The page's records.
struct WebClock {
  std::string path;
  ClockSettings stored = DefaultClockSettings();   // the settings file's
  ClockSettings running = DefaultClockSettings();  // what the clock runs with
  AnimationState state;
  SpriteFrames frames;
  CanvasPlatform canvas;
  FormControls form;
  bool fits = true;         // the layout fits the canvas's width at the scale it is drawn at
  int32_t importAsked = 0;  // the keys the settings read, at the last import check
};

// The right-hand end of a layout's clock, in cells.
int32_t ClockCells(int32_t displayMode) {
  return displayMode == Mode12Hour   ? kClockCells12Hour
         : displayMode == Mode24Hour ? kClockCells24Hour
                                     : kClockCellsHM;
}

// The sprites' factor on a `width` device pixels wide: the ratio's factor, or where the layout's
// `cells` do not fit the width at it, the largest whole factor at which they do (at least 1).
int32_t FittedScale(int32_t ratioScale, int32_t width, int32_t cells) {
  const int32_t widest = width / (cells * 32);
  return widest < 1 ? 1 : widest < ratioScale ? widest : ratioScale;
}

// The factor of the device pixel ratio, rounded as the desktops round their dots per inch.
int32_t RatioScale(double pixelRatio) {
  return SpriteScaleForDpi(static_cast<int32_t>(std::lround(pixelRatio * 96)));
}

// The texts the page shows, by the names the page's script knows them by.
struct NamedText {
  const char* name;
  const SystemText* text;
};
constexpr NamedText kPageTexts[] = {
    {"caption", &kTextCaption},
    {"name", &kTextName},
    {"copyright", &kTextCopyright},
    {"layout", &kTextLayout},
    {"layout12Hour", &kTextLayout12Hour},
    {"layout24Hour", &kTextLayout24Hour},
    {"layout24HourHM", &kTextLayout24HourHM},
    {"interval", &kTextInterval},
    {"step", &kTextStep},
    {"bgm", &kTextBgm},
    {"dance", &kTextDance},
    {"fire", &kTextFire},
    {"error", &kTextMessageCaption},
    {"bitmapMessage", &kTextBitmapMessage},
    {"monitors", &kTextMonitors},
    {"monitorsOneAcross", &kTextMonitorsOneAcross},
    {"monitorsEach", &kTextMonitorsEach},
    {"monitorsMainOnly", &kTextMonitorsMainOnly},
};

// The page has one screen: it keeps the monitor choice for the desktops that read the same file,
// with their default, one clock across.
constexpr MonitorChoice kPageMonitorsDefault = MonitorsOneAcross;
constexpr int32_t kPageTextCount = static_cast<int32_t>(std::size(kPageTexts));

WebClock& Clock() {
  static WebClock clock;
  return clock;
}

ClockSettings& Record(int32_t which) {
  return which == 0 ? Clock().stored : Clock().running;
}

}  // namespace
}  // namespace poromeki

using namespace poromeki;

extern "C" {

// Takes the settings file's `path` (UTF-8) in the memory file system and the sprites the page
// loaded (bit i for sprite i); returns how many entries of the sequences stay empty.
EMSCRIPTEN_KEEPALIVE int32_t web_init(const char* path, uint32_t loadedSprites) {
  WebClock& clock = Clock();
  clock.path = path;
  SpriteLoader loader(loadedSprites);
  LoadFrames(clock.frames, loader);
  return loader.failures;
}

// Reads the settings file again (after an import); the clock runs with what it holds.
EMSCRIPTEN_KEEPALIVE void web_load() {
  WebClock& clock = Clock();
  FileProfileStore store(clock.path);
  LoadSettings(clock.stored, store);
  clock.running = clock.stored;
}

// Reads the settings file at `path` (UTF-8) as an import: -1 when the store cannot read it, else
// how many of the settings' keys it holds; web_import_asked gives how many there are.
EMSCRIPTEN_KEEPALIVE int32_t web_import_check(const char* path) {
  FileProfileStore store(path);
  SettingsFile file(path);
  if (!file.Read().has_value())
    return -1;
  KeyCountingStore counting(store);
  ClockSettings settings = DefaultClockSettings();
  LoadSettings(settings, counting);
  Clock().importAsked = counting.asked;
  return counting.held;
}

EMSCRIPTEN_KEEPALIVE int32_t web_import_asked() {
  return Clock().importAsked;
}

// Writes the stored record to the settings file.
EMSCRIPTEN_KEEPALIVE void web_save() {
  WebClock& clock = Clock();
  FileProfileStore store(clock.path);
  SaveSettings(clock.stored, store);
}

// A field of a record (0 the stored one, 1 the running one): 0 layout, 1 interval, 2 step,
// 3 music, 4 fire on the hour, 5 the monitor choice in force.
EMSCRIPTEN_KEEPALIVE int32_t web_setting(int32_t record, int32_t field) {
  const ClockSettings& s = Record(record);
  const int32_t values[] = {s.displayMode,    s.interval,
                            s.horizontalStep, s.bgmEnabled,
                            s.fireOnTheHour,  EffectiveMonitors(s, kPageMonitorsDefault)};
  return field >= 0 && field < static_cast<int32_t>(std::size(values)) ? values[field] : 0;
}

// The running clock stands still (reduced motion): step 0.
EMSCRIPTEN_KEEPALIVE void web_stand_still() {
  Clock().running.horizontalStep = 0;
}

// The clock starts afresh, as at a new load: origin (0, 0), the first frame.
EMSCRIPTEN_KEEPALIVE void web_restart() {
  Clock().state = AnimationState{};
}

// The form's text fields, set one after the other before web_apply (0 interval, 1 step).
EMSCRIPTEN_KEEPALIVE void web_form_text(int32_t field, const char* text) {
  (field == 0 ? Clock().form.interval : Clock().form.step) = text;
}

// Applies the dialog's rules to a record (0 the stored one, 1 the running one) as the dialog's OK
// does, from the layout button 1..3, the fields set by web_form_text and the two check boxes.
// Returns the number of rejections; web_message gives their texts.
// The screen is `screenWidth` device pixels wide at `pixelRatio`: the layout rule counts it in the
// pixels of the cells the hours-and-minutes layout would be drawn with there. A monitor choice of
// 1..3 is taken as the forms take it (0: the record's is kept).
EMSCRIPTEN_KEEPALIVE int32_t web_apply(int32_t record, int32_t layout, int32_t bgm, int32_t fire,
                                       int32_t monitors, int32_t screenWidth, double pixelRatio) {
  FormControls& form = Clock().form;
  form.layout = layout;
  form.bgm = bgm != 0;
  form.fire = fire != 0;
  form.desktopWidth = screenWidth / FittedScale(RatioScale(pixelRatio), screenWidth, kClockCellsHM);
  form.messages.clear();
  ReadSettingsControls(Record(record), form);
  if (monitors >= MonitorsOneAcross && monitors <= MonitorsMainOnly)
    ChooseMonitors(Record(record), static_cast<MonitorChoice>(monitors), kPageMonitorsDefault);
  return static_cast<int32_t>(form.messages.size());
}

// Rejection i of the last web_apply: English (UTF-8) or the system's Japanese (code page 932).
EMSCRIPTEN_KEEPALIVE const char* web_message(int32_t i, int32_t japanese) {
  const FormControls& form = Clock().form;
  if (i < 0 || static_cast<size_t>(i) >= form.messages.size())
    return "";
  const SystemText* text = FindSystemText(form.messages[static_cast<size_t>(i)]);
  if (text == nullptr)
    return form.messages[static_cast<size_t>(i)];
  return japanese != 0 ? text->japanese : text->english;
}

// The page's texts by name: web_text_name(i) is the name of text i (null past the last),
// web_text(i, japanese) its English text or its Japanese one (code page 932).
EMSCRIPTEN_KEEPALIVE const char* web_text_name(int32_t i) {
  return i >= 0 && i < kPageTextCount ? kPageTexts[i].name : nullptr;
}

EMSCRIPTEN_KEEPALIVE const char* web_text(int32_t i, int32_t japanese) {
  if (i < 0 || i >= kPageTextCount)
    return "";
  return japanese != 0 ? kPageTexts[i].text->japanese : kPageTexts[i].text->english;
}

// The about area's links, as the dialog makes them.
EMSCRIPTEN_KEEPALIVE const char* web_home_page() {
  static char target[kMailTargetSize];
  MakeLinkTarget(LinkKind::HomePage, POROMEKI_ABOUT_HOME_PAGE, target, sizeof target);
  return target;
}

EMSCRIPTEN_KEEPALIVE const char* web_mail_target() {
  static char target[kMailTargetSize];
  MakeLinkTarget(LinkKind::Mail, POROMEKI_ABOUT_MAIL_ADDRESS, target, sizeof target);
  return target;
}

// The canvas in device pixels and its device pixel ratio; returns the sprites' factor: the
// ratio's, or the largest that lets the running layout fit the width (web_fits says whether even
// 1 does not). A new factor starts the clock afresh (its places are in pixels of the old cells).
EMSCRIPTEN_KEEPALIVE int32_t web_screen(int32_t width, int32_t height, double pixelRatio) {
  WebClock& clock = Clock();
  const int32_t cells = ClockCells(clock.running.displayMode);
  const int32_t scale = FittedScale(RatioScale(pixelRatio), width, cells);
  clock.fits = cells * 32 * scale <= width;
  if (scale != clock.canvas.scale)
    clock.state = AnimationState{};
  clock.canvas.width = width;
  clock.canvas.height = height;
  clock.canvas.scale = scale;
  return scale;
}

EMSCRIPTEN_KEEPALIVE int32_t web_fits() {
  return Clock().fits ? 1 : 0;
}

// The clock's height in device pixels at the current factor.
EMSCRIPTEN_KEEPALIVE int32_t web_clock_height() {
  return kClockRows * 32 * Clock().canvas.scale;
}

// The time the last drawn tick showed: 0 hour, 1 minute, 2 second (-1 before any).
EMSCRIPTEN_KEEPALIVE int32_t web_shown_time(int32_t part) {
  const LocalTime& t = Clock().canvas.shown;
  return part == 0 ? t.hour : part == 1 ? t.minute : t.second;
}

// The name of sprite i (its file is sprites/NAME.bmp), or null past the last.
EMSCRIPTEN_KEEPALIVE const char* web_sprite_name(int32_t i) {
  return i >= 0 && i < kSpriteCount ? kSpriteNames[static_cast<size_t>(i)] : nullptr;
}

EMSCRIPTEN_KEEPALIVE void web_tick() {
  WebClock& clock = Clock();
  ClockTick(clock.state, clock.running, clock.frames, clock.canvas);
}

// The timer period in milliseconds, as a browser's timer takes it.
EMSCRIPTEN_KEEPALIVE int32_t web_period() {
  return static_cast<int32_t>(ClockTimerPeriodMs(Clock().running.interval));
}

EMSCRIPTEN_KEEPALIVE int32_t web_move_closes(int32_t x0, int32_t y0, int32_t x, int32_t y) {
  return MouseMoveCloses({x0, y0}, {x, y}) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int32_t web_music_wanted(int32_t preview) {
  return MusicWanted(Clock().running, preview != 0) ? 1 : 0;
}

}  // extern "C"
