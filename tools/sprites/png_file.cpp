// PNG files of 8-bit RGB or RGBA pixels, written with libpng.
#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace poromeki::sprites {

// Opens the file, has libpng write the header, the rows and the end, and returns false on failure
// at any of these steps, with the FILE closed by its unique_ptr on each path.
bool WritePng(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height,
              int channels) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // libpng reports an error by jumping back here. The pointers are set before this point and not
  // changed by the writing below, so they still hold good values for the clean-up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8,
               channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width) * channels;
  for (int y = 0; y < height; ++y) {
    png_write_row(png, &pixels[static_cast<size_t>(y) * stride]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing brings out errors of buffered data, which the closing deleter could not report.
  return std::fflush(file.get()) == 0;
}

}  // namespace poromeki::sprites
