// Where the saver's 14 sprite bitmaps come from: the ones built into the program, or the BMP
// files NAME.bmp of a directory. Either way they arrive decoded as 0x00RRGGBB pixels, within the
// sprites' bounds: a bitmap of a directory larger than kMaxSpriteSide on a side counts as missing
// (with a message saying so), and a sprite is scaled for the screen only as far as
// kMaxScaledSpriteSide allows, so that the 14 frames a clock keeps in the display server take
// some fifteen megabytes at most whatever the files hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dib_image.h"

namespace poromeki {

// The largest sprite bitmap, on either side: eight times the built-in sprites' cells.
constexpr int32_t kMaxSpriteSide = 256;
// The largest side of a sprite as drawn: twice the built-in ones' at the largest scale.
constexpr int32_t kMaxScaledSpriteSide = 512;

// The named bitmap decoded; false when it is missing, cannot be decoded or is too large (the
// last with a line on standard error).
bool LoadSpriteImage(const char* name, const std::optional<std::string>& dir, DibImage* image);

// The largest factor up to `scale` at which `image` stays within kMaxScaledSpriteSide (at least
// 1: a sprite is never shrunk).
int32_t SpriteScale(const DibImage& image, int32_t scale);

}  // namespace poromeki
