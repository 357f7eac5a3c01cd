// The sprite bitmaps for the Linux saver (X11 and Wayland): the embedded files, or NAME.bmp in a
// given directory, decoded to pixels.
#include "sprite_source.h"

#include <cstdio>

#include "sprite_data.h"

namespace poromeki {

bool LoadSpriteImage(const char* name, const std::optional<std::string>& dir, DibImage* image) {
  std::vector<uint8_t> fileBytes;
  std::span<const uint8_t> bytes;
  if (dir) {
    // C's stdio, not a C++ stream: the program then links none of the C++ streams and locales.
    std::FILE* file = std::fopen((*dir + "/" + name + ".bmp").c_str(), "rbe");
    if (file == nullptr)
      return false;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
      fileBytes.insert(fileBytes.end(), chunk, chunk + n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
      return false;
    bytes = fileBytes;
  } else {
    bytes = SpriteBitmap(name);
  }
  *image = DecodeDib(bytes);
  return !image->empty();
}

}  // namespace poromeki
