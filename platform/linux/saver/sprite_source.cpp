// The sprite bitmaps for the Linux saver (X11 and Wayland): the embedded files, or NAME.bmp in a
// given directory, decoded to pixels.
#include "sprite_source.h"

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
  return !image->empty();
}

}  // namespace poromeki
