// The animation tick: frame choice, motion (re-entry or bounce), the 12-hour conversion, the fire
// request and the characters of the clock line; and the redraw of the last tick's picture.
#include "animation/animation.h"

#include "glyphs/glyphs.h"
#include "common/int32.h"

namespace poromeki {
namespace {

void Wrap(AnimationState& s) {
  if (s.frameIndex < s.sequenceLength)
    return;
  s.frameIndex = 0;
  if (s.fireRequested == 1) {
    s.activeSequence = Sequence::Fire;
    s.sequenceLength = static_cast<int32_t>(kFireLength);
  } else {
    s.activeSequence = Sequence::Dance;
    s.sequenceLength = static_cast<int32_t>(kDanceLength);
  }
}

FrameHandle CurrentFrame(const AnimationState& s, const SpriteFrames& frames) {
  const auto i = static_cast<size_t>(s.frameIndex);
  if (s.activeSequence == Sequence::Fire)
    return i < kFireLength ? frames.fireFrames[i] : nullptr;
  return i < kDanceLength ? frames.danceFrames[i] : nullptr;
}

// A new height when the clock comes back at the right edge. With a client area exactly 10 cells
// tall the range is 0 and the height is 0: the one height at which the clock fits.
void ReEnter(AnimationState& s, const ClientRect& rc, int32_t h, TickPlatform& platform) {
  s.x = rc.right;
  const int32_t range = Sub32(Sub32(rc.bottom, Mul32(kClockRows, h)), rc.top);
  s.y = Rem32(platform.NextRandom(), range);
}

// A small vertical jump at a bounce, kept within the client area; in a window less than 10 cells
// tall the second clamp wins and puts the clock above the top edge.
void Jitter(AnimationState& s, const ClientRect& rc, int32_t h, TickPlatform& platform) {
  const int32_t r = Rem32(platform.NextRandom(), 3);
  s.y = Add32(s.y, Mul32(Sub32(r, 1), h));
  if (s.y < rc.top)
    s.y = rc.top;
  const int32_t lowest = Sub32(rc.bottom, Mul32(kClockRows, h));
  if (s.y > lowest)
    s.y = lowest;
}

void Move(AnimationState& s, const ClockSettings& settings, const ClientRect& rc, int32_t w,
          int32_t h, TickPlatform& platform) {
  s.prevX = s.x;
  s.prevY = s.y;
  const int32_t d = Mul32(settings.horizontalStep, w);
  s.x = s.movingLeft == 1 ? Sub32(s.x, d) : Add32(s.x, d);

  switch (settings.displayMode) {
    case Mode12Hour:
      if (s.x < Mul32(-kClockCells12Hour, w))
        ReEnter(s, rc, h, platform);
      break;
    case Mode24Hour:
      if (s.x < Mul32(-kClockCells24Hour, w))
        ReEnter(s, rc, h, platform);
      break;
    default: {
      const int32_t rightLimit = Sub32(rc.right, Mul32(kClockCellsHM, w));
      if (s.movingLeft == 1 && s.x < rc.left) {
        s.movingLeft = 0;
        s.x = rc.left;
        Jitter(s, rc, h, platform);
      } else if (s.movingLeft == 0 && s.x > rightLimit) {
        s.movingLeft = 1;
        s.x = rightLimit;
        Jitter(s, rc, h, platform);
      }
      break;
    }
  }
}

// Digits come from the local time; a value the table cannot show is drawn blank.
int32_t Digit(int32_t value) {
  return value >= 0 && value <= 9 ? value : kBlankDigit;
}

void DrawClockLine(const AnimationState& s, const ClockSettings& settings, LocalTime t, int32_t w,
                   int32_t h, Surface& surface) {
  const bool withSeconds = settings.displayMode == Mode12Hour || settings.displayMode == Mode24Hour;
  uint8_t am = 0;
  int32_t hour = t.hour;
  if (settings.displayMode == Mode12Hour) {
    if (hour < 12) {
      am = 1;
    } else {
      hour -= 12;
    }
    if (hour == 0)
      hour = 12;
  }

  auto at = [&](int32_t k) { return Point{Add32(s.x, Mul32(k, w)), s.y}; };
  auto was = [&](int32_t k) { return Point{Add32(s.prevX, Mul32(k, w)), s.prevY}; };

  const int32_t hourTens = hour / 10;
  DrawDigitGlyph(hourTens == 0 ? kBlankDigit : Digit(hourTens), w, h, at(0), was(0), surface);
  DrawDigitGlyph(Digit(hour % 10), w, h, at(6), was(6), surface);
  DrawColonGlyph(w, h, at(12), was(12), surface, 1);
  DrawDigitGlyph(Digit(t.minute / 10), w, h, at(14), was(14), surface);
  DrawDigitGlyph(Digit(t.minute % 10), w, h, at(20), was(20), surface);
  if (!withSeconds)
    return;
  DrawColonGlyph(w, h, at(26), was(26), surface, 1);
  DrawDigitGlyph(Digit(t.second / 10), w, h, at(28), was(28), surface);
  DrawDigitGlyph(Digit(t.second % 10), w, h, at(34), was(34), surface);
  if (settings.displayMode == Mode12Hour) {
    DrawMeridiemGlyph(w, h, at(42), was(42), surface, am);
  }
}

}  // namespace

void ClockTick(AnimationState& state, const ClockSettings& settings, const SpriteFrames& frames,
               TickPlatform& platform) {
  Wrap(state);

  const FrameHandle frame = CurrentFrame(state, frames);
  const FrameSize size = frame != nullptr ? platform.DescribeFrame(frame) : FrameSize{0, 0};
  const int32_t w = size.width;
  const int32_t h = size.height;

  const ClientRect rc = platform.BeginDrawing();
  const bool selected = platform.SelectFrame(frame);

  // An empty frame has no cell size to step by: the clock holds still on that tick (no step, no
  // re-entry, no bounce), so the next drawn tick erases exactly what the last one drew.
  if (w > 0 && h > 0)
    Move(state, settings, rc, w, h, platform);

  if (selected) {
    const LocalTime t = platform.ReadLocalTime();
    if (settings.fireOnTheHour == 1)
      state.fireRequested = t.minute == 0 ? 1 : 0;
    DrawClockLine(state, settings, t, w, h, platform);
  }

  platform.EndDrawing(selected);
  state.frameIndex = Add32(state.frameIndex, 1);
}

bool ClockRedraw(const AnimationState& state, const ClockSettings& settings,
                 const SpriteFrames& frames, TickPlatform& platform) {
  if (state.frameIndex <= 0)
    return false;
  // The last tick's frame, and its characters erased and drawn where they stand.
  AnimationState shown = state;
  shown.frameIndex = Sub32(state.frameIndex, 1);
  shown.prevX = state.x;
  shown.prevY = state.y;

  const FrameHandle frame = CurrentFrame(shown, frames);
  const FrameSize size = frame != nullptr ? platform.DescribeFrame(frame) : FrameSize{0, 0};
  platform.BeginDrawing();
  const bool selected = platform.SelectFrame(frame);
  if (selected)
    DrawClockLine(shown, settings, platform.ReadLocalTime(), size.width, size.height, platform);
  platform.EndDrawing(selected);
  return true;
}

}  // namespace poromeki
