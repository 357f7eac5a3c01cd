// The synthesizer: FluidSynth's functions looked up once in the library loaded by its name (its
// SONAME), the synthesizer made at the music's settings, and its rendering into 16-bit samples.
#include "fluid_synth.h"

#include <dlfcn.h>

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

#ifndef POROMEKI_FLUIDSYNTH_SONAME
#define POROMEKI_FLUIDSYNTH_SONAME "libfluidsynth.so.3"
#endif
#ifndef POROMEKI_FLUIDSYNTH_FILE
#define POROMEKI_FLUIDSYNTH_FILE "/usr/lib/x86_64-linux-gnu/libfluidsynth.so.3"
#endif

namespace poromeki {
namespace {

// clang-format off
#define POROMEKI_FLUID_FUNCTIONS(X)                                                           \
  X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setint)                     \
  X(fluid_settings_setnum) X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload)     \
  X(fluid_synth_write_float) X(fluid_synth_all_sounds_off) X(new_fluid_player)                \
  X(delete_fluid_player) X(fluid_player_add_mem) X(fluid_player_play) X(fluid_player_stop)    \
  X(fluid_player_get_status) X(fluid_player_get_current_tick) X(fluid_set_log_function)
// clang-format on
struct FluidLibrary {
#define POROMEKI_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  POROMEKI_FLUID_FUNCTIONS(POROMEKI_FLUID_POINTER)
#undef POROMEKI_FLUID_POINTER
};

FluidLibrary fluidLibrary;
std::atomic<bool> fluidLoaded{false};

// The loaded library; only called once LoadFluidSynth has succeeded (a synthesizer exists).
const FluidLibrary& Fluid() {
  return fluidLibrary;
}

void Quiet(int, const char*, void*) {}

// Loads the library once for the process (it stays loaded); false with `why` when it cannot be.
bool LoadFluidSynth(std::string& why) {
  static std::mutex mutex;
  static std::string error;
  std::lock_guard lock(mutex);
  if (fluidLoaded)
    return true;
  if (!error.empty()) {
    why = error;
    return false;
  }
  void* handle = dlopen(POROMEKI_FLUIDSYNTH_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : POROMEKI_FLUIDSYNTH_SONAME " cannot be loaded";
    why = error;
    return false;
  }
  FluidLibrary library;
  bool complete = true;
#define POROMEKI_FLUID_RESOLVE(name)                                        \
  library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  complete = complete && library.name != nullptr;
  POROMEKI_FLUID_FUNCTIONS(POROMEKI_FLUID_RESOLVE)
#undef POROMEKI_FLUID_RESOLVE
  if (!complete) {
    error = POROMEKI_FLUIDSYNTH_SONAME " lacks a function the music needs";
    why = error;
    return false;
  }
  // The synthesizer's own chatter would break the silence the music keeps about its failures.
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
    library.fluid_set_log_function(level, &Quiet, nullptr);
  }
  fluidLibrary = library;
  fluidLoaded = true;
  return true;
}

// Samples as the outputs take them: 16 bits, with the synthesizer's float scaled and clipped.
int16_t ToSample(float value) {
  long scaled = std::lrint(static_cast<double>(value) * 32768.0);
  return static_cast<int16_t>(std::clamp(scaled, -32768L, 32767L));
}

}  // namespace

bool FluidSynth::Make(const std::string& soundFont, int sampleRate) {
  std::string why;
  if (!LoadFluidSynth(why)) {
    std::fprintf(stderr, "poromeki: %s; the music stays off\n", why.c_str());
    return false;
  }
  settings_ = Fluid().new_fluid_settings();
  if (settings_ == nullptr)
    return false;
  Fluid().fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
  Fluid().fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
  Fluid().fluid_settings_setnum(settings_, "synth.gain", kGain);
  Fluid().fluid_settings_setint(settings_, "synth.polyphony", kPolyphony);
  // Reverb and chorus are mixed into the samples, heard in real time as rendered offline.
  Fluid().fluid_settings_setint(settings_, "synth.reverb.active", 1);
  Fluid().fluid_settings_setint(settings_, "synth.chorus.active", 1);
  synth_ = Fluid().new_fluid_synth(settings_);
  if (synth_ == nullptr ||
      Fluid().fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
    if (synth_ != nullptr) {
      std::fprintf(stderr, "poromeki: the SoundFont %s cannot be read; the music stays off\n",
                   soundFont.c_str());
    }
    Drop();
    return false;
  }
  phase_ = 0;
  return true;
}

void FluidSynth::Drop() {
  if (synth_ != nullptr)
    Fluid().delete_fluid_synth(synth_);
  if (settings_ != nullptr)
    Fluid().delete_fluid_settings(settings_);
  synth_ = nullptr;
  settings_ = nullptr;
}

FluidSynth::Player FluidSynth::NewPlayer(const std::vector<uint8_t>& tune) {
  fluid_player_t* player = Fluid().new_fluid_player(synth_);
  if (player == nullptr)
    return nullptr;
  if (Fluid().fluid_player_add_mem(player, tune.data(), tune.size()) != FLUID_OK) {
    Fluid().delete_fluid_player(player);
    return nullptr;
  }
  return player;
}

void FluidSynth::DeletePlayer(Player player) {
  if (player != nullptr)
    Fluid().delete_fluid_player(player);
}

bool FluidSynth::Play(Player player) {
  return Fluid().fluid_player_play(player) == FLUID_OK;
}

void FluidSynth::Stop(Player player) {
  Fluid().fluid_player_stop(player);
}

bool FluidSynth::Done(Player player, uint32_t lengthTicks) {
  return Fluid().fluid_player_get_status(player) == FLUID_PLAYER_DONE ||
         (lengthTicks > 0 &&
          Fluid().fluid_player_get_current_tick(player) >= static_cast<int>(lengthTicks));
}

bool FluidSynth::Render(int frames, int16_t* out) {
  const size_t samples = 2 * static_cast<size_t>(frames);
  rendered_.resize(samples);
  Fluid().fluid_synth_write_float(synth_, frames, rendered_.data(), 0, 2, rendered_.data(), 1, 2);
  bool sound = false;
  for (size_t i = 0; i < samples; ++i) {
    out[i] = ToSample(rendered_[i]);
    sound = sound || out[i] != 0;
  }
  phase_ = (phase_ + frames) % kBlock;
  return sound;
}

void FluidSynth::AllSoundsOff() {
  Fluid().fluid_synth_all_sounds_off(synth_, -1);
}

std::string FluidSynth::Describe() {
  // The library as installed (not loaded): an upgrade of it is another sound.
  struct stat library {};
  if (stat(POROMEKI_FLUIDSYNTH_FILE, &library) != 0)
    library = {};
  char text[512];
  std::snprintf(text, sizeof text,
                "synthesis gain %.3f polyphony %d reverb 1 chorus 1 block %d\nfluidsynth %s size "
                "%lld mtime %lld inode %llu\n",
                kGain, kPolyphony, kBlock, FLUIDSYNTH_VERSION,
                static_cast<long long>(library.st_size),
                static_cast<long long>(library.st_mtim.tv_sec),
                static_cast<unsigned long long>(library.st_ino));
  return text;
}

}  // namespace poromeki
