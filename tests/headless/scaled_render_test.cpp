// The clock drawn with scaled sprites on the in-memory screen: the same picture as at scale 1,
// every pixel an N x N block, read back with N x 32 pixel cells; and the reader's check that
// every lit cell is a sharp copy of a sprite, which a blurred or shifted cell fails.
#include <gtest/gtest.h>

#include <vector>

#include "animation/animation.h"
#include "animation/frame_sequences.h"
#include "clock_reader.h"
#include "dib_image.h"
#include "raster.h"
#include "saver/saver_window.h"
#include "sprite_data.h"
#include "sprite_frames.h"

namespace poromeki {
namespace {

// The screen after `ticks` ticks of the 24-hour clock at 13:05:09 on a 1300 x 400 screen times
// `scale`, drawn with sprites scaled `scale` times.
RasterImage Render(int32_t scale, int32_t step, int32_t ticks) {
  ClockSettings settings;
  settings.displayMode = 2;
  settings.horizontalStep = step;
  settings.interval = 5;
  settings.fireOnTheHour = 1;
  RasterTickPlatform platform(1300 * scale, 400 * scale, 42);
  EmbeddedFrameLoader loader(scale);
  SpriteFrames frames;
  LoadFrames(frames, loader);
  AnimationState state;
  for (int32_t i = 0; i < ticks; ++i) {
    platform.SetLocalTime({13, 5, 9});
    ClockTick(state, settings, frames, platform);
  }
  RasterImage screen = platform.screen();
  FreeFrames(frames, loader);
  return screen;
}

std::vector<DibImage> Sprites() {
  std::vector<DibImage> images;
  for (const char* name : kSpriteNames) images.push_back(DecodeDib(SpriteBitmap(name)));
  return images;
}

std::vector<testing::SpritePicture> Pictures(const std::vector<DibImage>& images) {
  std::vector<testing::SpritePicture> pictures;
  for (const DibImage& d : images) pictures.push_back({d.width, d.height, d.pixels.data()});
  return pictures;
}

TEST(ScaledRender, IsTheUnscaledPictureWithEveryPixelABlock) {
  for (int32_t scale : {2, 3}) {
    SCOPED_TRACE(scale);
    // A moving clock too: it moves by whole (scaled) cells and jitters by whole rows.
    for (int32_t step : {0, 1}) {
      const RasterImage one = Render(1, step, 7);
      const RasterImage scaled = Render(scale, step, 7);
      const RasterImage expected = ScaleDibImage(one, scale);
      ASSERT_EQ(scaled.width, expected.width);
      ASSERT_EQ(scaled.height, expected.height);
      EXPECT_TRUE(scaled.pixels == expected.pixels) << "step " << step;
    }
  }
}

TEST(ScaledRender, ReadsAsTheClockWithLargerCellsEachASharpSprite) {
  const std::vector<DibImage> sprites = Sprites();
  for (int32_t scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    const RasterImage screen = Render(scale, 0, 1);
    const int32_t cell = 32 * scale;
    EXPECT_EQ(testing::ReadClockFromImage(screen.pixels.data(), screen.width, screen.height, 0, 0,
                                          cell, cell),
              "13:05:09");
    const auto sharp = testing::CheckCellsAreScaledSprites(
        screen.pixels.data(), screen.width, screen.height, 0, 0, cell, Pictures(sprites));
    EXPECT_GT(sharp.lit, 40);
    EXPECT_EQ(sharp.notSprites, 0);
  }
  // Read with the wrong cell size, the picture is no clock.
  const RasterImage screen = Render(2, 0, 1);
  EXPECT_NE(testing::ReadClockFromImage(screen.pixels.data(), screen.width, screen.height, 0, 0),
            "13:05:09");
}

TEST(CellSharpness, ABlurredOrShiftedCellIsNoSprite) {
  const std::vector<DibImage> sprites = Sprites();
  const auto pictures = Pictures(sprites);
  const RasterImage screen = Render(2, 0, 1);
  const auto check = [&](const RasterImage& image, int32_t x) {
    return testing::CheckCellsAreScaledSprites(image.pixels.data(), image.width, image.height, x, 0,
                                               64, pictures);
  };
  const int32_t lit = check(screen, 0).lit;
  // One pixel of one lit cell changed to another colour, as smoothing would leave it.
  RasterImage blurred = screen;
  for (size_t i = 0; i < blurred.pixels.size(); ++i) {
    if (blurred.pixels[i] != 0) {
      blurred.pixels[i] ^= 0x010101;
      break;
    }
  }
  EXPECT_EQ(check(blurred, 0).notSprites, 1);
  EXPECT_EQ(check(blurred, 0).lit, lit);
  // Cells read one pixel off their origin are no copies either.
  EXPECT_GT(check(screen, 1).notSprites, 0);
  // A sprite at its own size is no sharp 64-pixel cell.
  const RasterImage unscaled = Render(1, 0, 1);
  EXPECT_GT(check(unscaled, 0).notSprites, 0);
}

}  // namespace
}  // namespace poromeki
