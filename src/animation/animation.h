// The animation tick: which frame every cell shows, how the clock moves, and the characters drawn.
//
// ClockTick is the work of one timer tick; ClockRedraw draws the last tick's picture again for a
// window that lost it. Everything they touch is passed in: the state carried from tick to tick,
// the settings, the loaded frames, and the platform side of the window (its drawing contexts, the
// client rectangle, the local time and the random numbers), so they can run against a real
// window, an in-memory screen or a recording fake.
#pragma once

#include <array>
#include <cstdint>

#include "animation/frame_sequences.h"
#include "glyphs/surface.h"
#include "settings/clock_settings.h"

namespace poromeki {

// A loaded frame bitmap as the front-end knows it (a bitmap handle, a pixmap, an image); null is
// an entry whose load failed.
using FrameHandle = const void*;

struct SpriteFrames {
  std::array<FrameHandle, kDanceLength> danceFrames{};
  std::array<FrameHandle, kFireLength> fireFrames{};
};

enum class Sequence : uint8_t { Dance, Fire };

struct AnimationState {
  int32_t x = 0;
  int32_t y = 0;
  int32_t prevX = 0;  // the origin at which the characters now on screen were drawn
  int32_t prevY = 0;
  uint8_t movingLeft = 1;
  int32_t frameIndex = 0;
  Sequence activeSequence = Sequence::Dance;
  int32_t sequenceLength = static_cast<int32_t>(kDanceLength);
  uint8_t fireRequested = 0;  // choose the fire sequence at the next wrap
};

struct FrameSize {
  int32_t width;
  int32_t height;
};

struct ClientRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct LocalTime {
  int32_t hour;    // 0..23
  int32_t minute;  // 0..59
  int32_t second;  // 0..60
};

// The platform side of one tick, called in this order: DescribeFrame (not for an empty entry),
// BeginDrawing, SelectFrame, NextRandom as the motion needs it, ReadLocalTime and the Surface
// calls when the frame was selected, EndDrawing.
class TickPlatform : public Surface {
 public:
  virtual FrameSize DescribeFrame(FrameHandle frame) = 0;
  // Gets the window's drawing context and a memory context; returns the client rectangle.
  virtual ClientRect BeginDrawing() = 0;
  // Selects the frame into the memory context; false when that fails (always for null).
  virtual bool SelectFrame(FrameHandle frame) = 0;
  virtual LocalTime ReadLocalTime() = 0;
  // A non-negative pseudo-random number, as the C library's rand().
  virtual int32_t NextRandom() = 0;
  // Puts back what SelectFrame replaced (if it succeeded) and releases both contexts.
  virtual void EndDrawing(bool selected) = 0;
};

// The right-hand ends of the clock, in cells from its origin, and its height.
constexpr int32_t kClockCells12Hour = 53;
constexpr int32_t kClockCells24Hour = 39;
constexpr int32_t kClockCellsHM = 26;
constexpr int32_t kClockRows = 10;

void ClockTick(AnimationState& state, const ClockSettings& settings, const SpriteFrames& frames,
               TickPlatform& platform);

// Draws the clock again where the last tick left it, in that tick's frame and with the time as it
// is now, for a window whose picture was lost (exposed, mapped again, resized): no step, no frame
// further, no random number, no fire request; the state is left as it was, so the ticks go on as
// if nothing had happened. The platform calls are a tick's without NextRandom. False (and no call)
// when no tick has run yet. A frame that the last tick could not draw draws nothing again.
bool ClockRedraw(const AnimationState& state, const ClockSettings& settings,
                 const SpriteFrames& frames, TickPlatform& platform);

}  // namespace poromeki
