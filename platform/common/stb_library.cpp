// stb_image, loaded at run time: the two functions the sprite decoder calls, forwarding to
// libstb.so.0 opened when the first sprite is decoded. The idle watcher, which decodes none, maps
// neither libstb nor the libm it brings. Without the library nothing decodes (a null image).
#include <stb_image.h>

#include "run_time_library.h"

namespace {

const poromeki::RunTimeLibrary& Stb() {
  static const poromeki::RunTimeLibrary library("libstb.so.0");
  return library;
}

}  // namespace

stbi_uc* stbi_load_from_memory(const stbi_uc* buffer, int len, int* x, int* y,
                               int* channels_in_file, int desired_channels) {
  POROMEKI_RUN_TIME_FUNCTION(Stb(), stbi_load_from_memory);
  return fn != nullptr ? fn(buffer, len, x, y, channels_in_file, desired_channels) : nullptr;
}

void stbi_image_free(void* retval_from_stbi_load) {
  POROMEKI_RUN_TIME_FUNCTION(Stb(), stbi_image_free);
  if (fn != nullptr)
    fn(retval_from_stbi_load);
}
