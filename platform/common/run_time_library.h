// A shared library opened at run time, on first use, for the libraries only some of a program's
// paths need (the watcher's session bus, the sprite decoder, the Wayland saver's keyboard and
// window frame): the paths that never call them map none of their pages. Each library's
// forwarding functions (defined under the library's own names, declared by its header) look
// their targets up here; a missing library or function gives a null pointer, which each
// forwarding function turns into the library's own failure result.
#pragma once

#include <dlfcn.h>

namespace poromeki {

class RunTimeLibrary {
 public:
  // SONAME: the library's file name with its major version ("libstb.so.0"). Kept open for the
  // rest of the run.
  explicit RunTimeLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

  template <typename Function>
  Function* Find(const char* name) const {
    return handle_ != nullptr ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
};

}  // namespace poromeki

// In a forwarding function: fn, the library's NAME (declared by its header), looked up once.
#define POROMEKI_RUN_TIME_FUNCTION(library, name) \
  static auto* const fn = (library).Find<decltype(name)>(#name)
