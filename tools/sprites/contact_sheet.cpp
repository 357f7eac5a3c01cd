// The contact sheet PNG, written with libpng.
#include "contact_sheet.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace poromeki::sprites {

bool WriteContactSheet(const std::string& path, const std::vector<SheetRow>& rows,
                       const Palette& palette, int scale) {
  constexpr int kGap = 6;
  constexpr Rgb kGapColour{0x50, 0x50, 0x58};
  constexpr Rgb kTransparent{0x2a, 0x2a, 0x2a};
  int width = kGap;
  int height = kGap;
  for (const SheetRow& row : rows) {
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

  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, &image[static_cast<size_t>(y) * width * 3]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace poromeki::sprites
