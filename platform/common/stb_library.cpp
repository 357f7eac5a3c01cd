// stb_image, loaded at run time: the two functions the sprite decoder calls, forwarding to
// libstb.so.0 opened when the first sprite is decoded. The idle watcher, which decodes none, maps
// neither libstb nor the libm it brings. Without the library nothing decodes (a null image).
#include <dlfcn.h>
#include <stb_image.h>

namespace {

template <typename Function>
Function* Find(const char* name) {
  static void* const library = dlopen("libstb.so.0", RTLD_NOW | RTLD_LOCAL);
  return library != nullptr ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
}

}  // namespace

stbi_uc* stbi_load_from_memory(const stbi_uc* buffer, int len, int* x, int* y,
                               int* channels_in_file, int desired_channels) {
  static auto* const fn = Find<decltype(stbi_load_from_memory)>("stbi_load_from_memory");
  return fn != nullptr ? fn(buffer, len, x, y, channels_in_file, desired_channels) : nullptr;
}

void stbi_image_free(void* retval_from_stbi_load) {
  static auto* const fn = Find<decltype(stbi_image_free)>("stbi_image_free");
  if (fn != nullptr)
    fn(retval_from_stbi_load);
}
