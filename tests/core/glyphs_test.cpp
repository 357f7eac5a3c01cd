// Tests of the clock glyphs: the pictures they light, and the exact call pattern (erase first and
// always, the per-cell x >= 0 test, one copy per lit segment) on a recording surface.
#include "glyphs/glyphs.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>

#include "clock_reader.h"
#include "recording_platform.h"

namespace poromeki {
namespace {

using testing::RecordingSurface;
using testing::SurfaceCall;

// Draws digits, the colon and the AM/PM marks onto a recording surface, then checks both the
// recorded calls and the cells still lit after them. The draw functions take a cell size, a new
// origin and a previous one: fills go to the previous origin, copies to the new one. A cell at
// column c and row r lands at origin + (c * 32, r * 32), which the expected pixels rely on.
constexpr int32_t kW = 32;
constexpr int32_t kH = 32;
constexpr Point kFar{5000, 5000};  // a previous origin whose erase touches nothing of interest

struct DigitCase {
  int32_t digit;
  // Smaller than the number of copies for a lit digit, since segments share corner cells. The 8
  // makes 7 * 5 = 35 copies, but four corners belong to two segments and the two middle ones to
  // three, so 35 - 4 - 4 = 27 cells.
  size_t distinctCells;
};

class DigitGlyphTest : public ::testing::TestWithParam<DigitCase> {};

TEST_P(DigitGlyphTest, ErasesAllCellsThenLightsTheDigitsPicture) {
  const auto [digit, distinctCells] = GetParam();
  RecordingSurface surface;
  DrawDigitGlyph(digit, kW, kH, {0, 0}, kFar, surface);

  // This must stop the test on failure, because the loop indexes the first 27 calls.
  ASSERT_EQ(surface.Count(SurfaceCall::Fill), 27u);
  for (size_t i = 0; i < 27; ++i) {
    const auto& call = surface.calls[i];
    EXPECT_EQ(call.kind, SurfaceCall::Fill) << "every erase comes before any copy";
    // Cells start at column 1 and row 1, so fills at or beyond kFar + 32 show that the previous
    // origin was erased and not {0, 0}.
    EXPECT_GE(call.x, kFar.x + kW);
    EXPECT_GE(call.y, kFar.y + kH);
  }
  // The blank digit is split off so that SegmentCodes is not indexed with it.
  const int copies = digit == kBlankDigit ? 0 : 5 * std::popcount(SegmentCodes[digit]);
  EXPECT_EQ(surface.Count(SurfaceCall::Copy), static_cast<size_t>(copies))
      << "a corner cell is copied once for each lit segment";

  const auto lit = surface.LitCells();
  EXPECT_EQ(lit.size(), distinctCells);
  const std::string shown = testing::ReadClock([&](int32_t c, int32_t r) {
    return c >= 1 && c <= 5 && lit.count({c * kW, r * kH}) > 0;
  });
  const char want = digit == kBlankDigit ? ' ' : static_cast<char>('0' + digit);
  EXPECT_EQ(shown[0], want);
}

INSTANTIATE_TEST_SUITE_P(AllDigits, DigitGlyphTest,
                         ::testing::Values(DigitCase{0, 24}, DigitCase{1, 9}, DigitCase{2, 21},
                                           DigitCase{3, 21}, DigitCase{4, 17}, DigitCase{5, 21},
                                           DigitCase{6, 24}, DigitCase{7, 17}, DigitCase{8, 27},
                                           DigitCase{9, 24}, DigitCase{10, 0}));

TEST(GlyphTables, HaveTheirCellCountsAndNoCellOutsideTheBox) {
  EXPECT_EQ(DigitEraseCells.size(), 27u);
  EXPECT_EQ(MeridiemEraseCells.size(), 53u);
  for (const auto& segment : SegmentCells) {
    for (const Cell& c : segment) {
      EXPECT_TRUE(c.column >= 1 && c.column <= 5 && c.row >= 1 && c.row <= 9);
    }
  }
  for (const Cell& c : AmCells) EXPECT_TRUE(c.row >= 1 && c.row <= 5);
  for (const Cell& c : PmCells) EXPECT_TRUE(c.row >= 5 && c.row <= 9);
}

TEST(DigitGlyph, EightAtOneHundredFiftySpansTheDocumentedPixels) {
  RecordingSurface surface;
  DrawDigitGlyph(8, kW, kH, {100, 50}, kFar, surface);
  const auto lit = surface.LitCells();
  // The first lit cell is column 1, row 1: 100 + 32 and 50 + 32. The last is column 5, row 9: 100
  // + 160 and 50 + 288.
  EXPECT_EQ(*lit.begin(), std::make_pair(132, 82));
  EXPECT_EQ(*lit.rbegin(), std::make_pair(260, 338));
}

TEST(DigitGlyph, EightToOneInPlaceLeavesOnlyTheRightColumn) {
  RecordingSurface surface;
  DrawDigitGlyph(8, kW, kH, {0, 0}, kFar, surface);
  // Both origins are equal here, so the erase must clear the 8 before the 1 is copied; the reverse
  // order would wipe the 1.
  DrawDigitGlyph(1, kW, kH, {0, 0}, {0, 0}, surface);
  const auto lit = surface.LitCells();
  ASSERT_EQ(lit.size(), 9u);
  for (const auto& [x, y] : lit) EXPECT_EQ(x, 5 * kW);
}

TEST(DigitGlyph, CellsLeftOfTheWindowAreNotDrawnButStillErased) {
  RecordingSurface surface;
  // Column 1 lies at x = -8 (not drawn though partly visible), column 2 at x = 24.
  DrawDigitGlyph(8, kW, kH, {-40, 0}, {-40, 0}, surface);
  EXPECT_EQ(surface.LitCells().size(), 18u);
  for (const auto& call : surface.calls) {
    if (call.kind == SurfaceCall::Copy) {
      EXPECT_GE(call.x, 24);
    }
  }
  size_t negativeFills = 0;
  for (const auto& call : surface.calls) {
    negativeFills += call.kind == SurfaceCall::Fill && call.x == -8;
  }
  EXPECT_EQ(negativeFills, 9u) << "erasing makes no x test";

  RecordingSurface atZero;
  // Column 5 lands at -160 + 5 * 32 = 0 and row 1 at -100 + 32 = -68, so this covers the x limit
  // itself and shows that y has no such limit.
  DrawDigitGlyph(1, kW, kH, {-5 * kW, -100}, kFar, atZero);
  EXPECT_EQ(atZero.LitCells().size(), 9u) << "a cell at x = 0, and cells at negative y, are drawn";
}

TEST(DigitGlyph, HugeOriginsWrapWithoutUndefinedBehaviour) {
  RecordingSurface surface;
  // Column 1 gives INT32_MAX - 10 + 32, which wraps to INT32_MIN + 21; column 5 wraps to INT32_MIN
  // + 149. All columns end up negative, so the x test drops every copy.
  DrawDigitGlyph(8, kW, kH, {INT32_MAX - 10, INT32_MAX}, {INT32_MIN, INT32_MIN}, surface);
  EXPECT_EQ(surface.Count(SurfaceCall::Fill), 27u);
  EXPECT_EQ(surface.Count(SurfaceCall::Copy), 0u) << "every cell x wrapped below 0";
}

TEST(ColonGlyph, ShowFlagDecidesTheDrawTheEraseAlwaysHappens) {
  for (uint8_t show : {0, 1}) {
    RecordingSurface surface;
    DrawColonGlyph(kW, kH, {0, 0}, {64, 64}, surface, show);
    EXPECT_EQ(surface.Count(SurfaceCall::Fill), 2u);
    // The dots are column 1, rows 4 and 6, counted from the previous origin: 64 + 32 = 96, 64 +
    // 128 = 192 and 64 + 192 = 256.
    EXPECT_EQ(surface.calls[0], (SurfaceCall{SurfaceCall::Fill, 96, 192, kW, kH}));
    EXPECT_EQ(surface.calls[1], (SurfaceCall{SurfaceCall::Fill, 96, 256, kW, kH}));
    EXPECT_EQ(surface.Count(SurfaceCall::Copy), show ? 2u : 0u);
  }
}

TEST(MeridiemGlyph, ShowsAmOnlyForExactlyOneAndLeavesNothingOfTheOtherMark) {
  struct Case {
    uint8_t am;
    const char* shown;
  };
  for (const Case& c : {Case{1, "AM"}, Case{0, "PM"}, Case{2, "PM"}}) {
    RecordingSurface surface;
    DrawMeridiemGlyph(kW, kH, {0, 0}, kFar, surface, 1 - (c.am == 1));  // the other mark first
    DrawMeridiemGlyph(kW, kH, {0, 0}, {0, 0}, surface, c.am);
    // Two draws of 53 fills and 28 copies. The 28 cells left lit are those of the second draw
    // alone.
    EXPECT_EQ(surface.Count(SurfaceCall::Fill), 106u);
    EXPECT_EQ(surface.Count(SurfaceCall::Copy), 56u);
    const auto lit = surface.LitCells();
    EXPECT_EQ(lit.size(), 28u);
    const bool amShown = c.shown == std::string("AM");
    for (const auto& [x, y] : lit) {
      if (amShown) {
        EXPECT_LE(y, 5 * kH) << "the A and M stand in rows 1 to 5";
      } else {
        EXPECT_GE(y, 5 * kH) << "the P and M stand in rows 5 to 9";
      }
    }
    EXPECT_EQ(lit.count({3 * kW, 1 * kH}), amShown ? 1u : 0u) << "the apex of the A";
    EXPECT_EQ(lit.count({1 * kW, 9 * kH}), amShown ? 0u : 1u) << "the foot of the P";
  }
}

}  // namespace
}  // namespace poromeki
