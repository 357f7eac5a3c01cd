// The application icon of the Linux desktop, made from the mascot's icon image: square RGBA
// pictures at any size by nearest-neighbour scaling (so the pixels stay crisp; png_file.h
// writes them), and a scalable SVG with one rectangle per run of same-coloured pixels of a row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sprite_art.h"

namespace poromeki::sprites {

// The sizes of the hicolor icon theme the icon is made at.
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The picture scaled to size x size, RGBA row-major; index 0 (the background) is transparent.
std::vector<uint8_t> ScaledIconPixels(const Picture& picture, const Palette& palette, int size);

// The picture as an SVG document of picture.width x picture.height units.
std::string IconSvg(const Picture& picture, const Palette& palette);

}  // namespace poromeki::sprites
