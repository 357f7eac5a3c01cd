// The contact sheet PNG.
#include "contact_sheet.h"

#include <algorithm>

#include "png_file.h"

namespace poromeki::sprites {

// Lays the rows out top to bottom in two passes: the first measures the sheet, the second paints
// each picture into an RGB buffer that goes to WritePng. Both passes must add up sizes and gaps in
// the same way, or pixels would land outside the buffer.
bool WriteContactSheet(const std::string& path, const std::vector<SheetRow>& rows,
                       const Palette& palette, int scale) {
  constexpr int kGap = 6;
  constexpr Rgb kGapColour{0x50, 0x50, 0x58};
  constexpr Rgb kTransparent{0x2a, 0x2a, 0x2a};
  int width = kGap;
  int height = kGap;
  for (const SheetRow& row : rows) {
    // Two pictures 32 wide at scale 2 give 6 + 70 + 70 = 146.
    int w = kGap;
    int h = 0;
    for (const Picture* p : row.pictures) {
      w += p->width * scale + kGap;
      h = std::max(h, p->height * scale);
    }
    width = std::max(width, w);
    height += h + kGap;
  }
  std::vector<uint8_t> image(static_cast<size_t>(width) * height * 3);
  // Filling everything first leaves the gap colour between pictures, beside shorter rows and below
  // lower pictures.
  for (size_t i = 0; i < image.size(); i += 3) {
    image[i] = kGapColour.r;
    image[i + 1] = kGapColour.g;
    image[i + 2] = kGapColour.b;
  }
  int top = kGap;
  for (const SheetRow& row : rows) {
    int left = kGap;
    int h = 0;
    for (const Picture* p : row.pictures) {
      for (int y = 0; y < p->height * scale; ++y) {
        for (int x = 0; x < p->width * scale; ++x) {
          const uint8_t index = p->At(x / scale, y / scale);
          // In an unmasked row index 0 is an ordinary colour and comes from the palette.
          const Rgb c = (row.masked && index == 0) ? kTransparent : palette.colours[index];
          uint8_t* out = &image[(static_cast<size_t>(top + y) * width + left + x) * 3];
          out[0] = c.r;
          out[1] = c.g;
          out[2] = c.b;
        }
      }
      left += p->width * scale + kGap;
      h = std::max(h, p->height * scale);
    }
    top += h + kGap;
  }

  return WritePng(path, image, width, height, 3);
}

}  // namespace poromeki::sprites
