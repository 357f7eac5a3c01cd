// DecodeDib: the tool's bitmaps come back as the art's colours exactly, top-down; damaged or
// foreign data gives an empty image. ScaleDibImage: every pixel becomes an exact N x N block.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "animation/frame_sequences.h"
#include "art_fixture.h"
#include "dib_image.h"
#include "sprite_data.h"

namespace poromeki {
namespace {

using sprites::LoadShippedArt;
using sprites::Rgb;
using sprites::ShippedArt;

// Tests the bitmap decoder and the scaler on real sprite data. The embedded bitmaps are decoded
// and compared with the art they were drawn from. Copies of one sprite are then altered at fixed
// header offsets to give flipped, extended and damaged input. This function returns such a copy,
// since the embedded data is a read-only view. The scaler is checked against a plain division of
// coordinates.
std::vector<uint8_t> L1() {
  std::span<const uint8_t> b = SpriteBitmap("IDB_BITMAP_PIMO_L1");
  return std::vector<uint8_t>(b.begin(), b.end());
}

// Stores the value with its low byte first, as BMP headers do. Negative numbers are passed in as
// their unsigned bit pattern.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Packed(const Rgb& c) {
  return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

// A failed ASSERT leaves only this helper, so the loop over the sprites goes on to the next one.
void ExpectShowsPicture(const DibImage& image, const sprites::Picture& p,
                        const sprites::Palette& palette) {
  ASSERT_EQ(image.width, p.width);
  ASSERT_EQ(image.height, p.height);
  ASSERT_EQ(image.pixels.size(), static_cast<size_t>(p.width * p.height));
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      ASSERT_EQ(image.pixels[static_cast<size_t>(y * p.width + x)],
                Packed(palette.colours[p.At(x, y)]))
          << x << "," << y;
    }
  }
}

TEST(DecodeDib, GivesTheArtColoursOfEverySprite) {
  const ShippedArt art = LoadShippedArt();
  for (const char* name : kSpriteNames) {
    SCOPED_TRACE(name);
    ExpectShowsPicture(DecodeDib(SpriteBitmap(name)), art.Frame(name), art.palette);
  }
}

TEST(DecodeDib, ReadsTopDownRowsTooAndIgnoresTrailingBytes) {
  const ShippedArt art = LoadShippedArt();
  std::vector<uint8_t> b = L1();
  // Negative height: the same rows stored top first.
  std::vector<uint8_t> flipped = b;
  PutU32(flipped, 22, static_cast<uint32_t>(-32));
  for (int row = 0; row < 32; ++row) {
    // Pixel rows start at byte 1078: 14 for the file header, 40 for the info header and 256
    // colours of 4 bytes. Each row takes 32 bytes and needs no padding. Row 0 of the flipped copy
    // comes from stored row 31, at 1078 + 992 = 2070.
    std::copy_n(b.begin() + 1078 + (31 - row) * 32, 32, flipped.begin() + 1078 + row * 32);
  }
  ExpectShowsPicture(DecodeDib(flipped), art.Frame("IDB_BITMAP_PIMO_L1"), art.palette);
  b.resize(b.size() + 7, 0xEE);
  ExpectShowsPicture(DecodeDib(b), art.Frame("IDB_BITMAP_PIMO_L1"), art.palette);
}

TEST(DecodeDib, DamagedDataGivesAnEmptyImage) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const std::vector<uint8_t> good = L1();
  // Starts from the intact bytes each time, so a case has only the damage named in its row.
  auto with = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    PutU32(b, at, v);
    return b;
  };
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  std::vector<uint8_t> headersOnly(good.begin(), good.begin() + 1078);
  std::vector<uint8_t> notBm = good;
  notBm[0] = 'P';
  // The offsets are BMP header fields: 10 pixel start, 14 info header size, 18 width, 22 height,
  // 28 bits per pixel. The extreme values aim at 32-bit arithmetic: 0x80000000 is a height that
  // cannot be negated, and 0xfffffff0 plus 1024 pixel bytes would wrap to 1008. The write at 28 is
  // four bytes long, so it also clears the first half of the compression field.
  const Case cases[] = {
      {"nothing", {}},
      {"only the magic", {'B', 'M'}},
      {"one byte short", cut},
      {"no pixel rows", headersOnly},
      {"not BM", notBm},
      {"zero width", with(18, 0)},
      {"negative width", with(18, static_cast<uint32_t>(-32))},
      {"zero height", with(22, 0)},
      {"huge height", with(22, 0x7fffffff)},
      {"most negative height", with(22, 0x80000000u)},
      {"huge width", with(18, 0x7fffffff)},
      {"pixels beyond the end", with(10, 0xfffffff0u)},
      {"small info header", with(14, 12)},
      {"zero bits per pixel", with(28, 0)},
      {"PNG bytes", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(DecodeDib(c.bytes).empty()) << c.what;
  }
}

TEST(ScaleDibImage, EverySpritePixelBecomesASharpBlock) {
  const DibImage image = DecodeDib(L1());
  // An empty image would leave the loops below with nothing to compare, and the test would pass
  // without checking a pixel.
  ASSERT_FALSE(image.empty());
  for (int32_t factor : {2, 3, 8}) {
    const DibImage scaled = ScaleDibImage(image, factor);
    ASSERT_EQ(scaled.width, image.width * factor);
    ASSERT_EQ(scaled.height, image.height * factor);
    ASSERT_EQ(scaled.pixels.size(), static_cast<size_t>(scaled.width * scaled.height));
    for (int32_t y = 0; y < scaled.height; ++y) {
      for (int32_t x = 0; x < scaled.width; ++x) {
        ASSERT_EQ(scaled.pixels[static_cast<size_t>(y * scaled.width + x)],
                  image.pixels[static_cast<size_t>((y / factor) * image.width + x / factor)])
            << "factor " << factor << " at " << x << "," << y;
      }
    }
  }
}

TEST(ScaleDibImage, OutOfRangeFactorsAndEmptyImages) {
  DibImage tiny;
  tiny.width = 2;
  tiny.height = 1;
  tiny.pixels = {0x112233, 0x445566};
  struct Case {
    // Factors below 1 count as 1 and those above kMaxImageScale as that limit. Multiplying the
    // width 2 by INT32_MAX first would overflow.
    int32_t factor;
    int32_t expectedWidth;
  } cases[] = {{1, 2},
               {0, 2},
               {-3, 2},
               {INT32_MIN, 2},
               {kMaxImageScale, 2 * kMaxImageScale},
               {kMaxImageScale + 1, 2 * kMaxImageScale},
               {INT32_MAX, 2 * kMaxImageScale}};
  for (const Case& c : cases) {
    const DibImage scaled = ScaleDibImage(tiny, c.factor);
    EXPECT_EQ(scaled.width, c.expectedWidth) << c.factor;
    EXPECT_EQ(scaled.pixels.size(), static_cast<size_t>(scaled.width * scaled.height)) << c.factor;
    // The first and last pixels must keep the two different colours, which shows that left and
    // right are not swapped or lost.
    EXPECT_EQ(scaled.pixels.front(), 0x112233u) << c.factor;
    EXPECT_EQ(scaled.pixels.back(), 0x445566u) << c.factor;
  }
  EXPECT_TRUE(ScaleDibImage(DibImage{}, 4).empty());
}

}  // namespace
}  // namespace poromeki
