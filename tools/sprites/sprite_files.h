// The binary files made from the art: 8-bit device-independent bitmaps, the icon and the
// cursor (both with transparent backgrounds), and the C++ source that embeds the bitmaps and the
// application icon's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sprite_art.h"

namespace poromeki::sprites {

// The 16 standard VGA colours in the order of a 4-bit colour table.
extern const Rgb kVgaColours[16];

// A bitmap file: BITMAPFILEHEADER, BITMAPINFOHEADER (8 bits, uncompressed, 256 colours used),
// the palette as a full 256-entry colour table, bottom-up rows padded to 4 bytes.
std::vector<uint8_t> WriteBitmapFile(const Picture& picture, const Palette& palette);

// One image of an icon or cursor file. Pixels of palette index 0 are transparent.
struct IconImage {
  const Picture* picture;
  int bitCount;  // 4 (colours must be VGA colours) or 8
};

// An icon file with the given images, in that order. Throws ArtError when a 4-bit image uses a
// colour that is not one of the 16 VGA colours.
std::vector<uint8_t> WriteIconFile(const std::vector<IconImage>& images, const Palette& palette);

// A cursor file with one 8-bit image and its hot spot.
std::vector<uint8_t> WriteCursorFile(const Picture& picture, const Palette& palette, int hotX,
                                     int hotY);

// sprite_data.h and sprite_data.cpp: SpriteBitmap(name) gives the embedded bytes of a file,
// AppIconPixels(size) the icon's RGBA pixels at one of the sizes of `icons`.
std::string EmbeddedHeader();
std::string EmbeddedSource(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                           const std::vector<std::pair<int, std::vector<uint8_t>>>& icons);

}  // namespace poromeki::sprites
