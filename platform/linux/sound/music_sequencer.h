// The music as the saver drives it: a sequencer device that lives in a module of its own
// (poromeki-music.so, with FluidSynth and the sound output behind it), loaded at run time only
// when a tune is going to play. A saver that plays none (a preview, music off, the idle
// watcher) never maps the music's libraries.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "music/bgm_player.h"

namespace poromeki {

// The SoundFont the product uses unless told otherwise.
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// The sequencer with what the saver's loop needs beyond the command interface.
class MusicSequencer : public Sequencer {
 public:
  // Readable (poll POLLIN) while notices wait; -1 if none could be made.
  virtual int NotifyFd() const = 0;
  // Hands every waiting notice, oldest first, to `handler` (code, device identifier) on the
  // caller's thread. The handler may send commands.
  virtual void DispatchNotices(
      const std::function<void(uint32_t code, uint32_t device)>& handler) = 0;
  // True once after the real-time output, having failed, is open again.
  virtual bool TakeOutputReturned() = 0;
};

// What the saver chooses of the music.
struct MusicSettings {
  std::string soundFont = kDefaultSoundFont;
  std::string keptPassDir;  // the cache directory of kept passes (MusicCacheDir), or empty
  std::function<void(const std::string&)> log;  // what the music has to say, one line each
};

// The module's entry point: a sequencer on the system's sound output, or nullptr.
constexpr int kMusicModuleInterface = 1;
using MusicModuleEntry = MusicSequencer* (*)(int interface, const MusicSettings& settings);
#define POROMEKI_MUSIC_ENTRY "poromeki_music_create"

// The module's file name, and where it is looked for: beside the program, then in the
// installed library directory.
constexpr const char* kMusicModuleName = "poromeki-music.so";
std::vector<std::string> MusicModulePaths();

// Loads the module (once; it stays loaded) and makes a sequencer. nullptr, with `error` saying
// why, when no module can be loaded or it makes none.
std::unique_ptr<MusicSequencer> LoadMusicSequencer(const MusicSettings& settings,
                                                   std::string& error);

}  // namespace poromeki
