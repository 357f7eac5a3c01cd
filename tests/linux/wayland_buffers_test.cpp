// The Wayland drawing's buffers against a stand-in compositor that holds them for a while, as a
// real one does: no buffer is written while the compositor holds it (nor after it was let go),
// and every picture committed is the picture a single buffer drawn in place would show, also
// across a new size and scale, which starts from black, whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "animation/animation.h"
#include "saver/saver_window.h"
#include "wayland_drawing.h"

namespace poromeki {
namespace {

// Buffers in plain memory, remembered as they were when committed.
class FakeStore : public BufferStore {
 public:
  struct Buffer {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> frozen;  // as committed (held) or as let go (dropped)
    bool held = false;
    bool dropped = false;
  };

  bool Make(int32_t width, int32_t height, uint32_t** pixels, uintptr_t* id) override {
    Buffer& b = buffers[next];
    b.width = width;
    b.height = height;
    b.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    *pixels = b.pixels.data();
    *id = next++;
    return true;
  }
  void Drop(uintptr_t id) override {
    Buffer& b = buffers.at(id);
    EXPECT_FALSE(b.dropped);
    b.dropped = true;
    b.frozen = b.pixels;
  }
  void Commit(uintptr_t id, int32_t scale, const std::vector<PixelRect>& damage) override {
    Buffer& b = buffers.at(id);
    EXPECT_FALSE(b.dropped) << "a buffer let go was committed";
    EXPECT_FALSE(b.held) << "a buffer the compositor holds was committed again";
    CheckUntouched();
    b.held = true;
    b.frozen = b.pixels;
    shown = id;
    shownScale = scale;
    lastDamage = damage;
    ++commits;
  }

  // Held and dropped buffers still look as they did when they were committed or let go.
  void CheckUntouched() const {
    for (const auto& [id, b] : buffers) {
      if (b.held || b.dropped) {
        EXPECT_EQ(b.pixels, b.frozen) << "buffer " << id << " was written while "
                                      << (b.dropped ? "let go" : "the compositor held it");
      }
    }
  }
  void Release(uintptr_t id) {
    Buffer& b = buffers.at(id);
    ASSERT_TRUE(b.held);
    EXPECT_EQ(b.pixels, b.frozen) << "buffer " << id << " was written while held";
    b.held = false;
    if (!b.dropped && onRelease_)
      onRelease_(id);
  }
  std::vector<uintptr_t> Held() const {
    std::vector<uintptr_t> ids;
    for (const auto& [id, b] : buffers) {
      if (b.held && !b.dropped)
        ids.push_back(id);
    }
    return ids;
  }
  void ReleaseAll() {
    for (uintptr_t id : Held()) Release(id);
  }
  const std::vector<uint32_t>& ShownPixels() const { return buffers.at(shown).pixels; }

  std::map<uintptr_t, Buffer> buffers;
  uintptr_t next = 1;
  uintptr_t shown = 0;
  int32_t shownScale = 0;
  std::vector<PixelRect> lastDamage;
  int commits = 0;
};

// The same wall clock and random numbers for both platforms.
class ScriptedPlatform : public WaylandTickPlatform {
 public:
  explicit ScriptedPlatform(BufferStore& store) : WaylandTickPlatform(store) {}
  LocalTime ReadLocalTime() override { return time; }
  int32_t NextRandom() override { return static_cast<int32_t>(random() & 0x7FFF); }
  LocalTime time{13, 59, 58};
  std::minstd_rand random{7};
};

class WaylandBuffersTest : public ::testing::TestWithParam<int> {};

TEST_P(WaylandBuffersTest, NoHeldBufferIsWrittenAndEveryPictureIsWhole) {
  ClockSettings settings;
  settings.displayMode = GetParam();
  settings.horizontalStep = 1;
  settings.fireOnTheHour = 1;
  WaylandFrameLoader loader(std::nullopt);
  SpriteFrames frames;
  LoadFrames(frames, loader);

  FakeStore store, referenceStore;
  ScriptedPlatform platform(store), reference(referenceStore);
  AnimationState state, referenceState;
  ASSERT_TRUE(platform.Resize(700, 360, 1));
  ASSERT_TRUE(reference.Resize(700, 360, 1));

  std::minstd_rand compositor(11);
  for (int tick = 0; tick < 400; ++tick) {
    if (tick == 150 || tick == 280) {
      // A new scale at the same size (a scale-2 output's half as many logical pixels), then a
      // new size: black, whole, every buffer before it let go.
      const int32_t scale = tick == 150 ? 2 : 1, width = tick == 150 ? 700 : 920;
      ASSERT_TRUE(platform.Resize(width, 360, scale));
      ASSERT_TRUE(reference.Resize(width, 360, scale));
      EXPECT_EQ(store.shownScale, scale);
      EXPECT_EQ(store.lastDamage, (std::vector<PixelRect>{{0, 0, width, 360}}));
      EXPECT_EQ(store.ShownPixels(), std::vector<uint32_t>(store.ShownPixels().size(), 0));
      for (const auto& [id, b] : store.buffers)
        EXPECT_TRUE(b.dropped || id == store.shown) << "buffer " << id << " outlived the resize";
    }
    // The compositor lets go of buffers at its own pace: now, later, or all at once.
    for (uintptr_t id : store.Held()) {
      if (compositor() % 3 == 0)
        store.Release(id);
    }
    while (!platform.CanDraw()) {
      const std::vector<uintptr_t> held = store.Held();
      ASSERT_FALSE(held.empty()) << "no buffer free and none held";
      store.Release(held[compositor() % held.size()]);
    }
    referenceStore.ReleaseAll();
    platform.time.second = reference.time.second = tick % 60;
    platform.time.minute = reference.time.minute = (tick / 60) % 2 == 0 ? 59 : 0;
    const int before = store.commits;
    ClockTick(state, settings, frames, platform);
    ClockTick(referenceState, settings, frames, reference);
    if (store.commits != before) {
      ASSERT_EQ(store.ShownPixels(), referenceStore.ShownPixels()) << "tick " << tick;
    }
  }
  store.CheckUntouched();
  EXPECT_LE(platform.bufferCount(), 3u);
  EXPECT_GT(platform.tickCommits(), 300);
  FreeFrames(frames, loader);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaylandBuffersTest, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace poromeki
