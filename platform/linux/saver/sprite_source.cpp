// The sprite bitmaps for the Linux saver (X11 and Wayland): the embedded files, or NAME.bmp in a
// given directory, decoded to pixels, and their bounds.
#include "sprite_source.h"

#include <algorithm>
#include <cstdio>

#include "runtime_file.h"
#include "sprite_data.h"

namespace poromeki {

bool LoadSpriteImage(const char* name, const std::optional<std::string>& dir, DibImage* image) {
  std::optional<std::string> fileBytes;
  std::span<const uint8_t> bytes;
  if (dir) {
    // A regular file only (a FIFO there would hold the saver up), read whole or not at all.
    int error = 0;
    fileBytes = ReadWholeFile(*dir + "/" + name + ".bmp", &error);
    if (!fileBytes)
      return false;
    bytes = std::span(reinterpret_cast<const uint8_t*>(fileBytes->data()), fileBytes->size());
  } else {
    bytes = SpriteBitmap(name);
  }
  *image = DecodeDib(bytes);
  if (image->empty())
    return false;
  if (image->width > kMaxSpriteSide || image->height > kMaxSpriteSide) {
    std::fprintf(stderr,
                 "poromeki: %s/%s.bmp is %d x %d pixels, larger than a sprite may be (%d x %d): "
                 "it counts as missing\n",
                 dir ? dir->c_str() : "", name, image->width, image->height, kMaxSpriteSide,
                 kMaxSpriteSide);
    *image = DibImage();
    return false;
  }
  return true;
}

int32_t SpriteScale(const DibImage& image, int32_t scale) {
  const int32_t side = std::max({image.width, image.height, int32_t{1}});
  return std::clamp(std::min(scale, kMaxScaledSpriteSide / side), int32_t{1}, kMaxImageScale);
}

}  // namespace poromeki
