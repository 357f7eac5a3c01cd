// Tests of the X11 saver's display-free rules: preview sizes, clipping to X's coordinates, pixel
// values from visual masks, and the monitors' areas that get a clock each.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "saver_rules.h"
#include "x11_monitors.h"
#include "x11_pixel_format.h"

namespace poromeki {
namespace {

// XK_q and XK_Q are separate keysyms, and Shift or Caps Lock decides which one a key press gives,
// so both have to close the window.
TEST(OwnWindowKeys, QAndEscapeInXAndXkbAlike) {
  const uint32_t closing[] = {XK_q, XK_Q, XK_Escape};
  // 0 is X's NoSymbol, the value for a key press without a symbol. It must count as an ordinary
  // key, or an unmapped key would close the window.
  const uint32_t others[] = {XK_a, XK_space, XK_Return, XK_F1, 0};
  for (const uint32_t key : closing) EXPECT_TRUE(KeyClosesOwnWindow(key)) << key;
  for (const uint32_t key : others) EXPECT_FALSE(KeyClosesOwnWindow(key)) << key;
}

// One short side is enough for a preview: 1024x200 passes by its height and 319x768 by its width.
// The limits are exclusive, as 319 wide is still a preview and 320x240 is not.
TEST(PreviewSize, SmallWindowsInEitherDirection) {
  EXPECT_TRUE(IsPreviewSize(152, 112));
  EXPECT_TRUE(IsPreviewSize(1024, 200));
  EXPECT_TRUE(IsPreviewSize(319, 768));
  EXPECT_FALSE(IsPreviewSize(320, 240));
  EXPECT_FALSE(IsPreviewSize(1024, 768));
}

// The rows fix the order of the three questions. The root window is refused first, even with the
// option set; then a window given by option is accepted at any size; only for the remaining
// windows does the size decide, as IsPreviewSize has it.
TEST(PreviewWindow, AWindowIdIsAlwaysAPreviewTheHostsWindowBySize) {
  const struct {
    bool isRoot, fromOption;
    int32_t width, height;
    bool preview;
  } cases[] = {
      {false, true, 725, 407, true},     // XScreenSaver's settings pane
      {false, true, 3840, 2160, true},   // however large
      {false, true, 152, 112, true},     //
      {false, false, 152, 112, true},    // XSCREENSAVER_WINDOW of preview size
      {false, false, 1024, 768, false},  // the daemon's full-screen window
      {true, false, 152, 112, false},    // the root window never is
      {true, true, 1024, 768, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPreviewWindow(c.isRoot, c.fromOption, c.width, c.height), c.preview)
        << c.isRoot << c.fromOption << " " << c.width << "x" << c.height;
  }
}

TEST(ClipBlock, SendsOnlyTheVisiblePartInSixteenBitCoordinates) {
  const struct {
    int32_t x, y, w, h;
    bool empty;
    // The expected visible part in window coordinates, then the offset into the block where its
    // pixels start. At x = -10, ten of 32 columns lie left of the window, so 22 are sent to x = 0,
    // read from source column 10. At 1000,750 the window has 24 columns and 18 rows left, and the
    // source offset stays 0.
    int32_t cx, cy, cw, ch, sx, sy;
  } cases[] = {
      {0, 0, 32, 32, false, 0, 0, 32, 32, 0, 0},
      {-10, 5, 32, 32, false, 0, 5, 22, 32, 10, 0},
      {1000, 750, 32, 32, false, 1000, 750, 24, 18, 0, 0},
      {1024, 0, 32, 32, true, 0, 0, 0, 0, 0, 0},
      {-32, 0, 32, 32, true, 0, 0, 0, 0, 0, 0},
      // Far away positions, as a hand-edited step makes them: nothing drawn, not wrapped into
      // the window by the 16-bit protocol.
      {65536, 0, 32, 32, true, 0, 0, 0, 0, 0, 0},
      {-65536 + 10, 10, 32, 32, true, 0, 0, 0, 0, 0, 0},
      {INT32_MAX, INT32_MAX, 32, 32, true, 0, 0, 0, 0, 0, 0},
      {INT32_MIN, 0, 32, 32, true, 0, 0, 0, 0, 0, 0},
      {INT32_MAX - 5, 0, 32, 32, true, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 32, true, 0, 0, 0, 0, 0, 0},
      {0, 0, -5, 32, true, 0, 0, 0, 0, 0, 0},
  };
  // The far rows are chosen for what a careless cast or sum would do. -65536 + 10 cut to 16 bits
  // is 10, well inside the window, and INT32_MAX plus a width of 32 overflows int32_t. The clip
  // therefore has to be decided at full range, before any narrowing.
  for (const auto& c : cases) {
    const ClippedBlock b = ClipBlock(c.x, c.y, c.w, c.h, 1024, 768);
    EXPECT_EQ(b.empty, c.empty) << c.x << "," << c.y;
    // An empty block has no meaningful rectangle, so the zeros in those rows are only filler.
    // Checking b.empty too keeps a wrong flag from adding six follow-on failures.
    if (c.empty || b.empty)
      continue;
    EXPECT_EQ(b.x, c.cx);
    EXPECT_EQ(b.y, c.cy);
    EXPECT_EQ(b.width, c.cw);
    EXPECT_EQ(b.height, c.ch);
    EXPECT_EQ(b.srcX, c.sx);
    EXPECT_EQ(b.srcY, c.sy);
  }
}

TEST(PixelFormat, FollowsTheVisualMasks) {
  const struct {
    const char* name;
    // Xlib holds visual masks and pixel values in unsigned long, hence the type here, while the
    // packed colour is a 32-bit 0xRRGGBB.
    unsigned long r, g, b;
    uint32_t rgb;
    unsigned long pixel;
  } cases[] = {
      {"24-bit RGB", 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x123456},
      {"24-bit BGR", 0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0x563412},
      {"16-bit 565 white", 0xF800, 0x07E0, 0x001F, 0xFFFFFF, 0xFFFF},
      {"16-bit 565 red", 0xF800, 0x07E0, 0x001F, 0xFF0000, 0xF800},
      {"16-bit 565 mid grey", 0xF800, 0x07E0, 0x001F, 0x808080, (16u << 11) | (32u << 5) | 16u},
      {"15-bit 555 green", 0x7C00, 0x03E0, 0x001F, 0x00FF00, 0x03E0},
      {"30-bit white", 0x3FF00000, 0x000FFC00, 0x000003FF, 0xFFFFFF, 0x3FFFFFFF},
      {"30-bit mid", 0x3FF00000, 0x000FFC00, 0x000003FF, 0x000080, 514},
      {"8-bit 332 white", 0xE0, 0x1C, 0x03, 0xFFFFFF, 0xFF},
      {"black is 0", 0xF800, 0x07E0, 0x001F, 0x000000, 0},
      {"high bits ignored", 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000001, 0x000001},
  };
  // Each 8-bit channel is scaled to its mask's width, so that 255 fills the mask. In the 30-bit
  // row blue 0x80 becomes 128 * 1023 / 255 = 513.5, rounded to 514; a plain shift left by two
  // would give 512, and white would then miss the full mask.
  for (const auto& c : cases) EXPECT_EQ(PixelFormat(c.r, c.g, c.b).Pack(c.rgb), c.pixel) << c.name;
}

TEST(PixelFormat, MaskLayouts) {
  // 0xF800 is binary 1111100000000000: the lowest set bit is bit 11, and five bits are set from
  // there up.
  EXPECT_EQ(LayoutOfMask(0xF800).shift, 11u);
  EXPECT_EQ(LayoutOfMask(0xF800).bits, 5u);
  // An empty mask has no lowest bit, so only its width of 0 is fixed here and its shift is left
  // open.
  EXPECT_EQ(LayoutOfMask(0).bits, 0u);
  EXPECT_EQ(LayoutOfMask(0xFF000000UL).shift, 24u);
  EXPECT_EQ(LayoutOfMask(0xFF000000UL).bits, 8u);
}

// The first list is XRandR's and the second Xinerama's. The second wins only when it is strictly
// longer, so a tie keeps the first, and an empty list on either side loses to a filled one.
TEST(PickMonitors, XineramaHeadsOnlyWhereTheyAreMore) {
  using A = std::vector<ScreenArea>;
  const A one{{0, 0, 1280, 1024}};
  const A heads{{0, 0, 1280, 1024}, {1280, 0, 1024, 768}};
  const A split{{0, 0, 640, 1024}, {640, 0, 640, 1024}};
  EXPECT_EQ(PickMonitors(one, heads), heads) << "Xephyr +xinerama: one RandR monitor, two heads";
  EXPECT_EQ(PickMonitors({}, heads), heads) << "no RandR 1.5";
  EXPECT_EQ(PickMonitors(split, one), split) << "a monitor split with xrandr --setmonitor";
  EXPECT_EQ(PickMonitors(split, heads), split) << "as many: XRandR's";
  EXPECT_EQ(PickMonitors(one, {}), one) << "no Xinerama";
  // With nothing known from either source the result is an empty list, which ClockAreas accepts
  // and turns into one area for the whole window.
  EXPECT_EQ(PickMonitors({}, {}), A{});
}

// Areas are cut to the window, and empty or repeated ones are dropped. If fewer than two remain,
// the result is the whole window, not the surviving monitor: in the row with one monitor at 5000
// and one of no width, only 1024x768 is left, yet the area is 2048x768.
TEST(ClockAreas, OneClockPerMonitorTheWindowCovers) {
  using A = ScreenArea;
  const struct {
    const char* name;
    std::vector<A> monitors;
    int32_t width, height;
    std::vector<A> areas;
  } cases[] = {
      {"no monitors known", {}, 1920, 1080, {{0, 0, 1920, 1080}}},
      {"one monitor", {{0, 0, 1920, 1080}}, 1920, 1080, {{0, 0, 1920, 1080}}},
      {"one monitor smaller than the root", {{0, 0, 1024, 768}}, 2048, 768, {{0, 0, 2048, 768}}},
      {"side by side",
       {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
       3840,
       1080,
       {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}},
      {"different sizes, one lower",
       {{0, 0, 1280, 1024}, {1280, 128, 1024, 768}},
       2304,
       1024,
       {{0, 0, 1280, 1024}, {1280, 128, 1024, 768}}},
      {"in XRandR's order, the primary one first",
       {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}},
       3840,
       1080,
       {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}}},
      {"mirrored: one clock",
       {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
       1920,
       1080,
       {{0, 0, 1920, 1080}}},
      {"cut to the window",
       {{-100, 0, 1124, 768}, {1024, 0, 2000, 900}},
       2048,
       768,
       {{0, 0, 1024, 768}, {1024, 0, 1024, 768}}},
      {"a monitor outside the window, or of no size",
       {{0, 0, 1024, 768}, {5000, 0, 800, 600}, {1024, 0, 0, 768}},
       2048,
       768,
       {{0, 0, 2048, 768}}},
      {"three in a row",
       {{0, 0, 800, 600}, {800, 0, 800, 600}, {1600, 0, 800, 600}},
       2400,
       600,
       {{0, 0, 800, 600}, {800, 0, 800, 600}, {1600, 0, 800, 600}}},
      {"far coordinates do not overflow",
       {{INT32_MAX - 10, 0, INT32_MAX, 10}, {0, 0, 10, 10}},
       32767,
       32767,
       {{0, 0, 32767, 32767}}},
  };
  for (const auto& c : cases) {
    const std::vector<A> areas = ClockAreas(c.monitors, c.width, c.height);
    // This has to be an ASSERT, since the loop below indexes both vectors by the same i and would
    // read past the shorter one.
    ASSERT_EQ(areas.size(), c.areas.size()) << c.name;
    for (size_t i = 0; i < areas.size(); ++i) {
      // Comparing by position also fixes the order: areas come out as the monitors went in, with
      // no sorting by x.
      EXPECT_EQ(areas[i], c.areas[i]) << c.name << " #" << i;
    }
  }
}

TEST(ChosenClockAreas, EachOneAcrossOrTheMainMonitorOnly) {
  using A = ScreenArea;
  const std::vector<A> two = {{0, 0, 1280, 1024}, {1280, 128, 1024, 768}};
  // The window spans both monitors: 1280 + 1024 = 2304 wide, and 1024 high, as the lower one ends
  // at 128 + 768 = 896.
  const A whole{0, 0, 2304, 1024};
  const struct {
    const char* name;
    MonitorChoice choice;
    std::vector<A> monitors;
    // An index into monitors as passed in, before any are cut or dropped. With index 2 on the
    // monitor at x = 5000 nothing of it is visible, and the result is the whole window, not
    // another monitor.
    size_t main;
    std::vector<A> areas;
  } cases[] = {
      {"each", MonitorsEach, two, 0, two},
      {"one across", MonitorsOneAcross, two, 1, {whole}},
      {"main only: the first", MonitorsMainOnly, two, 0, {two[0]}},
      {"main only: the primary second", MonitorsMainOnly, two, 1, {two[1]}},
      {"main only, cut to the window",
       MonitorsMainOnly,
       {{-100, 0, 1380, 1024}, {1280, 0, 1024, 768}},
       0,
       {{0, 0, 1280, 1024}}},
      {"main only on one monitor: the whole window", MonitorsMainOnly, {two[0]}, 0, {whole}},
      {"main only, the main one outside the window",
       MonitorsMainOnly,
       {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}, {5000, 0, 800, 600}},
       2,
       {whole}},
      {"main only, no monitors known", MonitorsMainOnly, {}, 0, {whole}},
      {"unset is no choice of its own", MonitorsUnset, two, 0, two},
  };
  for (const auto& c : cases) {
    // The main monitor alone is used only when there is more than one to choose from; a single
    // monitor gives the whole window, just as in ClockAreas. Its area is cut to the window first:
    // from x = -100 a width of 1380 leaves 1280.
    EXPECT_EQ(ChosenClockAreas(c.choice, c.monitors, c.main, 2304, 1024), c.areas) << c.name;
  }
}

// The optional primary is an index into the first list, so it means something only when
// PickMonitors would take that list. Otherwise, and when it is absent or out of range like 7 of
// two, the answer is 0.
TEST(MainMonitor, XRandRsPrimaryWhereItsMonitorsAreTaken) {
  using A = ScreenArea;
  const std::vector<A> one = {{0, 0, 2304, 1024}};
  const std::vector<A> two = {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}};
  EXPECT_EQ(MainMonitor(two, {}, 1), 1u);
  EXPECT_EQ(MainMonitor(two, {}, std::nullopt), 0u) << "no primary: the first";
  EXPECT_EQ(MainMonitor(two, {}, 7), 0u);
  EXPECT_EQ(MainMonitor(one, two, 0), 0u) << "Xinerama's heads: the first";
  EXPECT_EQ(MainMonitor(two, two, 1), 1u) << "as many: XRandR's";
}

}  // namespace
}  // namespace poromeki
