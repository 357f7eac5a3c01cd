// libFuzzer target for the sprite bitmap decoder and its scaler: the bytes after the first are a
// bitmap file; the first byte picks the scale factor (0 to 9, beyond the largest too). Nothing
// may crash, overrun or allocate without bound; a decoded picture has as many pixels as its size
// says, and the scaled one is each pixel repeated as a factor x factor block.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const int32_t factor = data[0] % 10;
  const std::vector<uint8_t> file(data + 1, data + size);
  const poromeki::DibImage image = poromeki::DecodeDib(std::span<const uint8_t>(file));
  if (image.empty())
    return 0;
  poromeki::FuzzCheck(image.width > 0 && image.height > 0);
  poromeki::FuzzCheck(image.pixels.size() == static_cast<size_t>(image.width) * image.height);
  for (const uint32_t pixel : image.pixels) poromeki::FuzzCheck((pixel & 0xff000000u) == 0);
  const poromeki::DibImage scaled = poromeki::ScaleDibImage(image, factor);
  const int32_t f = factor < 1                          ? 1
                    : factor > poromeki::kMaxImageScale ? poromeki::kMaxImageScale
                                                        : factor;
  poromeki::FuzzCheck(scaled.width == image.width * f && scaled.height == image.height * f);
  poromeki::FuzzCheck(scaled.pixels.size() == static_cast<size_t>(scaled.width) * scaled.height);
  for (int32_t y = 0; y < scaled.height; ++y) {
    for (int32_t x = 0; x < scaled.width; ++x) {
      poromeki::FuzzCheck(scaled.pixels[static_cast<size_t>(y) * scaled.width + x] ==
                          image.pixels[static_cast<size_t>(y / f) * image.width + x / f]);
    }
  }
  return 0;
}
