// Reads the clock back from what is on screen, cell by cell, the way a person would: which cells
// show a sprite and which are black. Used by the tests of every front-end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace poromeki::testing {

// lit(column, row): whether the cell at that many cells right of and below the clock origin shows
// a sprite. Returns the clock as shown: "HH:MM:SS AM", "HH:MM:SS" or "HH:MM", a blank tens digit
// as a space, an unreadable character as '?'. The layout is told by what is lit: the second
// colon at cell 26 means seconds, a mark at cell 42 means 12-hour.
std::string ReadClock(const std::function<bool(int32_t column, int32_t row)>& lit);

// The same for a 0x00RRGGBB image (row-major, width x height), with the clock origin at pixel
// (x, y) and cells of cellW x cellH pixels. A cell counts as lit when any of its pixels inside the
// image is not black.
std::string ReadClockFromImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t x,
                               int32_t y, int32_t cellW = 32, int32_t cellH = 32);

// A sprite picture to compare cells with: width x height 0x00RRGGBB pixels, row-major.
struct SpritePicture {
  int32_t width = 0;
  int32_t height = 0;
  const uint32_t* pixels = nullptr;
};

// How the lit cells of the clock (10 rows of 53 cells from the origin (x, y), cells of cell x cell
// pixels) compare with the sprites: a cell is sharp when it is one of `sprites` scaled up by a
// whole factor, each sprite pixel an exact block of one colour. Cells not wholly inside the
// image are not looked at.
struct CellSharpness {
  int32_t lit = 0;
  int32_t notSprites = 0;  // lit cells that are no exact whole-factor copy of any sprite
};
CellSharpness CheckCellsAreScaledSprites(const uint32_t* pixels, int32_t width, int32_t height,
                                         int32_t x, int32_t y, int32_t cell,
                                         const std::vector<SpritePicture>& sprites);

// Looks for the clock anywhere in the image (cells of cell x cell pixels): the first origin, from
// the top, at which every character reads ('?' nowhere). Found or not, with the text and origin.
struct FoundClock {
  bool found = false;
  std::string text;
  int32_t x = 0, y = 0;
};
FoundClock FindClockInImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t cell);

// The text ReadClock gives for a time in a layout (1, 2 or 3; other values as 3).
std::string ExpectedClockText(int32_t mode, int32_t hour, int32_t minute, int32_t second);

}  // namespace poromeki::testing
