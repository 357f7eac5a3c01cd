// The sprite bitmaps for the X11 saver: the embedded files, or NAME.bmp in a given directory,
// decoded to pixels.
#include "x11_sprite_source.h"

#include <fstream>
#include <iterator>

#if POROMEKI_HAVE_SPRITES
#include "dib_image.h"
#include "sprite_data.h"
#endif

namespace poromeki {

bool LoadSpriteImage(const char* name, const std::optional<std::string>& dir, SpriteImage* image) {
#if POROMEKI_HAVE_SPRITES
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
  DibImage decoded = DecodeDib(bytes);
  if (decoded.empty())
    return false;
  image->width = decoded.width;
  image->height = decoded.height;
  image->pixels = std::move(decoded.pixels);
  return true;
#else
  (void)name;
  (void)dir;
  (void)image;
  return false;
#endif
}

}  // namespace poromeki
