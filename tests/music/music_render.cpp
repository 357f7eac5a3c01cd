// Renders a tune offline through the Linux sequencer, exactly as the saver plays it (the player
// looping it, reverb and chorus on), to 16-bit stereo raw samples at 44100 Hz, and prints the
// frame at which each pass ended. The end-to-end tests compare what the sound server heard
// with it.
//   poromeki-music-render [--soundfont FILE] [--seconds N] FILE.mid OUT.raw
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fluid_sequencer.h"
#include "text_encoding.h"

int main(int argc, char** argv) {
  using namespace poromeki;
  FluidSequencer::Options options;
  options.output = FluidSequencer::Output::kOffline;
  double seconds = 60;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--soundfont") == 0 && i + 1 < argc)
      options.soundFont = argv[++i];
    else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else
      files.push_back(argv[i]);
  }
  if (files.size() != 2 || !(seconds > 0 && seconds < 3600)) {
    std::fprintf(stderr,
                 "usage: poromeki-music-render [--soundfont FILE] [--seconds N] FILE OUT\n");
    return 2;
  }
  options.searchDirs = {"."};
  FluidSequencer seq(options);
  BgmPlayer player(seq);
  // The player takes code page 932 names, as the settings hold them; the command line is UTF-8.
  std::string name = ConvertText(files[0], "CP932", "UTF-8").value_or(files[0]);
  player.Play(name.c_str(), 1);
  if (player.deviceId == 0) {
    std::fprintf(stderr, "poromeki-music-render: %s does not play\n", files[0].c_str());
    return 1;
  }
  std::ofstream out(files[1], std::ios::binary);
  constexpr int kBlock = 441;
  std::vector<float> block(2 * kBlock);
  std::vector<int16_t> samples(2 * kBlock);
  long frames = static_cast<long>(seconds * 44100);
  for (long done = 0; done < frames; done += kBlock) {
    seq.Render(block.data(), kBlock);
    for (size_t i = 0; i < block.size(); ++i)
      samples[i] = static_cast<int16_t>(block[i] * 32768.0f);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
    seq.DispatchNotices([&](uint32_t code, uint32_t device) {
      if (code == MCI_NOTIFY_SUCCESSFUL)
        std::printf("pass end %ld\n", done + kBlock);
      player.OnNotify(code, device);
    });
  }
  return out ? 0 : 1;
}
