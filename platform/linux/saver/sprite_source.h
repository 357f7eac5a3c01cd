// Where the saver's 14 sprite bitmaps come from: the ones built into the program, or the BMP
// files NAME.bmp of a directory. Either way they arrive decoded as 0x00RRGGBB pixels.
#pragma once

#include <optional>
#include <string>

#include "dib_image.h"

namespace poromeki {

// The named bitmap decoded; false when it is missing or cannot be decoded.
bool LoadSpriteImage(const char* name, const std::optional<std::string>& dir, DibImage* image);

}  // namespace poromeki
