// Clock glyphs: the fixed cell patterns of the digits, the colon and the AM/PM mark, and the
// operations that erase a character at its previous origin and draw it at its new one.
//
// A cell (column, row) of a character with its glyph origin at pixel (X, Y) is the w x h block at
// (X + column*w, Y + row*h). Columns and rows count from 1, so the origin lies one cell left of and
// one cell above the character. Every operation erases first, always, then draws; none keeps state.
#pragma once

#include <array>
#include <cstdint>

#include "glyphs/surface.h"

namespace poromeki {

// Columns and rows are small numbers (the widest character, the AM/PM mark, is 13 columns), so a
// cell takes two bytes: the tables are the saver's largest constants.
struct Cell {
  int8_t column;
  int8_t row;
};

struct Point {
  int32_t x;
  int32_t y;
};

constexpr int32_t kBlankDigit = 10;

// Seven segment lists of five cells, segment a (bit 0) to segment g (bit 6).
extern const std::array<std::array<Cell, 5>, 7> SegmentCells;
// The 27 cells of all seven segments: the figure of an 8.
extern const std::array<Cell, 27> DigitEraseCells;
// Segment bits per digit value 0..9; index 10 is the blank digit.
extern const std::array<uint32_t, 11> SegmentCodes;
extern const std::array<Cell, 2> ColonCells;
extern const std::array<Cell, 28> AmCells;
extern const std::array<Cell, 28> PmCells;
// The AM cells and the PM cells together (three cells of row 5 are in both).
extern const std::array<Cell, 53> MeridiemEraseCells;

// Copies the frame to the cell at (x, y) when x >= 0 and the draw flag is not 0.
void DrawCell(int32_t x, int32_t y, uint8_t draw, Surface& surface, int32_t w, int32_t h);
// Paints the cell at (x, y) black, wherever it is.
void EraseCell(int32_t x, int32_t y, Surface& surface, int32_t w, int32_t h);

// Erases the digit's 27 cells at the previous origin, then draws digit 0..9 at the new origin
// (the blank digit 10 only erases). The digit must be 0..10.
void DrawDigitGlyph(int32_t digit, int32_t w, int32_t h, Point newOrigin, Point prevOrigin,
                    Surface& surface);
// Erases the colon at the previous origin, then draws it at the new origin if show is not 0.
void DrawColonGlyph(int32_t w, int32_t h, Point newOrigin, Point prevOrigin, Surface& surface,
                    uint8_t show);
// Erases both marks at the previous origin, then draws AM if am is exactly 1, else PM.
void DrawMeridiemGlyph(int32_t w, int32_t h, Point newOrigin, Point prevOrigin, Surface& surface,
                       uint8_t am);

}  // namespace poromeki
