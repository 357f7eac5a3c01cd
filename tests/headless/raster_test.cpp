// Tests of the in-memory screen (clipping anywhere in the 32-bit range), of the clock it shows
// over many ticks (one clock, no trails), the pixel drawing and damage it shares with the Wayland
// saver, reading the clock at any cell size, and the renderer's options.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "clock_reader.h"
#include "glyphs/glyphs.h"
#include "pixel_blit.h"
#include "raster.h"
#include "render_options.h"

namespace poromeki {
namespace {

RasterImage Frame(uint32_t colour) {
  RasterImage f;
  f.width = f.height = 4;
  f.pixels.assign(16, colour);
  f.pixels[0] = 0x00123456;  // the top-left pixel, to see where the copy starts
  return f;
}

size_t CountColour(const RasterImage& image, uint32_t colour) {
  size_t n = 0;
  for (uint32_t p : image.pixels) n += p == colour;
  return n;
}

TEST(RasterTickPlatform, CopiesAreClippedToTheScreenAndToTheFrame) {
  struct Case {
    int32_t x, y, w, h;
    size_t painted;  // pixels no longer black
  };
  for (const Case& c :
       {Case{0, 0, 4, 4, 16}, Case{-2, -2, 4, 4, 4}, Case{8, 8, 4, 4, 4}, Case{0, 0, 32, 32, 16},
        Case{10, 10, 4, 4, 0}, Case{-4, 0, 4, 4, 0},
        Case{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0},
        Case{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0}, Case{0, 0, -5, 4, 0}}) {
    RasterTickPlatform p(10, 10, 1);
    const RasterImage frame = Frame(0x00FF0000);
    ASSERT_TRUE(p.SelectFrame(&frame));
    p.CopyFrame(c.x, c.y, c.w, c.h);
    EXPECT_EQ(p.screen().pixels.size() - CountColour(p.screen(), 0), c.painted)
        << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  RasterTickPlatform p(10, 10, 1);
  const RasterImage frame = Frame(0x00FF0000);
  p.SelectFrame(&frame);
  p.CopyFrame(-1, -1, 4, 4);
  EXPECT_EQ(p.screen().pixels[0], 0x00FF0000u) << "the frame's pixel (1, 1) lands at (0, 0)";
  p.CopyFrame(5, 5, 4, 4);
  EXPECT_EQ(p.screen().pixels[5 * 10 + 5], 0x00123456u);
  p.FillBlack(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  p.FillBlack(-1, -1, 6, 6);
  EXPECT_EQ(p.screen().pixels[5 * 10 + 5], 0x00123456u) << "the fill covers x = -1 to 4 only";
  EXPECT_EQ(p.screen().pixels[0], 0u);
}

TEST(RasterTickPlatform, AnEmptyFrameCannotBeSelected) {
  RasterTickPlatform p(10, 10, 1);
  const RasterImage empty;
  EXPECT_FALSE(p.SelectFrame(nullptr));
  EXPECT_FALSE(p.SelectFrame(&empty));
  EXPECT_EQ(p.DescribeFrame(&empty).width, 0);
  for (int i = 0; i < 100; ++i) EXPECT_GE(p.NextRandom(), 0);
}

// The cells a clock text lights, counted from the glyph tables: a digit lights the distinct
// cells of its segments, a colon its two cells, the mark the cells of AM or PM.
size_t CellsLitBy(const std::string& text) {
  size_t cells = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      std::set<std::pair<int32_t, int32_t>> distinct;
      for (size_t k = 0; k < SegmentCells.size(); ++k) {
        if ((SegmentCodes[static_cast<size_t>(c - '0')] >> k) & 1u) {
          for (const Cell& cell : SegmentCells[k]) distinct.insert({cell.column, cell.row});
        }
      }
      cells += distinct.size();
    } else if (c == ':') {
      cells += ColonCells.size();
    } else if (c == 'A' || c == 'P') {
      cells += (c == 'A' ? AmCells : PmCells).size();
      ++i;  // the M belongs to the same mark
    }
  }
  return cells;
}

size_t LitPixels(const RasterImage& screen) {
  size_t n = 0;
  for (uint32_t p : screen.pixels) n += p != 0;
  return n;
}

LocalTime OneSecondLater(LocalTime t) {
  int32_t s = (t.hour * 60 + t.minute) * 60 + t.second + 1;
  s %= 24 * 3600;
  return {s / 3600, s / 60 % 60, s % 60};
}

struct TrailCase {
  int32_t mode, columns, rows, step;  // the screen's size in cells
  int32_t lastColumn;                 // the clock's right-hand end, in cells from its origin
  LocalTime start;
};

void PrintTo(const TrailCase& c, std::ostream* os) {
  *os << "mode " << c.mode << " on " << c.columns << "x" << c.rows << " cells, step " << c.step;
}

class RasterClockTrail : public ::testing::TestWithParam<TrailCase> {};

// Over many ticks, through bounces with their jumps in height and re-entries at new heights, the
// screen shows one clock and nothing else: what a tick drew is erased where it was drawn. A tick
// that moves the clock right by two cells or more lets a later character's erase take cells that
// an earlier character has just drawn, so the clock may show fewer cells on such a tick, never
// more; on every other tick it shows exactly one clock.
TEST_P(RasterClockTrail, ShowsOneClockAndNoTrailAcrossBouncesAndReEntries) {
  const TrailCase c = GetParam();
  constexpr int32_t kCell = 8;  // small cells keep the screens small; the geometry is the same
  const int32_t width = c.columns * kCell, height = c.rows * kCell;
  RasterImage frame;  // every pixel lit, so lit pixels count whole cells
  frame.width = frame.height = kCell;
  frame.pixels.assign(kCell * kCell, 0x00FFFFFF);
  SpriteFrames frames;
  for (auto& f : frames.danceFrames) f = &frame;
  for (auto& f : frames.fireFrames) f = &frame;

  ClockSettings settings;
  settings.displayMode = c.mode;
  settings.horizontalStep = c.step;
  settings.fireOnTheHour = 1;
  RasterTickPlatform screen(width, height, 7);
  AnimationState state;
  LocalTime t = c.start;
  int32_t heightChanges = 0, exactTicks = 0, wholeClockTicks = 0;
  for (int tick = 0; tick < 400; ++tick, t = OneSecondLater(t)) {
    screen.SetLocalTime(t);
    ClockTick(state, settings, frames, screen);
    heightChanges += state.y != state.prevY;

    // The same clock drawn once on a black screen, at the same origin.
    RasterTickPlatform fresh(width, height, 7);
    fresh.SetLocalTime(t);
    AnimationState once = state;
    once.prevX = state.x;
    once.prevY = state.y;
    ClockSettings still = settings;
    still.horizontalStep = 0;
    ClockTick(once, still, frames, fresh);
    ASSERT_EQ(once.x, state.x);
    ASSERT_EQ(once.y, state.y);

    const auto& shown = screen.screen().pixels;
    const auto& oneClock = fresh.screen().pixels;
    size_t outside = 0;
    for (size_t i = 0; i < shown.size(); ++i) outside += shown[i] != 0 && oneClock[i] == 0;
    ASSERT_EQ(outside, 0u) << outside << " pixels (" << outside / (kCell * kCell)
                           << " whole cells) lit outside the clock at (" << state.x << ", "
                           << state.y << ") after tick " << tick << " (the previous tick drew at ("
                           << state.prevX << ", " << state.prevY << "))";

    if (state.x - state.prevX > kCell)
      continue;
    ++exactTicks;
    ASSERT_TRUE(shown == oneClock)
        << "tick " << tick << ": " << LitPixels(screen.screen())
        << " pixels lit where one clock lights " << LitPixels(fresh.screen());
    const bool whole = state.x + kCell >= 0 && state.x + (c.lastColumn + 1) * kCell <= width &&
                       state.y + kCell >= 0 && state.y + kClockRows * kCell <= height;
    if (whole) {
      ++wholeClockTicks;
      const std::string text = testing::ExpectedClockText(c.mode, t.hour, t.minute, t.second);
      ASSERT_EQ(LitPixels(screen.screen()), CellsLitBy(text) * kCell * kCell)
          << "tick " << tick << ", " << text;
      ASSERT_EQ(
          testing::ReadClockFromImage(shown.data(), width, height, state.x, state.y, kCell, kCell),
          text);
    }
  }
  EXPECT_GT(exactTicks, 100);
  if (c.lastColumn + 1 <= c.columns) {
    EXPECT_GT(wholeClockTicks, 0);
  }
  EXPECT_GE(heightChanges, 3) << "the clock changed its height at bounces or re-entries";
}

// The bouncing layout with steps of one and two cells and in a window with one row to jump in,
// the re-entering layouts on wide and narrow screens.
INSTANTIATE_TEST_SUITE_P(EveryLayout, RasterClockTrail,
                         ::testing::Values(TrailCase{3, 32, 24, 1, 25, {9, 59, 30}},
                                           TrailCase{3, 32, 24, 2, 25, {13, 5, 0}},
                                           TrailCase{3, 34, 11, 1, 25, {20, 8, 0}},
                                           TrailCase{2, 44, 15, 3, 39, {23, 59, 10}},
                                           TrailCase{2, 32, 24, 1, 39, {7, 8, 9}},
                                           TrailCase{1, 56, 15, 3, 53, {12, 59, 20}},
                                           TrailCase{1, 32, 24, 1, 53, {0, 0, 0}}),
                         [](const ::testing::TestParamInfo<TrailCase>& info) {
                           const TrailCase& c = info.param;
                           return "Mode" + std::to_string(c.mode) + "On" +
                                  std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                                  "CellsStep" + std::to_string(c.step);
                         });

TEST(RenderOptions, AcceptsTheDocumentedFormsAndRejectsEverythingElse) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{
           {{"--out", "x.png"}, true},
           {{"--mode", "2", "--step", "0", "--time", "13:05:09", "--size", "1400x400", "--out",
             "x.png"},
            true},
           {{"--ticks", "32", "--interval", "1", "--fire", "0", "--seed", "7", "--out", "a.gif"},
            true},
           {{"--settings", "s.ini", "--out", "a.gif"}, true},
           {{}, false},
           {{"--out", "x.bmp"}, false},
           {{"--mode", "4", "--out", "x.png"}, false},
           {{"--mode", "1x", "--out", "x.png"}, false},
           {{"--step", "99999999999", "--out", "x.png"}, false},
           {{"--time", "24:00:00", "--out", "x.png"}, false},
           {{"--time", "12:00:00x", "--out", "x.png"}, false},
           {{"--size", "0x10", "--out", "x.png"}, false},
           {{"--size", "100", "--out", "x.png"}, false},
           {{"--ticks", "0", "--out", "x.png"}, false},
           {{"--bogus", "1", "--out", "x.png"}, false},
           {{"--out"}, false},
           {{"--scale", "8", "--out", "x.png"}, true},
           {{"--scale", "0", "--out", "x.png"}, false},
           {{"--scale", "9", "--out", "x.png"}, false},
           {{"--scale", "2x", "--out", "x.png"}, false},
       }) {
    const auto parsed = ParseRenderOptions(c.args);
    EXPECT_EQ(parsed.error.empty(), c.ok) << ::testing::PrintToString(c.args) << parsed.error;
  }
  const auto parsed =
      ParseRenderOptions({"--time", "07:08:09", "--size", "1400x400", "--out", "x.png"});
  ASSERT_TRUE(parsed.options.time.has_value());
  EXPECT_EQ(parsed.options.time->hour, 7);
  EXPECT_EQ(parsed.options.width, 1400);
  EXPECT_EQ(parsed.options.height, 400);
}

TEST(RenderOptions, TheDefaultSizeGrowsWithTheScaleAGivenOneDoesNot) {
  const struct {
    std::vector<std::string> args;
    int32_t scale, width, height;
  } cases[] = {
      {{"--out", "x.png"}, 1, 1024, 768},
      {{"--scale", "2", "--out", "x.png"}, 2, 2048, 1536},
      {{"--size", "3000x700", "--scale", "3", "--out", "x.png"}, 3, 3000, 700},
      {{"--scale", "3", "--size", "3000x700", "--out", "x.png"}, 3, 3000, 700},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseRenderOptions(c.args);
    ASSERT_EQ(parsed.error, "") << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.options.scale, c.scale);
    EXPECT_EQ(parsed.options.width, c.width);
    EXPECT_EQ(parsed.options.height, c.height);
  }
}

// One tick of the 24-hour clock standing still at `time`, every cell showing `frame`, on a black
// screen 40 cells wide and 11 tall; `state` says where it was drawn.
RasterImage DrawStillClock(const DibImage& frame, LocalTime time, uint32_t seed,
                           AnimationState& state) {
  SpriteFrames frames;
  for (auto& f : frames.danceFrames) f = &frame;
  for (auto& f : frames.fireFrames) f = &frame;
  ClockSettings settings;
  settings.displayMode = 2;
  settings.horizontalStep = 0;
  RasterTickPlatform p(40 * frame.width, 11 * frame.height, seed);
  p.SetLocalTime(time);
  ClockTick(state, settings, frames, p);
  return p.screen();
}

// A clock drawn with frames scaled 2x (as on a scale-2 output) is read back with 64-pixel cells,
// and only with them.
TEST(ClockReader, ReadsCellsOfAnyGivenSize) {
  const DibImage cell = [] {
    DibImage f;
    f.width = f.height = 32;
    f.pixels.assign(32 * 32, 0x00FFCC00);
    return f;
  }();
  for (int32_t scale : {1, 2, 3}) {
    AnimationState state;
    const RasterImage s = DrawStillClock(ScaleDibImage(cell, scale), {13, 47, 9}, 1, state);
    const int32_t size = 32 * scale;
    EXPECT_EQ(testing::ReadClockFromImage(s.pixels.data(), s.width, s.height, state.prevX,
                                          state.prevY, size, size),
              "13:47:09")
        << "scale " << scale;
    if (scale > 1) {
      EXPECT_NE(testing::ReadClockFromImage(s.pixels.data(), s.width, s.height, 0, 0), "13:47:09")
          << "32-pixel cells read a scale-" << scale << " clock";
    }
  }
}

// The clock is found wherever it is, at any cell size; an empty screen has none.
TEST(ClockReader, FindsTheClockAnywhere) {
  for (int32_t scale : {1, 2}) {
    DibImage cell;
    cell.width = cell.height = 32;
    cell.pixels.assign(32 * 32, 0);
    for (int32_t y = 6; y < 26; ++y) {
      for (int32_t x = 4; x < 28; ++x) cell.pixels[y * 32 + x] = 0x00FFCC00;  // a black margin
    }
    AnimationState state;
    const int32_t size = 32 * scale;
    const RasterImage drawn = DrawStillClock(ScaleDibImage(cell, scale), {7, 5, 9}, 7, state);
    // The clock pasted at an odd place on a larger screen.
    const int32_t atX = 37 * scale + 5, atY = 53 * scale + 3;
    const int32_t width = drawn.width + 100 * scale, height = drawn.height + 90 * scale;
    std::vector<uint32_t> screen(static_cast<size_t>(width) * height, 0);
    for (int32_t y = 0; y < drawn.height; ++y) {
      for (int32_t x = 0; x < drawn.width; ++x)
        screen[static_cast<size_t>(y + atY) * width + x + atX] = drawn.pixels[y * drawn.width + x];
    }
    const testing::FoundClock found = testing::FindClockInImage(screen.data(), width, height, size);
    ASSERT_TRUE(found.found) << "scale " << scale;
    EXPECT_EQ(found.text, " 7:05:09");
    EXPECT_LE(std::abs(found.x - atX - state.prevX), size) << "scale " << scale;
    EXPECT_LE(std::abs(found.y - atY - state.prevY), size) << "scale " << scale;
  }
  const std::vector<uint32_t> black(64 * 64, 0);
  EXPECT_FALSE(testing::FindClockInImage(black.data(), 64, 64, 32).found);
}

TEST(MergeDamage, TheSamePixelsInFewerRectangles) {
  // Cells side by side in one row become one rectangle; repeats and empty ones go; cells in
  // other rows, or of other heights, stay apart.
  const std::vector<PixelRect> merged = MergeDamage({{64, 0, 32, 32},
                                                     {0, 0, 32, 32},
                                                     {32, 0, 32, 32},
                                                     {32, 0, 32, 32},
                                                     {0, 32, 32, 32},
                                                     {40, 32, 32, 32},
                                                     {0, 0, 0, 32},
                                                     {96, 0, 32, 16},
                                                     {10, 0, 40, 32}});
  const std::vector<PixelRect> expected = {
      {96, 0, 32, 16}, {0, 0, 96, 32}, {0, 32, 32, 32}, {40, 32, 32, 32}};
  EXPECT_EQ(merged, expected);
  EXPECT_TRUE(MergeDamage({}).empty());
  EXPECT_EQ(MergeDamage({{INT32_MAX - 10, 0, 10, 1}, {INT32_MAX - 5, 0, 5, 1}}),
            (std::vector<PixelRect>{{INT32_MAX - 10, 0, 10, 1}}));
}

TEST(PixelBlit, CopiesAndFillsGiveBackTheClippedRectangleOnAStride) {
  std::vector<uint32_t> pixels(8 * 4, 0x00FFFFFF);
  const PixelView view{pixels.data(), 6, 4, 8};  // 2 pixels of padding a row
  DibImage frame;
  frame.width = frame.height = 3;
  frame.pixels.assign(9, 0x00ABCDEF);
  const ClippedBlock copied = CopyFramePixels(view, frame, 4, 2, 32, 32);
  EXPECT_FALSE(copied.empty);
  EXPECT_EQ(copied.x, 4);
  EXPECT_EQ(copied.width, 2);
  EXPECT_EQ(copied.height, 2);
  EXPECT_EQ(pixels[3 * 8 + 5], 0x00ABCDEFu);
  EXPECT_EQ(pixels[3 * 8 + 6], 0x00FFFFFFu) << "the padding is not the picture";
  const ClippedBlock filled = FillBlackPixels(view, -3, -3, 5, 5);
  EXPECT_EQ(filled.width, 2);
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[2], 0x00FFFFFFu);
  EXPECT_TRUE(FillBlackPixels(view, 6, 0, 5, 5).empty);
  EXPECT_TRUE(CopyFramePixels(view, DibImage{}, 0, 0, 3, 3).empty);
}

}  // namespace
}  // namespace poromeki
