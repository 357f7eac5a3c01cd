// The application icon's pictures and SVG document.
#include "app_icon.h"

#include <cstdio>

namespace poromeki::sprites {

// Both functions turn palette-indexed pixels into colour output and leave index 0 undrawn, one as
// a raster buffer and the other as SVG text. Neither checks its input, so every non-zero index in
// the picture must have an entry in palette.colours.
std::vector<uint8_t> ScaledIconPixels(const Picture& picture, const Palette& palette, int size) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Integer division rounds down, so the source position stays below the picture's width and
      // height. From 32 to 48 pixels, x = 1 reads column 0, x = 2 column 1 and x = 47 column 31.
      const uint8_t index = picture.At(x * picture.width / size, y * picture.height / size);
      uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      if (index != 0) {
        const Rgb c = palette.colours[index];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = 0xFF;
      }
    }
  }
  return rgba;
}

std::string IconSvg(const Picture& picture, const Palette& palette) {
  char line[160];
  std::snprintf(line, sizeof line,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
                picture.width, picture.height, picture.width, picture.height);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += line;
  for (int y = 0; y < picture.height; ++y) {
    // The loop steps from run to run, as x = end at the bottom advances it. A row 0 0 5 5 5 skips
    // two pixels, then gives one rectangle at x = 2 with width 3.
    for (int x = 0; x < picture.width;) {
      const uint8_t index = picture.At(x, y);
      int end = x + 1;
      while (end < picture.width && picture.At(end, y) == index) {
        ++end;
      }
      if (index != 0) {
        const Rgb c = palette.colours[index];
        std::snprintf(
            line, sizeof line,
            "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%02x%02x%02x\"/>\n", x, y,
            end - x, c.r, c.g, c.b);
        svg += line;
      }
      x = end;
    }
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace poromeki::sprites
