// Tests of the in-memory screen (clipping anywhere in the 32-bit range) and of the renderer's
// options.
#include <gtest/gtest.h>

#include <climits>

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

}  // namespace
}  // namespace poromeki
