// Clock glyphs: the cell tables, built at compile time from pictures, and the draw operations.
//
// The tables are constant-initialised: a picture with too many or too few cells, or erase lists
// that do not match what is drawn, stops the compilation.
#include "glyphs/glyphs.h"

#include <string_view>

#include "common/int32.h"

namespace poromeki {
namespace {

// Reached only when a picture's count of cells is wrong: not constexpr, so a table built from
// such a picture fails to compile, and the compiler's message names the fault.
inline void TooManyCellsInPicture() {}
inline void TooFewCellsInPicture() {}

// Collects the 'X' cells of a picture whose first line is row firstRow, in order of column, then
// row. A count that differs from N is not a constant expression, so it stops the compilation.
template <size_t N, size_t R>
constexpr std::array<Cell, N> CellsFromPicture(const std::array<std::string_view, R>& rows,
                                               int32_t firstRow) {
  std::array<Cell, N> cells{};
  size_t n = 0;
  for (size_t column = 1; column <= 11; ++column) {
    for (size_t r = 0; r < R; ++r) {
      if (column <= rows[r].size() && rows[r][column - 1] == 'X') {
        if (n == N) {
          TooManyCellsInPicture();
          return cells;
        }
        cells[n++] = {static_cast<int8_t>(column), static_cast<int8_t>(firstRow + r)};
      }
    }
  }
  if (n != N)
    TooFewCellsInPicture();
  return cells;
}

constexpr std::array<std::string_view, 9> kEightPicture = {
    "XXXXX",  //
    "X...X",  //
    "X...X",  //
    "X...X",  //
    "XXXXX",  //
    "X...X",  //
    "X...X",  //
    "X...X",  //
    "XXXXX",  //
};

constexpr std::array<std::string_view, 5> kAmPicture = {
    "..X...X...X",  // rows 1 to 5
    ".X.X..XX.XX",  //
    "X...X.XX.XX",  //
    "XXXXX.X.X.X",  //
    "X...X.X.X.X",  //
};

constexpr std::array<std::string_view, 5> kPmPicture = {
    "XXXX..X...X",  // rows 5 to 9
    "X...X.XX.XX",  //
    "XXXX..XX.XX",  //
    "X.....X.X.X",  //
    "X.....X.X.X",  //
};

constexpr std::array<std::string_view, 9> kMeridiemErasePicture = {
    "..X...X...X",  //
    ".X.X..XX.XX",  //
    "X...X.XX.XX",  //
    "XXXXX.X.X.X",  //
    "XXXXX.X.X.X",  // row 5 holds the cells of both marks
    "X...X.XX.XX",  //
    "XXXX..XX.XX",  //
    "X.....X.X.X",  //
    "X.....X.X.X",  //
};

constexpr std::array<Cell, 5> Row(int8_t row) {
  return {{{1, row}, {2, row}, {3, row}, {4, row}, {5, row}}};
}

constexpr std::array<Cell, 5> Column(int8_t column, int8_t firstRow) {
  return {{{column, firstRow},
           {column, static_cast<int8_t>(firstRow + 1)},
           {column, static_cast<int8_t>(firstRow + 2)},
           {column, static_cast<int8_t>(firstRow + 3)},
           {column, static_cast<int8_t>(firstRow + 4)}}};
}

}  // namespace

constexpr std::array<std::array<Cell, 5>, 7> SegmentCells = {{
    Row(1),        // a, top bar
    Column(5, 1),  // b, upper right
    Column(5, 5),  // c, lower right
    Row(9),        // d, bottom bar
    Column(1, 5),  // e, lower left
    Column(1, 1),  // f, upper left
    Row(5),        // g, middle bar
}};

constexpr std::array<Cell, 27> DigitEraseCells = CellsFromPicture<27>(kEightPicture, 1);

constexpr std::array<uint32_t, 11> SegmentCodes = {
    0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x27, 0x7F, 0x6F, 0x00,
};

constexpr std::array<Cell, 2> ColonCells = {{{1, 4}, {1, 6}}};
constexpr std::array<Cell, 28> AmCells = CellsFromPicture<28>(kAmPicture, 1);
constexpr std::array<Cell, 28> PmCells = CellsFromPicture<28>(kPmPicture, 5);
constexpr std::array<Cell, 53> MeridiemEraseCells = CellsFromPicture<53>(kMeridiemErasePicture, 1);

namespace {

template <size_t N>
constexpr bool Contains(const std::array<Cell, N>& cells, Cell cell) {
  for (const Cell& c : cells) {
    if (c.column == cell.column && c.row == cell.row)
      return true;
  }
  return false;
}

// Every erase list is exactly the cells its character can light: nothing drawn is left behind
// and nothing else is erased.
constexpr bool DigitEraseIsEverySegment() {
  for (const auto& segment : SegmentCells) {
    for (const Cell& cell : segment) {
      if (!Contains(DigitEraseCells, cell))
        return false;
    }
  }
  for (const Cell& cell : DigitEraseCells) {
    bool inSegment = false;
    for (const auto& segment : SegmentCells) inSegment = inSegment || Contains(segment, cell);
    if (!inSegment)
      return false;
  }
  return true;
}

constexpr bool MeridiemEraseIsBothMarks() {
  for (const Cell& cell : AmCells) {
    if (!Contains(MeridiemEraseCells, cell))
      return false;
  }
  for (const Cell& cell : PmCells) {
    if (!Contains(MeridiemEraseCells, cell))
      return false;
  }
  for (const Cell& cell : MeridiemEraseCells) {
    if (!Contains(AmCells, cell) && !Contains(PmCells, cell))
      return false;
  }
  return true;
}

static_assert(DigitEraseIsEverySegment(), "the digit erase list is not the cells of the segments");
static_assert(MeridiemEraseIsBothMarks(), "the AM/PM erase list is not the cells of both marks");

}  // namespace

namespace {

constexpr int32_t CellX(Point origin, Cell cell, int32_t w) {
  return Add32(origin.x, Mul32(cell.column, w));
}
constexpr int32_t CellY(Point origin, Cell cell, int32_t h) {
  return Add32(origin.y, Mul32(cell.row, h));
}

template <size_t N>
void EraseCells(const std::array<Cell, N>& cells, Point origin, Surface& surface, int32_t w,
                int32_t h) {
  for (const Cell& cell : cells) {
    EraseCell(CellX(origin, cell, w), CellY(origin, cell, h), surface, w, h);
  }
}

template <size_t N>
void DrawCells(const std::array<Cell, N>& cells, Point origin, uint8_t draw, Surface& surface,
               int32_t w, int32_t h) {
  for (const Cell& cell : cells) {
    DrawCell(CellX(origin, cell, w), CellY(origin, cell, h), draw, surface, w, h);
  }
}

}  // namespace

void DrawCell(int32_t x, int32_t y, uint8_t draw, Surface& surface, int32_t w, int32_t h) {
  if (x >= 0 && draw != 0)
    surface.CopyFrame(x, y, w, h);
}

void EraseCell(int32_t x, int32_t y, Surface& surface, int32_t w, int32_t h) {
  surface.FillBlack(x, y, w, h);
}

void DrawDigitGlyph(int32_t digit, int32_t w, int32_t h, Point newOrigin, Point prevOrigin,
                    Surface& surface) {
  const uint32_t code = SegmentCodes[static_cast<size_t>(digit)];
  EraseCells(DigitEraseCells, prevOrigin, surface, w, h);
  if (digit == kBlankDigit)
    return;
  for (size_t k = 0; k < SegmentCells.size(); ++k) {
    const auto lit = static_cast<uint8_t>((code >> k) & 1u);
    DrawCells(SegmentCells[k], newOrigin, lit, surface, w, h);
  }
}

void DrawColonGlyph(int32_t w, int32_t h, Point newOrigin, Point prevOrigin, Surface& surface,
                    uint8_t show) {
  EraseCells(ColonCells, prevOrigin, surface, w, h);
  if (show == 0)
    return;
  DrawCells(ColonCells, newOrigin, show, surface, w, h);
}

void DrawMeridiemGlyph(int32_t w, int32_t h, Point newOrigin, Point prevOrigin, Surface& surface,
                       uint8_t am) {
  EraseCells(MeridiemEraseCells, prevOrigin, surface, w, h);
  DrawCells(am == 1 ? AmCells : PmCells, newOrigin, 1, surface, w, h);
}

}  // namespace poromeki
