// Where the saver's 14 sprite bitmaps come from: the ones built into the program, or the BMP
// files NAME.bmp of a directory. Either way they arrive decoded as 0x00RRGGBB pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace poromeki {

struct SpriteImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // row-major, top-down, 0x00RRGGBB
};

// The named bitmap decoded; false when it is missing or cannot be decoded.
bool LoadSpriteImage(const char* name, const std::optional<std::string>& dir, SpriteImage* image);

}  // namespace poromeki
