// The saver window's shared steps: frame loading and freeing.
#include "saver/saver_window.h"

namespace poromeki {
namespace {

// Fills and empties the two frame arrays, dance before fire, with null as the mark of an entry
// without a bitmap, so freeing passes over failed loads and a second FreeFrames frees nothing.
template <size_t N>
void LoadEntries(std::array<FrameHandle, N>& entries, const std::array<const char*, N>& names,
                 FrameLoader& loader) {
  for (size_t i = 0; i < N; ++i) {
    // Overwrites the handle without freeing it, so loaded frames must go through FreeFrames before
    // another load.
    entries[i] = loader.LoadFrame(names[i]);
    if (entries[i] == nullptr)
      loader.ReportLoadFailure(names[i]);
  }
}

template <size_t N>
void FreeEntries(std::array<FrameHandle, N>& entries, FrameLoader& loader) {
  for (FrameHandle& entry : entries) {
    if (entry != nullptr)
      loader.FreeFrame(entry);
    entry = nullptr;
  }
}

}  // namespace

void LoadFrames(SpriteFrames& frames, FrameLoader& loader) {
  LoadEntries(frames.danceFrames, kDanceSequence, loader);
  LoadEntries(frames.fireFrames, kFireSequence, loader);
}

void FreeFrames(SpriteFrames& frames, FrameLoader& loader) {
  FreeEntries(frames.danceFrames, loader);
  FreeEntries(frames.fireFrames, loader);
}

}  // namespace poromeki
