// The music module's entry point (poromeki-music.so): the FluidSynth sequencer on the system's
// sound output, made for the saver that loads it.
#include "fluid_sequencer.h"
#include "music_sequencer.h"

extern "C" __attribute__((visibility("default"))) poromeki::MusicSequencer* poromeki_music_create(
    int interface, const poromeki::MusicSettings& settings) {
  if (interface != poromeki::kMusicModuleInterface)
    return nullptr;
  poromeki::FluidSequencer::Options options;
  options.soundFont = settings.soundFont;
  options.keptPassDir = settings.keptPassDir;
  options.log = settings.log;
  return new poromeki::FluidSequencer(options);
}
