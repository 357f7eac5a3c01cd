// The files the tool makes from the shipped art: the 14 sprite bitmaps (format, colour table,
// poses as a person sees them), the embedded copies, icon 102 and cursor 110.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "animation/frame_sequences.h"
#include "art_fixture.h"
#include "dib_image.h"
#include "sprite_data.h"

namespace poromeki::sprites {
namespace {

std::vector<uint8_t> Embedded(const std::string& name) {
  std::span<const uint8_t> bytes = SpriteBitmap(name);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// gtest makes a new fixture object for each test, so the art is loaded afresh every time. Expected
// pixels and colours come from this art, the checked ones from the embedded or generated files.
class SpriteFiles : public testing::Test {
 protected:
  ShippedArt art_ = LoadShippedArt();
};

TEST_F(SpriteFiles, EveryBitmapHasTheResourceFormat) {
  for (const char* name : kSpriteNames) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> b = Embedded(name);
    // 14 bytes of file header, 40 of info header, 256 colours of 4 bytes and 1024 pixel bytes make
    // 2102. A wrong size stops the test here, because the reads below index into the headers and
    // the table.
    ASSERT_EQ(b.size(), 14u + 40 + 1024 + 32 * 32);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32At(b, 2), b.size());  // bfSize
    EXPECT_EQ(U32At(b, 6), 0u);        // reserved
    EXPECT_EQ(U32At(b, 10), 1078u);    // bfOffBits
    EXPECT_EQ(U32At(b, 14), 40u);      // biSize
    EXPECT_EQ(U32At(b, 18), 32u);      // biWidth
    EXPECT_EQ(U32At(b, 22), 32u);      // biHeight, positive: bottom-up rows
    EXPECT_EQ(U16At(b, 26), 1u);       // biPlanes
    EXPECT_EQ(U16At(b, 28), 8u);       // biBitCount
    EXPECT_EQ(U32At(b, 30), 0u);       // BI_RGB
    EXPECT_EQ(U32At(b, 46), 256u);     // biClrUsed
    // The colour table is the palette, entry for entry (B, G, R, 0), then zeros.
    for (size_t i = 0; i < 256; ++i) {
      const Rgb c = i < art_.palette.colours.size() ? art_.palette.colours[i] : Rgb{};
      const size_t at = 54 + 4 * i;
      ASSERT_EQ(std::vector<uint8_t>(b.begin() + at, b.begin() + at + 4),
                (std::vector<uint8_t>{c.b, c.g, c.r, 0}))
          << "colour " << i;
    }
    EXPECT_EQ(b, ReadFileBytes(GeneratedFile(std::string(name) + ".bmp")));
  }
  EXPECT_EQ(art_.palette.colours[0], Rgb{});
  EXPECT_TRUE(SpriteBitmap("IDB_BITMAP_PIMO_XX").empty());
  EXPECT_TRUE(SpriteBitmap("").empty());
  // The start of a real name must find nothing: the lookup is by the whole name.
  EXPECT_TRUE(SpriteBitmap("IDB_BITMAP_PIMO_L").empty());
}

// Bottom-up 8-bit rows: pixel (x, y) of the picture is at row 31 - y.
uint8_t IndexAt(const std::vector<uint8_t>& bmp, int x, int y) {
  // 1078 is 14 + 40 + 1024, the offset of the first pixel byte. Pixel (3, 0) is in the last stored
  // row, at 1078 + 31 * 32 + 3 = 2073. Rows of 32 bytes need no padding, as 32 is a multiple of 4.
  return bmp[1078 + static_cast<size_t>(31 - y) * 32 + x];
}

TEST_F(SpriteFiles, BitmapsShowTheArtOnABlackBorder) {
  std::set<std::vector<uint8_t>> distinct;
  for (const char* name : kSpriteNames) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> b = Embedded(name);
    const Picture& p = art_.Frame(name);
    // The box starts inside out, so the first drawn pixel sets all four sides. A picture with no
    // drawn pixel gives a width of -1 - 32 + 1 = -32 and fails the size checks.
    int left = 32, right = -1, top = 32, bottom = -1;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        ASSERT_EQ(IndexAt(b, x, y), p.At(x, y)) << x << "," << y;
        if (x == 0 || y == 0 || x == 31 || y == 31) {
          EXPECT_EQ(IndexAt(b, x, y), 0) << "border " << x << "," << y;
        }
        if (p.At(x, y) != 0) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    }
    // The mascot fills most of the cell.
    EXPECT_GE(right - left + 1, 22);
    EXPECT_GE(bottom - top + 1, 26);
    // Headers and colour table are left out, so two frames with equal pixels collapse into one
    // entry and the count below falls short of the number of names.
    distinct.insert(std::vector<uint8_t>(b.begin() + 1078, b.end()));
  }
  EXPECT_EQ(distinct.size(), kSpriteNames.size());
}

enum class Facing { kLeft, kRight };

struct FrameLook {
  const char* name;
  Facing facing;
  bool flame;
};

// The expected look is stated apart from the art, so the two can disagree. The names of the F
// frames do not tell the side: F1 and F2 face left, F3 and F4 right. A frame without a row here is
// not looked at by the test below.
constexpr FrameLook kLooks[] = {
    {"IDB_BITMAP_PIMO_L1", Facing::kLeft, false},  {"IDB_BITMAP_PIMO_L2", Facing::kLeft, false},
    {"IDB_BITMAP_PIMO_L3", Facing::kLeft, false},  {"IDB_BITMAP_PIMO_LD", Facing::kLeft, false},
    {"IDB_BITMAP_PIMO_LU", Facing::kLeft, false},  {"IDB_BITMAP_PIMO_R1", Facing::kRight, false},
    {"IDB_BITMAP_PIMO_R2", Facing::kRight, false}, {"IDB_BITMAP_PIMO_R3", Facing::kRight, false},
    {"IDB_BITMAP_PIMO_RD", Facing::kRight, false}, {"IDB_BITMAP_PIMO_RU", Facing::kRight, false},
    {"IDB_BITMAP_PIMO_F1", Facing::kLeft, false},  {"IDB_BITMAP_PIMO_F2", Facing::kLeft, true},
    {"IDB_BITMAP_PIMO_F3", Facing::kRight, false}, {"IDB_BITMAP_PIMO_F4", Facing::kRight, true},
};

// Expects 0x00RRGGBB with a zero top byte, since the red part is not masked. 0xE04020 counts as
// red; 0xFFC000 does not, because its green is 0xC0.
bool IsRed(uint32_t rgb) {
  return (rgb >> 16) >= 0xC0 && ((rgb >> 8) & 0xff) < 0x60 && (rgb & 0xff) < 0x60;
}

// Judged on the decoded pixels: the pupils (the palette's 'P', the darkest blue) sit on the side
// the mascot faces, and only the flame frames hold red, on the side it faces.
TEST_F(SpriteFiles, FramesFaceTheirWayAndOnlyFlameFramesHoldRed) {
  // A palette without 'P' gives index -1, which at() answers with an exception instead of a read
  // outside the vector.
  const Rgb pupil = art_.palette.colours.at(art_.palette.IndexOf('P'));
  const uint32_t pupilRgb = uint32_t{pupil.r} << 16 | uint32_t{pupil.g} << 8 | pupil.b;
  ASSERT_FALSE(IsRed(pupilRgb));
  for (const FrameLook& look : kLooks) {
    SCOPED_TRACE(look.name);
    const DibImage image = DecodeDib(SpriteBitmap(look.name));
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 32);
    double pupilX = 0, redX = 0;
    int pupils = 0, reds = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const uint32_t rgb = image.pixels[static_cast<size_t>(y) * 32 + x];
        if (rgb == pupilRgb)
          pupilX += x, ++pupils;
        if (IsRed(rgb))
          redX += x, ++reds;
      }
    }
    // Also keeps the mean from dividing by zero. The mean pupil column has to be below 13.5 or
    // above 17.5, two columns off the middle of 0 to 31.
    ASSERT_GE(pupils, 4);
    const double centre = 15.5;
    if (look.facing == Facing::kLeft) {
      EXPECT_LT(pupilX / pupils, centre - 2);
    } else {
      EXPECT_GT(pupilX / pupils, centre + 2);
    }
    if (look.flame) {
      // Again guards the division. The flame needs a wider margin than the pupils: a mean column
      // below 10.5 or above 20.5.
      ASSERT_GE(reds, 20);
      if (look.facing == Facing::kLeft) {
        EXPECT_LT(redX / reds, centre - 5);
      } else {
        EXPECT_GT(redX / reds, centre + 5);
      }
    } else {
      EXPECT_EQ(reds, 0);
    }
  }
}

// One 16-byte directory entry with its fields widened to 32 bits. In a cursor file the places of
// planes and bitCount hold the hot spot.
struct DirEntry {
  uint32_t width, height, colourCount, reserved, planes, bitCount, size, offset;
};

DirEntry EntryAt(const std::vector<uint8_t>& f, size_t i) {
  const size_t at = 6 + 16 * i;
  return {f.at(at),         f.at(at + 1),     f.at(at + 2),     f.at(at + 3),
          U16At(f, at + 4), U16At(f, at + 6), U32At(f, at + 8), U32At(f, at + 12)};
}

// Decodes one icon or cursor image (BITMAPINFOHEADER, colour table, XOR rows, AND rows) and
// checks it shows `picture` exactly: transparent where the art has the background, the art's
// colour everywhere else.
void ExpectImageShows(const std::vector<uint8_t>& f, const DirEntry& e, const Picture& picture,
                      const Palette& palette, int bitCount) {
  SCOPED_TRACE(picture.name);
  const size_t h = e.offset;
  // Together with the exact size check below, this keeps the plain [] reads of the pixel loop
  // inside `f`. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_LE(size_t{e.offset} + e.size, f.size());
  EXPECT_EQ(U32At(f, h), 40u);
  EXPECT_EQ(U32At(f, h + 4), static_cast<uint32_t>(picture.width));
  // Twice the picture's height, because the colour rows and the mask rows are counted together.
  EXPECT_EQ(U32At(f, h + 8), static_cast<uint32_t>(picture.height * 2));
  EXPECT_EQ(U16At(f, h + 12), 1u);
  ASSERT_EQ(U16At(f, h + 14), static_cast<uint32_t>(bitCount));
  EXPECT_EQ(U32At(f, h + 16), 0u);
  const size_t colours = size_t{1} << bitCount;
  // Rows are padded to whole 4-byte units: 16 pixels of 4 bits take 8 bytes, and their 16 mask
  // bits take 4 bytes, not 2. The 16x16x4 image is thus 40 + 64 + 128 + 64 = 296 bytes.
  const size_t xorStride = ((picture.width * bitCount + 31) / 32) * 4;
  const size_t andStride = ((picture.width + 31) / 32) * 4;
  const size_t xorAt = h + 40 + 4 * colours;
  const size_t andAt = xorAt + xorStride * picture.height;
  ASSERT_EQ(andAt + andStride * picture.height, size_t{e.offset} + e.size);
  for (int y = 0; y < picture.height; ++y) {
    const size_t row = static_cast<size_t>(picture.height - 1 - y);
    for (int x = 0; x < picture.width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
      const bool transparent = (f[andAt + row * andStride + x / 8] >> (7 - x % 8)) & 1;
      const uint8_t byte = f[xorAt + row * xorStride + (bitCount == 8 ? x : x / 2)];
      // At 4 bits two pixels share a byte, the left one in the high half: from 0x3A an even x gets
      // 3 and an odd x gets 10.
      const uint8_t index = bitCount == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0xf);
      const size_t c = h + 40 + 4 * size_t{index};
      const Rgb shown{f[c + 2], f[c + 1], f[c]};
      ASSERT_EQ(transparent, picture.At(x, y) == 0) << x << "," << y;
      // Drawing keeps the background under a set mask bit and XORs the colour onto it, so a colour
      // other than black would show through.
      if (transparent) {
        EXPECT_EQ(shown, Rgb{}) << x << "," << y;  // black under a set mask bit
      } else {
        EXPECT_EQ(shown, palette.colours[picture.At(x, y)]) << x << "," << y;
      }
    }
  }
}

TEST_F(SpriteFiles, IconHasThreeExactImages) {
  const std::vector<uint8_t> f = ReadFileBytes(GeneratedFile("poromeki.ico"));
  ASSERT_GE(f.size(), 6u + 3 * 16);
  EXPECT_EQ(U16At(f, 0), 0u);
  EXPECT_EQ(U16At(f, 2), 1u);  // icon
  ASSERT_EQ(U16At(f, 4), 3u);
  struct Want {
    const char* picture;
    uint32_t size, colourCount, bitCount;
  };
  // A count of 256 does not fit the one-byte field and is stored as 0, hence the 0 of the 8-bit
  // image.
  const Want wants[] = {{"ICON_102_32x32x4", 32, 16, 4},
                        {"ICON_102_16x16x4", 16, 16, 4},
                        {"ICON_102_32x32x8", 32, 0, 8}};
  // The first image starts at 54, after the header and three entries, and each next one has to
  // begin where the one before ends: 54 + 744 = 798 for the second. No gap between images and no
  // bytes after the last are accepted.
  uint32_t next = 6 + 3 * 16;
  for (size_t i = 0; i < 3; ++i) {
    const DirEntry e = EntryAt(f, i);
    SCOPED_TRACE(wants[i].picture);
    EXPECT_EQ(e.width, wants[i].size);
    EXPECT_EQ(e.height, wants[i].size);
    EXPECT_EQ(e.colourCount, wants[i].colourCount);
    EXPECT_EQ(e.reserved, 0u);
    EXPECT_EQ(e.planes, 1u);
    EXPECT_EQ(e.bitCount, wants[i].bitCount);
    EXPECT_EQ(e.offset, next);
    next = e.offset + e.size;
    ExpectImageShows(f, e, art_.Icon(wants[i].picture), art_.palette,
                     static_cast<int>(wants[i].bitCount));
  }
  EXPECT_EQ(next, f.size());
}

TEST_F(SpriteFiles, CursorHasOneImageWithItsHotSpotOnTheArrowTip) {
  const std::vector<uint8_t> f = ReadFileBytes(GeneratedFile("poromeki.cur"));
  ASSERT_GE(f.size(), 6u + 16);
  EXPECT_EQ(U16At(f, 0), 0u);
  EXPECT_EQ(U16At(f, 2), 2u);  // cursor
  ASSERT_EQ(U16At(f, 4), 1u);
  const DirEntry e = EntryAt(f, 0);
  EXPECT_EQ(e.width, 32u);
  EXPECT_EQ(e.height, 32u);
  EXPECT_EQ(e.colourCount, 0u);
  EXPECT_EQ(e.planes, 0u);    // hot spot x
  EXPECT_EQ(e.bitCount, 0u);  // hot spot y
  EXPECT_EQ(e.offset, 22u);
  EXPECT_EQ(e.offset + e.size, f.size());
  const Picture& cursor = art_.cursor.at(0);
  ExpectImageShows(f, e, cursor, art_.palette, 8);
  // The hot spot is a visible pixel, and the picture is mostly see-through.
  EXPECT_NE(cursor.At(0, 0), 0);
  const auto opaque =
      std::count_if(cursor.indices.begin(), cursor.indices.end(), [](uint8_t i) { return i != 0; });
  EXPECT_GT(opaque, 100);
  EXPECT_LT(opaque, 32 * 32 / 2);
}

}  // namespace
}  // namespace poromeki::sprites
