// The saver window's own steps, shared by every front-end: loading and freeing the 24 frame
// bitmaps, the sprites' scale on a screen of a given density, the timer period, and when the
// music plays.
//
// The front-end owns the records (settings, frames, animation state, player) and the platform
// calls; these functions only decide what happens, in which order.
#pragma once

#include <cstdint>

#include "animation/animation.h"
#include "settings/clock_settings.h"

namespace poromeki {

// The platform's bitmap loading, as the saver window uses it.
class FrameLoader {
 public:
  virtual ~FrameLoader() = default;
  // One bitmap for the named sprite, or null when it cannot be loaded.
  virtual FrameHandle LoadFrame(const char* name) = 0;
  // Tells the user that one entry failed to load; returns when the user has taken note.
  virtual void ReportLoadFailure(const char* name) = 0;
  virtual void FreeFrame(FrameHandle frame) = 0;
};

// Loads one bitmap per entry of the dance sequence, then of the fire sequence (24 in all, also
// where a name repeats); every entry that fails is reported on its own and stays null.
void LoadFrames(SpriteFrames& frames, FrameLoader& loader);
// Frees every loaded entry and sets it back to null.
void FreeFrames(SpriteFrames& frames, FrameLoader& loader);

// The largest whole factor the sprites are scaled by (a 32-pixel cell becomes at most 256).
constexpr int32_t kMaxSpriteScale = 8;

// The factor the sprites are scaled by, nearest neighbour, once when they are loaded, on a screen
// of `dpi` dots per inch: dpi / 96 rounded to the nearest whole number, halves upwards (144 dpi,
// 150 %, gives 2; 120 dpi gives 1), at least 1 and at most kMaxSpriteScale.
constexpr int32_t SpriteScaleForDpi(int32_t dpi) {
  if (dpi < 144)
    return 1;
  const int32_t scale = dpi / 96 + (dpi % 96 >= 48 ? 1 : 0);
  return scale < kMaxSpriteScale ? scale : kMaxSpriteScale;
}

// A window of the clock's own (the Linux saver's -window, the headless renderer's picture) is
// this large at the sprites' own scale, and as many times larger as the sprites are scaled: as
// large as the same window at 96 dpi looks.
constexpr int32_t kOwnWindowWidth = 1024;
constexpr int32_t kOwnWindowHeight = 768;

// The clock timer's identifier.
constexpr uint32_t kClockTimerId = 100;

// interval x 100 milliseconds, computed exactly (a hand-edited interval may be anything).
constexpr int64_t TimerPeriodMs(int32_t interval) {
  return static_cast<int64_t>(interval) * 100;
}

// Music plays, and its notices are handled, only when it is enabled and this is not the preview.
constexpr bool MusicWanted(const ClockSettings& settings, bool isPreview) {
  return settings.bgmEnabled == 1 && !isPreview;
}

}  // namespace poromeki
