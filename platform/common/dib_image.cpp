// DecodeDib: the header is checked here (the pixel rows it declares must be in the data), the
// pixels are decoded by stb_image. ScaleDibImage: nearest-neighbour integer scaling.
#include "dib_image.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace poromeki {
namespace {

uint32_t U32At(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// True when the pixel rows the headers declare lie within the data, so that a cut-off file is
// refused rather than decoded with made-up pixels.
bool RowsFit(std::span<const uint8_t> bytes) {
  constexpr size_t kInfoEnd = 14 + 40;
  if (bytes.size() < kInfoEnd || bytes[0] != 'B' || bytes[1] != 'M')
    return false;
  if (U32At(bytes, 14) < 40)
    return false;  // only BITMAPINFOHEADER and its successors
  const int64_t width = static_cast<int32_t>(U32At(bytes, 18));
  const int64_t height = static_cast<int32_t>(U32At(bytes, 22));
  const uint32_t bitCount = U32At(bytes, 28) & 0xffff;
  if (width <= 0 || height == 0 || bitCount == 0 || bitCount > 32)
    return false;
  const uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  const uint64_t offset = U32At(bytes, 10);
  return offset <= bytes.size() && stride * rows <= bytes.size() - offset;
}

}  // namespace

DibImage DecodeDib(std::span<const uint8_t> bytes) {
  if (bytes.size() > static_cast<size_t>(INT_MAX) || !RowsFit(bytes))
    return {};
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* rgb = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                       &height, &channels, 3);
  if (rgb == nullptr)
    return {};
  DibImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  stbi_image_free(rgb);
  return image;
}

DibImage ScaleDibImage(const DibImage& image, int32_t factor) {
  if (factor <= 1 || image.empty() || image.width <= 0 || image.height <= 0)
    return image;
  if (factor > kMaxImageScale)
    factor = kMaxImageScale;
  DibImage scaled;
  scaled.width = image.width * factor;
  scaled.height = image.height * factor;
  scaled.pixels.resize(static_cast<size_t>(scaled.width) * static_cast<size_t>(scaled.height));
  const size_t f = static_cast<size_t>(factor);
  const size_t srcWidth = static_cast<size_t>(image.width);
  const size_t dstWidth = static_cast<size_t>(scaled.width);
  for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
    uint32_t* row = &scaled.pixels[y * f * dstWidth];
    for (size_t x = 0; x < srcWidth; ++x) {
      const uint32_t pixel = image.pixels[y * srcWidth + x];
      for (size_t i = 0; i < f; ++i) row[x * f + i] = pixel;
    }
    for (size_t i = 1; i < f; ++i) std::copy(row, row + dstWidth, row + i * dstWidth);
  }
  return scaled;
}

}  // namespace poromeki
