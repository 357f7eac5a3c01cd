// The synthesizer on its own: FluidSynth loaded and a synthesizer made with a real SoundFont, a
// tune's player rendered block by block into sound, done where the tune's length ends; a file that is
// no SoundFont refused; the description a stored pass is keyed by names the settings.
#include "fluid_synth.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fluidsynth.h>

#include "music/midi_file.h"
#include "tune_text.h"

namespace poromeki {
namespace {

constexpr int kRate = 44100;

std::vector<uint8_t> Tune(const char* text) {
  std::vector<uint8_t> midi;
  std::string error;
  EXPECT_TRUE(tune::CompileTune(text, midi, error)) << error;
  return midi;
}

// A chord for one beat at 240 beats a minute, then a bar of rest: two seconds.
const char* kChord =
    "tempo 240\n"
    "track chord channel 1 program 0 volume 120\n"
    "v120 c5+e5+g5/4 r r r | r/1 |\n";

TEST(FluidSynth, RendersATuneBlockByBlockUntilItsEnd) {
  FluidSynth synth;
  ASSERT_TRUE(synth.Make(POROMEKI_TEST_SOUNDFONT, kRate));
  const std::vector<uint8_t> tune = Tune(kChord);
  MidiFileSummary summary;
  ASSERT_TRUE(CheckMidiFile(tune.data(), tune.size(), &summary));
  FluidSynth::Player player = synth.NewPlayer(tune);
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(synth.Play(player));
  std::vector<int16_t> block(2 * FluidSynth::kBlock);
  int soundingBlocks = 0, blocks = 0;
  while (!synth.Done(player, summary.lengthTicks) && blocks < 10 * kRate / FluidSynth::kBlock) {
    soundingBlocks += synth.Render(FluidSynth::kBlock, block.data());
    EXPECT_EQ(synth.blockPhase(), 0);
    ++blocks;
  }
  const double seconds = double(blocks) * FluidSynth::kBlock / kRate;
  EXPECT_NEAR(seconds, 2.0, 0.1) << "the player did not end with its tune";
  EXPECT_GT(soundingBlocks, kRate / 4 / FluidSynth::kBlock) << "the chord was not heard";
  // Part of a block leaves the phase there.
  synth.Render(10, block.data());
  EXPECT_EQ(synth.blockPhase(), 10);
  synth.Stop(player);
  synth.DeletePlayer(player);
  synth.Drop();
  EXPECT_FALSE(synth.made());
}

TEST(FluidSynth, AFileThatIsNoSoundFontIsRefused) {
  char name[] = "/tmp/poromeki-not-a-soundfont.XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "RIFF", 4), 4);
  close(fd);
  FluidSynth synth;
  EXPECT_FALSE(synth.Make(name, kRate));
  EXPECT_FALSE(synth.made());
  std::remove(name);
}

TEST(FluidSynth, TheDescriptionNamesTheSettingsAndTheLibrary) {
  const std::string text = FluidSynth::Describe();
  EXPECT_NE(text.find("synthesis gain 0.500 polyphony 64 reverb 1 chorus 1 block 64\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("fluidsynth " FLUIDSYNTH_VERSION " size "), std::string::npos) << text;
}

}  // namespace
}  // namespace poromeki
