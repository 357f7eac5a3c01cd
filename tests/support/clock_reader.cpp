// Reads the clock back from lit cells, with digit pictures of its own (not the program's tables),
// so a wrong table in the program shows up as a misread digit.
#include "clock_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace poromeki::testing {
namespace {

// Digit pictures, 5 columns x 9 rows, as a person sees them.
constexpr std::array<std::array<std::string_view, 9>, 10> kDigits = {{
    {"XXXXX", "X...X", "X...X", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXXX"},
    {"....X", "....X", "....X", "....X", "....X", "....X", "....X", "....X", "....X"},
    {"XXXXX", "....X", "....X", "....X", "XXXXX", "X....", "X....", "X....", "XXXXX"},
    {"XXXXX", "....X", "....X", "....X", "XXXXX", "....X", "....X", "....X", "XXXXX"},
    {"X...X", "X...X", "X...X", "X...X", "XXXXX", "....X", "....X", "....X", "....X"},
    {"XXXXX", "X....", "X....", "X....", "XXXXX", "....X", "....X", "....X", "XXXXX"},
    {"XXXXX", "X....", "X....", "X....", "XXXXX", "X...X", "X...X", "X...X", "XXXXX"},
    {"XXXXX", "X...X", "X...X", "X...X", "X...X", "....X", "....X", "....X", "....X"},
    {"XXXXX", "X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X", "XXXXX"},
    {"XXXXX", "X...X", "X...X", "X...X", "XXXXX", "....X", "....X", "....X", "XXXXX"},
}};

// The letters of AM fill the top five rows and those of PM the bottom five. The empty rows are
// part of the picture, as Matches wants them dark.
constexpr std::array<std::string_view, 9> kAm = {
    "..X...X...X", ".X.X..XX.XX", "X...X.XX.XX", "XXXXX.X.X.X", "X...X.X.X.X",
    "...........", "...........", "...........", "...........",
};
constexpr std::array<std::string_view, 9> kPm = {
    "...........", "...........", "...........", "...........", "XXXX..X...X",
    "X...X.XX.XX", "XXXX..XX.XX", "X.....X.X.X", "X.....X.X.X",
};

using Lit = std::function<bool(int32_t, int32_t)>;

// True only for an exact copy: a '.' must be dark just as an 'X' must be lit. `k` is the column
// just left of the picture, whose top row is clock row 1, so with k = 14 the bottom right corner
// of a digit is cell (19, 9).
template <size_t R>
bool Matches(const Lit& lit, int32_t k, const std::array<std::string_view, R>& picture) {
  for (size_t r = 0; r < R; ++r) {
    for (size_t c = 0; c < picture[r].size(); ++c) {
      const bool want = picture[r][c] == 'X';
      if (lit(k + 1 + static_cast<int32_t>(c), 1 + static_cast<int32_t>(r)) != want)
        return false;
    }
  }
  return true;
}

// A wholly dark 5 by 9 area is a blank. It is told apart first, because no digit picture is all
// dark and it would otherwise end as '?'.
char Digit(const Lit& lit, int32_t k) {
  bool any = false;
  for (int32_t r = 1; r <= 9; ++r) {
    for (int32_t c = 1; c <= 5; ++c) any = any || lit(k + c, r);
  }
  if (!any)
    return ' ';
  for (size_t d = 0; d < kDigits.size(); ++d) {
    if (Matches(lit, k, kDigits[d]))
      return static_cast<char>('0' + d);
  }
  return '?';
}

bool Colon(const Lit& lit, int32_t k) {
  return lit(k + 1, 4) && lit(k + 1, 6);
}

}  // namespace

// A digit takes 6 columns, its 5 and a gap, and a colon takes 2, which gives the starts 0, 6, 12,
// 14, 20, 26, 28 and 34. A missing first colon reads as '?', while a missing second one ends the
// text as hours and minutes.
std::string ReadClock(const Lit& lit) {
  std::string text;
  text += Digit(lit, 0);
  text += Digit(lit, 6);
  text += Colon(lit, 12) ? ':' : '?';
  text += Digit(lit, 14);
  text += Digit(lit, 20);
  if (!Colon(lit, 26))
    return text;
  text += ':';
  text += Digit(lit, 28);
  text += Digit(lit, 34);
  bool mark = false;
  for (int32_t r = 1; r <= 9 && !mark; ++r) {
    for (int32_t c = 1; c <= 11 && !mark; ++c) mark = lit(42 + c, r);
  }
  if (!mark)
    return text;
  if (Matches(lit, 42, kAm))
    return text + " AM";
  if (Matches(lit, 42, kPm))
    return text + " PM";
  return text + " ??";
}

std::string ReadClockFromImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t x,
                               int32_t y, int32_t cellW, int32_t cellH) {
  auto lit = [&](int32_t column, int32_t row) {
    // Widened before the multiplication, so a large cell offset does not overflow 32 bits. Pixels
    // outside the image are passed over below, which makes a cell wholly outside dark.
    const int64_t left = x + static_cast<int64_t>(column) * cellW;
    const int64_t top = y + static_cast<int64_t>(row) * cellH;
    for (int64_t py = top; py < top + cellH; ++py) {
      if (py < 0 || py >= height)
        continue;
      for (int64_t px = left; px < left + cellW; ++px) {
        if (px < 0 || px >= width)
          continue;
        // The mask drops the top byte, so a black pixel with alpha set stays dark.
        if ((pixels[py * width + px] & 0xFFFFFFu) != 0)
          return true;
      }
    }
    return false;
  };
  return ReadClock(lit);
}

CellSharpness CheckCellsAreScaledSprites(const uint32_t* pixels, int32_t width, int32_t height,
                                         int32_t x, int32_t y, int32_t cell,
                                         const std::vector<SpritePicture>& sprites) {
  CellSharpness result;
  if (cell <= 0)
    return result;
  auto at = [&](int64_t px, int64_t py) { return pixels[py * width + px] & 0xFFFFFFu; };
  for (int32_t row = 0; row < 10; ++row) {
    for (int32_t column = 0; column < 53; ++column) {
      const int64_t left = x + static_cast<int64_t>(column) * cell;
      const int64_t top = y + static_cast<int64_t>(row) * cell;
      // `at` has no bounds check of its own, so this has to come before its first use.
      if (left < 0 || top < 0 || left + cell > width || top + cell > height)
        continue;
      bool lit = false;
      for (int64_t py = top; py < top + cell && !lit; ++py) {
        for (int64_t px = left; px < left + cell && !lit; ++px) lit = at(px, py) != 0;
      }
      if (!lit)
        continue;
      ++result.lit;
      bool matched = false;
      for (const SpritePicture& sprite : sprites) {
        // The width is tested first, as a zero must not reach the %. A 32-pixel sprite fits a cell
        // of 64 with factor 2 but is passed over for a cell of 48; a lit cell that no sprite fits
        // counts in notSprites.
        if (sprite.width <= 0 || sprite.height != sprite.width || cell % sprite.width != 0)
          continue;
        const int64_t factor = cell / sprite.width;
        bool same = true;
        for (int64_t py = 0; py < cell && same; ++py) {
          for (int64_t px = 0; px < cell && same; ++px) {
            // At factor 2, cell pixel (5, 3) is compared with sprite pixel (2, 1).
            same = at(left + px, top + py) ==
                   (sprite.pixels[(py / factor) * sprite.width + px / factor] & 0xFFFFFFu);
          }
        }
        matched = matched || same;
      }
      if (!matched)
        ++result.notSprites;
    }
  }
  return result;
}

FoundClock FindClockInImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t cell) {
  FoundClock result;
  if (width <= 0 || height <= 0 || cell <= 0)
    return result;
  // Counts of non-black pixels above and left of each point, so a cell is one lookup.
  const size_t stride = static_cast<size_t>(width) + 1;
  // Entry (x + 1, y + 1) holds the count for the rectangle from the image corner through pixel (x,
  // y). The extra row and column of zeros spare the first row and column a special case.
  std::vector<int64_t> sum(stride * (static_cast<size_t>(height) + 1), 0);
  int32_t top = -1, left = width;
  for (int32_t y = 0; y < height; ++y) {
    int64_t row = 0;
    for (int32_t x = 0; x < width; ++x) {
      const bool on = (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFu) != 0;
      row += on;
      sum[(y + 1) * stride + x + 1] = sum[y * stride + x + 1] + row;
      if (on) {
        if (top < 0)
          top = y;
        if (x < left)
          left = x;
      }
    }
  }
  if (top < 0)
    return result;
  auto count = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    x0 = std::clamp<int64_t>(x0, 0, width);
    x1 = std::clamp<int64_t>(x1, 0, width);
    y0 = std::clamp<int64_t>(y0, 0, height);
    y1 = std::clamp<int64_t>(y1, 0, height);
    if (x0 >= x1 || y0 >= y1)
      return int64_t{0};
    // The part above and the part to the left are taken off; their overlap goes twice and so is
    // added back once.
    return sum[y1 * stride + x1] - sum[y0 * stride + x1] - sum[y1 * stride + x0] +
           sum[y0 * stride + x0];
  };
  // The digits' top cells are row 1 of the clock; the leftmost lit cell is in one of its first
  // columns (a blank or narrow tens digit moves it right).
  for (int64_t oy = top - 2 * int64_t{cell} + 1; oy <= top - cell; ++oy) {
    // The topmost lit pixel lies in clock row 1, so for top 100 and a cell of 32 the outer loop
    // runs from 37 to 68. Across, a blank tens digit before a 1 first lights column 11, so the
    // origin can be almost 12 cells left of the first lit pixel.
    for (int64_t ox = left - 12 * int64_t{cell}; ox <= left - cell; ++ox) {
      auto lit = [&](int32_t column, int32_t row) {
        const int64_t x0 = ox + int64_t{column} * cell, y0 = oy + int64_t{row} * cell;
        return count(x0, y0, x0 + cell, y0 + cell) > 0;
      };
      const std::string text = ReadClock(lit);
      // Lit colons between dark digits read without a '?' as well, so something besides spaces and
      // colons is required.
      if (text.find('?') == std::string::npos &&
          text.find_first_not_of(" :") != std::string::npos) {
        // One pixel lights a cell, so with black-edged sprites several neighbouring origins can
        // give the same text. The topmost of them, then the leftmost, is returned.
        result.found = true;
        result.text = text;
        result.x = static_cast<int32_t>(ox);
        result.y = static_cast<int32_t>(oy);
        return result;
      }
    }
  }
  return result;
}

std::string ExpectedClockText(int32_t mode, int32_t hour, int32_t minute, int32_t second) {
  char buffer[32];
  if (mode == 1) {
    const bool am = hour < 12;
    // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM. The %2d below pads with a space,
    // which is what Digit gives for a blank tens place.
    int32_t h = hour % 12;
    if (h == 0)
      h = 12;
    std::snprintf(buffer, sizeof buffer, "%2d:%02d:%02d %s", h, minute, second, am ? "AM" : "PM");
  } else if (mode == 2) {
    std::snprintf(buffer, sizeof buffer, "%2d:%02d:%02d", hour, minute, second);
  } else {
    std::snprintf(buffer, sizeof buffer, "%2d:%02d", hour, minute);
  }
  return buffer;
}

}  // namespace poromeki::testing
