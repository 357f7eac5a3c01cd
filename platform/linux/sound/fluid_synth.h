// The synthesizer of the music: FluidSynth itself, loaded (dlopen) only when a tune is first to
// be synthesised, so that a run replaying a stored pass maps none of it nor the many libraries it
// brings; and one synthesizer on it with the SoundFont loaded at the music's settings, on which
// each tune is a MIDI player, rendered a block at a time into the 16-bit samples the outputs take.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

struct _fluid_player_t;
struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace poromeki {

class FluidSynth {
 public:
  using Player = _fluid_player_t*;

  // The synthesis settings; the key of a stored pass names them (Describe).
  static constexpr double kGain = 0.5;
  // The default tune sounds at most 34 voices at once; 64 leave room and save 2 MB.
  static constexpr int kPolyphony = 64;
  // FluidSynth renders in blocks of this many frames; a play's end is looked for after each one.
  static constexpr int kBlock = 64;

  FluidSynth() = default;
  ~FluidSynth() { Drop(); }
  FluidSynth(const FluidSynth&) = delete;
  FluidSynth& operator=(const FluidSynth&) = delete;

  // Loads the library (once for the process; it stays loaded) and makes the synthesizer with
  // `soundFont` at `sampleRate`. False, with a line on standard error, when either fails.
  bool Make(const std::string& soundFont, int sampleRate);
  // Lets the synthesizer go, with the SoundFont (most of the music's memory); players made on it
  // must have been deleted.
  void Drop();
  bool made() const { return synth_ != nullptr; }

  // A player of the MIDI file `tune` (whose bytes must outlive it), at its start; null when
  // FluidSynth refuses it.
  Player NewPlayer(const std::vector<uint8_t>& tune);
  void DeletePlayer(Player player);
  bool Play(Player player);
  void Stop(Player player);
  // The player has played its tune to the end (FluidSynth says so, or it is past `lengthTicks`).
  bool Done(Player player, uint32_t lengthTicks);

  // Renders `frames` stereo frames (at most what is left of the current block) into `out`
  // (interleaved, the float samples scaled and clipped); true when any sample is not silent.
  bool Render(int frames, int16_t* out);
  // Cuts every sounding voice.
  void AllSoundsOff();
  // Frames into the current block.
  int blockPhase() const { return phase_; }

  // What of the synthesis changes the sound: its settings and FluidSynth's version and file as
  // installed (not loaded: an upgrade of the library is another sound).
  static std::string Describe();

 private:
  struct _fluid_hashtable_t* settings_ = nullptr;
  struct _fluid_synth_t* synth_ = nullptr;
  int phase_ = 0;
  std::vector<float> rendered_;
};

}  // namespace poromeki
