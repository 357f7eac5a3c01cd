// How fast the music starts and what it costs: time from Play to the first audible block, and
// the resident memory the synthesizer adds, rendering offline with a given SoundFont.
//   poromeki-music-bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "fluid_sequencer.h"

namespace poromeki {
namespace {

constexpr const char* kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

FluidSequencer::Options Offline(const char* soundFont) {
  FluidSequencer::Options options;
  options.soundFont = soundFont;
  options.output = FluidSequencer::Output::kOffline;
  return options;
}

// Renders 64-frame blocks until one is not silent; returns how many were silent before it.
int RenderToFirstSound(FluidSequencer& seq) {
  std::vector<float> block(2 * 64);
  for (int n = 0; n < 44100 * 5 / 64; ++n) {
    seq.Render(block.data(), 64);
    for (float s : block) {
      if (s != 0.0f)
        return n;
    }
  }
  return -1;
}

// A fresh sequencer every time: the first Play of a run, with the SoundFont to load.
void BM_FirstPlayToFirstSound(benchmark::State& state, const char* soundFont) {
  double added = 0;
  for (auto _ : state) {
    double before = ResidentMegabytes();
    FluidSequencer seq(Offline(soundFont));
    BgmPlayer player(seq);
    player.Play("ポロメキ.mid", 1);
    if (player.deviceId == 0) {
      state.SkipWithError("the default tune did not open");
      return;
    }
    benchmark::DoNotOptimize(RenderToFirstSound(seq));
    state.PauseTiming();
    std::vector<float> audio(2 * 44100 * 4);  // four seconds: every instrument has been heard
    seq.Render(audio.data(), 44100 * 4);
    added = std::max(added, ResidentMegabytes() - before);  // the first run is the true cost
    state.ResumeTiming();
  }
  state.counters["rss_added_MB"] = added;
  state.counters["rss_peak_MB"] = PeakMegabytes();
}
BENCHMARK_CAPTURE(BM_FirstPlayToFirstSound, default_gm, kDefaultSoundFont)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstPlayToFirstSound, timgm6mb, kSmallSoundFont)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The synthesizer already made: a later Play (open, play) to the first audible block.
void BM_LaterPlayToFirstSound(benchmark::State& state, const char* soundFont) {
  FluidSequencer seq(Offline(soundFont));
  BgmPlayer player(seq);
  for (auto _ : state) {
    player.Play("ポロメキ.mid", 1);
    benchmark::DoNotOptimize(RenderToFirstSound(seq));
  }
}
BENCHMARK_CAPTURE(BM_LaterPlayToFirstSound, default_gm, kDefaultSoundFont)
    ->Unit(benchmark::kMillisecond);

// Rendering speed: one second of the tune per iteration.
void BM_RenderOneSecond(benchmark::State& state) {
  FluidSequencer seq(Offline(kDefaultSoundFont));
  BgmPlayer player(seq);
  player.Play("ポロメキ.mid", 1);
  std::vector<float> audio(2 * 44100);
  for (auto _ : state) {
    seq.Render(audio.data(), 44100);
    seq.DispatchNotices([&](uint32_t code, uint32_t device) { player.OnNotify(code, device); });
  }
}
BENCHMARK(BM_RenderOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace poromeki

BENCHMARK_MAIN();
