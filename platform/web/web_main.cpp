// The web page's front-end over the core, compiled to WebAssembly: the page's one clock record
// (settings, frames, animation state), the tick against the page's canvas, the settings file in
// the browser's memory file system through the Linux settings store, and the dialog's rules with
// their messages. The page's script (page.js) owns the loop, the timer and the clock; it calls
// the functions below and draws what the tick asks for (Module.copyFrame, Module.fillBlack).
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

class SpriteLoader : public FrameLoader {
 public:
  FrameHandle LoadFrame(const char* name) override {
    for (int32_t i = 0; i < kSpriteCount; ++i) {
      if (std::strcmp(kSpriteNames[static_cast<size_t>(i)], name) == 0)
        return &kSpriteIndex[i];
    }
    return nullptr;
  }
  void ReportLoadFailure(const char*) override {}
  void FreeFrame(FrameHandle) override {}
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
    return {t[0], t[1], t[2]};
  }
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

// The page's records.
struct WebClock {
  std::string path;
  ClockSettings stored = DefaultClockSettings();   // the settings file's
  ClockSettings running = DefaultClockSettings();  // what the clock runs with
  AnimationState state;
  SpriteFrames frames;
  CanvasPlatform canvas;
  FormControls form;
};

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

// Loads the frames and reads the settings file at `path` (UTF-8) of the memory file system.
EMSCRIPTEN_KEEPALIVE void web_init(const char* path) {
  WebClock& clock = Clock();
  clock.path = path;
  SpriteLoader loader;
  LoadFrames(clock.frames, loader);
}

// Reads the settings file again (after an import); the clock runs with what it holds.
EMSCRIPTEN_KEEPALIVE void web_load() {
  WebClock& clock = Clock();
  FileProfileStore store(clock.path);
  LoadSettings(clock.stored, store);
  clock.running = clock.stored;
}

// Writes the stored record to the settings file.
EMSCRIPTEN_KEEPALIVE void web_save() {
  WebClock& clock = Clock();
  FileProfileStore store(clock.path);
  SaveSettings(clock.stored, store);
}

// A field of a record (0 the stored one, 1 the running one): 0 layout, 1 interval, 2 step,
// 3 music, 4 fire on the hour.
EMSCRIPTEN_KEEPALIVE int32_t web_setting(int32_t record, int32_t field) {
  const ClockSettings& s = Record(record);
  const int32_t values[] = {s.displayMode, s.interval, s.horizontalStep, s.bgmEnabled,
                            s.fireOnTheHour};
  return field >= 0 && field < 5 ? values[field] : 0;
}

// The running clock stands still (reduced motion): step 0.
EMSCRIPTEN_KEEPALIVE void web_stand_still() {
  Clock().running.horizontalStep = 0;
}

// The form's text fields, set one after the other before web_apply (0 interval, 1 step).
EMSCRIPTEN_KEEPALIVE void web_form_text(int32_t field, const char* text) {
  (field == 0 ? Clock().form.interval : Clock().form.step) = text;
}

// Applies the dialog's rules to a record (0 the stored one, 1 the running one) as the dialog's OK
// does, from the layout button 1..3, the fields set by web_form_text and the two check boxes.
// Returns the number of rejections; web_message gives their texts.
EMSCRIPTEN_KEEPALIVE int32_t web_apply(int32_t record, int32_t layout, int32_t bgm, int32_t fire,
                                       int32_t desktopWidth) {
  FormControls& form = Clock().form;
  form.layout = layout;
  form.bgm = bgm != 0;
  form.fire = fire != 0;
  form.desktopWidth = desktopWidth;
  form.messages.clear();
  ReadSettingsControls(Record(record), form);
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

// The dialog's text i (in the order of kSystemTexts), English or Japanese (code page 932); past
// them the about area's home page and mail link target.
EMSCRIPTEN_KEEPALIVE const char* web_text(int32_t i, int32_t japanese) {
  constexpr int32_t count = static_cast<int32_t>(std::size(kSystemTexts));
  if (i >= 0 && i < count)
    return japanese != 0 ? kSystemTexts[i]->japanese : kSystemTexts[i]->english;
  static char target[kMailTargetSize];
  if (i == count) {
    MakeLinkTarget(LinkKind::HomePage, POROMEKI_ABOUT_HOME_PAGE, target, sizeof target);
    return target;
  }
  if (i == count + 1) {
    MakeLinkTarget(LinkKind::Mail, POROMEKI_ABOUT_MAIL_ADDRESS, target, sizeof target);
    return target;
  }
  return "";
}

// The canvas in device pixels and the sprites' factor for its device pixel ratio. A new factor
// starts the clock afresh (its places are in pixels of the old cells).
EMSCRIPTEN_KEEPALIVE int32_t web_screen(int32_t width, int32_t height, double pixelRatio) {
  WebClock& clock = Clock();
  const int32_t scale = SpriteScaleForDpi(static_cast<int32_t>(std::lround(pixelRatio * 96)));
  if (scale != clock.canvas.scale)
    clock.state = AnimationState{};
  clock.canvas.width = width;
  clock.canvas.height = height;
  clock.canvas.scale = scale;
  return scale;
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
