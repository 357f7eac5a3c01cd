// A contact sheet of the art for review: the dance and fire sequences in playing order, then the
// cursor and the icon images, scaled up and written as a PNG file.
#pragma once

#include <string>
#include <vector>

#include "sprite_art.h"

namespace poromeki::sprites {

// Rows of pictures; transparent pixels (index 0) of pictures marked `masked` show grey.
struct SheetRow {
  std::vector<const Picture*> pictures;
  bool masked = false;
};

// Returns false (and writes nothing useful) when the file cannot be written.
bool WriteContactSheet(const std::string& path, const std::vector<SheetRow>& rows,
                       const Palette& palette, int scale);

}  // namespace poromeki::sprites
