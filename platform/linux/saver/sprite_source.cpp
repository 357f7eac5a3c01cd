// The sprite bitmaps for the Linux saver (X11 and Wayland): the embedded files, or NAME.bmp in a
// given directory, decoded to pixels.
#include "sprite_source.h"

#include <fstream>
#include <iterator>

#include "sprite_data.h"

namespace poromeki {

bool LoadSpriteImage(const char* name, const std::optional<std::string>& dir, DibImage* image) {
  std::vector<uint8_t> fileBytes;
  std::span<const uint8_t> bytes;
  if (dir) {
    std::ifstream file(*dir + "/" + name + ".bmp", std::ios::binary);
    if (!file)
      return false;
    fileBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    bytes = fileBytes;
  } else {
    bytes = SpriteBitmap(name);
  }
  *image = DecodeDib(bytes);
  return !image->empty();
}

}  // namespace poromeki
