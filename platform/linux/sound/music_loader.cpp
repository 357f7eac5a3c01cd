// Loading the music's module: dlopen of poromeki-music.so beside the program or in the
// installed library directory, and its one entry point.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "music_sequencer.h"

#ifndef POROMEKI_MODULE_DIR
#define POROMEKI_MODULE_DIR "/usr/local/lib/poromeki"
#endif

namespace poromeki {

std::vector<std::string> MusicModulePaths() {
  std::vector<std::string> paths;
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    const std::string program(self, static_cast<size_t>(n));
    paths.push_back(program.substr(0, program.rfind('/') + 1) + kMusicModuleName);
  }
  paths.push_back(std::string(POROMEKI_MODULE_DIR) + "/" + kMusicModuleName);
  return paths;
}

std::unique_ptr<MusicSequencer> LoadMusicSequencer(const MusicSettings& settings,
                                                   std::string& error) {
  static MusicModuleEntry entry = nullptr;
  static std::string loadError;
  static bool tried = false;
  if (!tried) {
    tried = true;
    for (const std::string& path : MusicModulePaths()) {
      if (access(path.c_str(), F_OK) != 0)
        continue;
      // The program's own module, kept for the rest of the run (no dlclose: the sound output's
      // libraries keep threads and handlers of their own).
      void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module == nullptr) {
        const char* why = dlerror();
        loadError = path + ": " + (why != nullptr ? why : "cannot be loaded");
        break;
      }
      entry = reinterpret_cast<MusicModuleEntry>(dlsym(module, POROMEKI_MUSIC_ENTRY));
      if (entry == nullptr)
        loadError = path + ": not the music module";
      break;
    }
    if (entry == nullptr && loadError.empty())
      loadError = std::string("no ") + kMusicModuleName + " beside the program or in " +
                  POROMEKI_MODULE_DIR;
  }
  if (entry == nullptr) {
    error = loadError;
    return nullptr;
  }
  std::unique_ptr<MusicSequencer> sequencer(entry(kMusicModuleInterface, settings));
  if (!sequencer)
    error = "the music module is of another version";
  return sequencer;
}

}  // namespace poromeki
