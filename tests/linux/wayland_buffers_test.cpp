// The Wayland drawing's buffers against a stand-in compositor that holds them for a while, as a
// real one does: no buffer is written while the compositor holds it (nor after it was let go),
// and every picture committed is the picture a single buffer drawn in place would show, also
// across a new size and scale, which starts from black, whole. The same for the clock in pieces
// over a black pixel: the picture the compositor puts together from the pieces is, tick by tick,
// the full-size one, while the pieces stay the size of what is lit, on whole logical pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <random>
#include <vector>

#include "animation/animation.h"
#include "saver/saver_window.h"
#include "wayland_full_size.h"
#include "wayland_pieces.h"

namespace poromeki {

void PrintTo(const PixelRect& r, std::ostream* out) {
  *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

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

// --- Pieces ----------------------------------------------------------------------------------

TEST(PieceRectsTest, OnePiecePerRunOfLitColumnsOnWholeLogicalPixels) {
  struct Case {
    const char* what;
    std::vector<PixelRect> lit;
    int32_t scale;
    size_t maxPieces;
    std::vector<PixelRect> pieces;
  };
  const Case cases[] = {
      {"nothing lit", {}, 1, 16, {}},
      {"empty rectangles", {{5, 5, 0, 9}, {7, 7, 3, 0}}, 1, 16, {}},
      {"two glyphs apart",
       {{10, 20, 5, 9}, {30, 22, 4, 3}},
       1,
       16,
       {{10, 20, 5, 9}, {30, 22, 4, 3}}},
      {"touching columns join", {{10, 20, 5, 9}, {15, 40, 5, 5}}, 1, 16, {{10, 20, 10, 25}}},
      {"overlapping columns join", {{10, 0, 8, 4}, {12, 30, 2, 2}}, 1, 16, {{10, 0, 8, 32}}},
      {"widened to the scale", {{11, 21, 5, 9}}, 2, 16, {{10, 20, 6, 10}}},
      {"widened until they meet", {{10, 0, 4, 4}, {15, 0, 4, 4}}, 4, 16, {{8, 0, 12, 4}}},
      {"widened to touch, still two",
       {{10, 0, 5, 4}, {16, 0, 4, 4}},
       4,
       16,
       {{8, 0, 8, 4}, {16, 0, 4, 4}}},
      {"one column apart at scale 2",
       {{10, 0, 4, 4}, {15, 0, 4, 4}},
       2,
       16,
       {{10, 0, 4, 4}, {14, 0, 6, 4}}},
      {"clipped to the surface",
       {{-5, -5, 10, 10}, {95, 45, 10, 10}},
       1,
       16,
       {{0, 0, 5, 5}, {95, 45, 5, 5}}},
      {"the closest joined first",
       {{0, 0, 2, 2}, {10, 0, 2, 2}, {13, 5, 2, 2}, {30, 0, 2, 2}},
       1,
       3,
       {{0, 0, 2, 2}, {10, 0, 5, 7}, {30, 0, 2, 2}}},
      {"at least one piece", {{0, 0, 2, 2}, {10, 0, 2, 2}}, 1, 0, {{0, 0, 12, 2}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PieceRects(c.lit, c.scale, 100, 50, c.maxPieces), c.pieces) << c.what;
}

// The first pixel of `r` in none of `damage` (as a 1x1 rectangle), or an empty rectangle.
PixelRect FirstUndamaged(const PixelRect& r, const std::vector<PixelRect>& damage) {
  for (int32_t y = r.y; y < r.y + r.height; ++y) {
    for (int32_t x = r.x; x < r.x + r.width; ++x) {
      if (std::none_of(damage.begin(), damage.end(), [x, y](const PixelRect& d) {
            return x >= d.x && x < d.x + d.width && y >= d.y && y < d.y + d.height;
          }))
        return {x, y, 1, 1};
    }
  }
  return {0, 0, 0, 0};
}

// Pieces in plain memory, as a compositor puts them together: black under all, each shown piece
// at its place. Buffers are held from the Present that shows them until released.
class FakePieceStore : public PieceStore {
 public:
  struct Buffer {
    int32_t width = 0, height = 0;
    size_t capacity = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> frozen;
    bool held = false;
    bool dropped = false;
  };
  struct Shown {
    uintptr_t id = 0;
    int32_t x = 0, y = 0;
  };

  bool Make(int32_t width, int32_t height, uint32_t** pixels, uintptr_t* id) override {
    Buffer& b = buffers[next];
    b.width = width;
    b.height = height;
    b.capacity = static_cast<size_t>(width) * static_cast<size_t>(height);
    b.pixels.assign(b.capacity, 0);
    *pixels = b.pixels.data();
    *id = next++;
    return true;
  }
  bool Reshape(uintptr_t id, int32_t width, int32_t height, uint32_t** pixels) override {
    Buffer& b = buffers.at(id);
    EXPECT_FALSE(b.held || b.dropped) << "a buffer held or let go was reshaped";
    if (static_cast<size_t>(width) * static_cast<size_t>(height) > b.capacity)
      return false;
    b.width = width;
    b.height = height;
    *pixels = b.pixels.data();
    return true;
  }
  // The memory goes at once, so a write after it (through the pointer Make gave) is a use after
  // free for the sanitizers.
  void Drop(uintptr_t id) override {
    Buffer& b = buffers.at(id);
    EXPECT_FALSE(b.dropped);
    b.dropped = true;
    b.pixels = {};
    b.frozen = {};
  }
  bool ShowBlack(int32_t width, int32_t height, int32_t scale) override {
    screenWidth = width;
    screenHeight = height;
    screenScale = scale;
    pending.clear();
    shown.clear();
    ++commits;
    return true;
  }
  void Show(size_t piece, uintptr_t id, int32_t x, int32_t y, int32_t scale,
            const std::vector<PixelRect>& damage) override {
    const Buffer& b = buffers.at(id);
    EXPECT_FALSE(b.dropped) << "a buffer let go was shown";
    EXPECT_FALSE(b.held) << "a buffer the compositor holds was shown again";
    EXPECT_EQ(scale, screenScale);
    EXPECT_EQ(x % scale, 0) << "a piece between logical pixels";
    EXPECT_EQ(y % scale, 0) << "a piece between logical pixels";
    EXPECT_EQ(b.width % scale, 0) << "a buffer not a whole number of logical pixels";
    EXPECT_EQ(b.height % scale, 0) << "a buffer not a whole number of logical pixels";
    EXPECT_FALSE(damage.empty());
    for (const PixelRect& d : damage) {
      EXPECT_TRUE(d.x >= 0 && d.y >= 0 && d.width > 0 && d.height > 0 && d.x + d.width <= b.width &&
                  d.y + d.height <= b.height)
          << "damage outside the buffer";
    }
    // Damage: the whole buffer where the piece is new, moved or of a new size; else at least
    // every pixel that differs from what the piece showed.
    const auto before = shown.find(piece);
    const Buffer* was = before != shown.end() ? &buffers.at(before->second.id) : nullptr;
    const bool same = was != nullptr && before->second.x == x && before->second.y == y &&
                      was->width == b.width && was->height == b.height;
    const size_t area = static_cast<size_t>(b.width) * static_cast<size_t>(b.height);
    std::vector<uint8_t> damaged(area, 0);
    for (const PixelRect& d : damage) {
      for (int32_t row = std::max(d.y, 0); row < std::min(d.y + d.height, b.height); ++row) {
        const auto at = damaged.begin() + static_cast<std::ptrdiff_t>(row) * b.width;
        std::fill(at + std::max(d.x, 0), at + std::min(d.x + d.width, b.width), 1);
      }
    }
    for (size_t at = 0; at < area; ++at) {
      if (damaged[at] == 0 && !(same && was->frozen[at] == b.pixels[at])) {
        ADD_FAILURE() << "piece " << piece << ": pixel " << at % b.width << "," << at / b.width
                      << (same ? " changed and not damaged" : " new and not damaged");
        break;
      }
    }
    pending[piece] = Shown{id, x, y};
  }
  void Hide(size_t piece) override { pending[piece] = Shown{}; }
  void Present(const std::vector<PixelRect>& uncovered) override {
    CheckUntouched();
    // Where a piece stood and no longer stands as it was (moved, of another size, hidden), the
    // surface is damaged: a compositor may repaint only what is damaged.
    for (const auto& [piece, was] : shown) {
      const auto now = pending.find(piece);
      if (now == pending.end())
        continue;
      const Buffer& old = buffers.at(was.id);
      if (now->second.id != 0) {
        const Buffer& b = buffers.at(now->second.id);
        if (now->second.x == was.x && now->second.y == was.y && b.width == old.width &&
            b.height == old.height)
          continue;
      }
      const PixelRect left = FirstUndamaged({was.x, was.y, old.width, old.height}, uncovered);
      EXPECT_EQ(left.width, 0) << "piece " << piece << " left " << left.x << "," << left.y
                               << " without damage on the surface";
    }
    for (const auto& [piece, s] : pending) {
      if (s.id == 0) {
        shown.erase(piece);
        continue;
      }
      Buffer& b = buffers.at(s.id);
      b.held = true;
      b.frozen = b.pixels;
      shown[piece] = s;
    }
    pending.clear();
    ++commits;
  }

  // What the compositor shows; every piece inside the screen, none over another.
  std::vector<uint32_t> Picture() const {
    std::vector<uint32_t> picture(
        static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight), 0);
    std::vector<PixelRect> placed;
    for (const auto& [piece, s] : shown) {
      const Buffer& b = buffers.at(s.id);
      const PixelRect r{s.x, s.y, b.width, b.height};
      const bool inside =
          r.x >= 0 && r.y >= 0 && r.x + r.width <= screenWidth && r.y + r.height <= screenHeight;
      EXPECT_TRUE(inside) << "piece " << piece << " outside the screen";
      for (const PixelRect& o : placed) {
        EXPECT_TRUE(r.x + r.width <= o.x || o.x + o.width <= r.x || r.y + r.height <= o.y ||
                    o.y + o.height <= r.y)
            << "piece " << piece << " over another";
      }
      placed.push_back(r);
      if (!inside)
        continue;
      for (int32_t row = 0; row < b.height; ++row) {
        const auto from = b.frozen.begin() + static_cast<std::ptrdiff_t>(row) * b.width;
        std::copy(from, from + b.width,
                  picture.begin() + static_cast<std::ptrdiff_t>(r.y + row) * screenWidth + r.x);
      }
    }
    return picture;
  }
  void CheckUntouched() const {
    for (const auto& [id, b] : buffers) {
      if (b.held || b.dropped) {
        EXPECT_EQ(b.pixels, b.frozen) << "buffer " << id << " was written while "
                                      << (b.dropped ? "let go" : "the compositor held it");
      }
    }
  }
  std::vector<uintptr_t> Held() const {
    std::vector<uintptr_t> ids;
    for (const auto& [id, b] : buffers) {
      if (b.held && !b.dropped)
        ids.push_back(id);
    }
    return ids;
  }
  void Release(uintptr_t id) {
    Buffer& b = buffers.at(id);
    ASSERT_TRUE(b.held);
    b.held = false;
    if (!b.dropped && onRelease_)
      onRelease_(id);
  }
  size_t LiveBytes() const {
    size_t bytes = 0;
    for (const auto& [id, b] : buffers) {
      if (!b.dropped)
        bytes += b.capacity * 4;
    }
    return bytes;
  }

  std::map<uintptr_t, Buffer> buffers;
  std::map<size_t, Shown> pending, shown;
  uintptr_t next = 1;
  int32_t screenWidth = 0, screenHeight = 0, screenScale = 1;
  int commits = 0;
};

class ScriptedPieces : public WaylandPiecesPlatform {
 public:
  explicit ScriptedPieces(PieceStore& store) : WaylandPiecesPlatform(store) {}
  LocalTime ReadLocalTime() override { return time; }
  int32_t NextRandom() override { return static_cast<int32_t>(random() & 0x7FFF); }
  LocalTime time{13, 59, 58};
  std::minstd_rand random{7};
};

// The sprites as they load, some of them changed: one of every `cut` frames cut to a smaller
// cell (what a sprites folder of mixed sizes gives: erases then leave parts of bigger cells lit)
// and one of every `missing` not loaded (the clock then holds still on that tick).
class MixedLoader : public FrameLoader {
 public:
  MixedLoader(int32_t scale, int cut, int missing) : cut_(cut), missing_(missing) {
    sprites_.SetScale(scale);
  }
  FrameHandle LoadFrame(const char* name) override {
    const int n = count_++;
    if (missing_ > 0 && n % missing_ == missing_ - 1)
      return nullptr;
    auto* image = static_cast<const DibImage*>(sprites_.LoadFrame(name));
    if (image == nullptr || cut_ <= 0 || n % cut_ != 0)
      return image;
    auto* smaller = new DibImage;
    smaller->width = image->width * 2 / 3;
    smaller->height = image->height * 3 / 4;
    for (int32_t row = 0; row < smaller->height; ++row) {
      const auto from = image->pixels.begin() + static_cast<std::ptrdiff_t>(row) * image->width;
      smaller->pixels.insert(smaller->pixels.end(), from, from + smaller->width);
    }
    sprites_.FreeFrame(image);
    return smaller;
  }
  void ReportLoadFailure(const char*) override {}
  void FreeFrame(FrameHandle frame) override { sprites_.FreeFrame(frame); }

 private:
  WaylandFrameLoader sprites_{std::nullopt};
  int cut_, missing_, count_ = 0;
};

struct PiecesCase {
  const char* name;
  int32_t mode, step;
  int32_t width, height, scale;  // buffer pixels, buffer scale
  int32_t sprites;               // the sprites' scale
  int cut = 0, missing = 0;      // MixedLoader's changes
};

void PrintTo(const PiecesCase& c, std::ostream* out) {
  *out << c.name;
}

class WaylandPiecesTest : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(WaylandPiecesTest, ThePiecesShowTheFullSizePictureTickByTick) {
  const PiecesCase& c = GetParam();
  ClockSettings settings;
  settings.displayMode = c.mode;
  settings.horizontalStep = c.step;
  settings.fireOnTheHour = 1;
  MixedLoader loader(c.sprites, c.cut, c.missing), referenceLoader(c.sprites, c.cut, c.missing);
  SpriteFrames frames, referenceFrames;
  LoadFrames(frames, loader);
  LoadFrames(referenceFrames, referenceLoader);

  FakePieceStore store;
  FakeStore referenceStore;
  ScriptedPieces platform(store);
  ScriptedPlatform reference(referenceStore);
  AnimationState state, referenceState;
  int32_t width = c.width;
  ASSERT_TRUE(platform.Resize(width, c.height, c.scale));
  ASSERT_TRUE(reference.Resize(width, c.height, c.scale));
  EXPECT_EQ(store.Picture(), referenceStore.ShownPixels());

  const int32_t cells = c.mode == 1   ? kClockCells12Hour
                        : c.mode == 2 ? kClockCells24Hour
                                      : kClockCellsHM;
  const int32_t cell = 32 * c.sprites;
  const bool uniform = c.cut == 0;
  size_t mostBytes = 0;
  std::minstd_rand compositor(11);
  for (int tick = 0; tick < 260; ++tick) {
    if (tick == 200) {
      // A new size: black, whole, every buffer before it let go.
      width += 2 * c.scale * 16;
      ASSERT_TRUE(platform.Resize(width, c.height, c.scale));
      ASSERT_TRUE(reference.Resize(width, c.height, c.scale));
      EXPECT_TRUE(store.shown.empty());
      EXPECT_EQ(store.LiveBytes(), 0u);
      EXPECT_EQ(store.Picture(), referenceStore.ShownPixels());
    }
    // The compositor lets go of buffers at its own pace, the one it shows too.
    for (uintptr_t id : store.Held()) {
      if (compositor() % 3 != 0)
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
    platform.time.hour = reference.time.hour = (tick / 30) % 2 == 0 ? 9 : 23;
    ClockTick(state, settings, frames, platform);
    ClockTick(referenceState, settings, referenceFrames, reference);
    ASSERT_EQ(store.Picture(), referenceStore.ShownPixels()) << c.name << ", tick " << tick;

    if (uniform) {
      // Nothing lit outside the clock's cells, so no piece reaches outside them (but for the
      // widening to whole logical pixels).
      const int64_t left = int64_t{state.x} - c.scale, top = int64_t{state.y} - c.scale;
      const int64_t right = int64_t{state.x} + int64_t{cells + 1} * cell + c.scale;
      const int64_t bottom = int64_t{state.y} + int64_t{kClockRows} * cell + c.scale;
      for (const PixelRect& r : platform.pieceRects()) {
        EXPECT_TRUE(r.x >= left && r.y >= top && r.x + r.width <= right && r.y + r.height <= bottom)
            << c.name << ", tick " << tick << ": a piece outside the clock";
      }
    }
    mostBytes = std::max(mostBytes, store.LiveBytes());
  }
  store.CheckUntouched();
  if (uniform) {
    // At most three buffers a piece, each about the size of its glyph: together never more than
    // the clock's box three times over, far below one full-size buffer.
    const size_t box = static_cast<size_t>(cells + 1) * static_cast<size_t>(cell) * kClockRows *
                       static_cast<size_t>(cell) * 4;
    EXPECT_LE(mostBytes, 3 * box) << c.name;
  }
  EXPECT_GT(platform.tickCommits(), 150) << c.name;
  FreeFrames(frames, loader);
  FreeFrames(referenceFrames, referenceLoader);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WaylandPiecesTest,
    ::testing::Values(PiecesCase{"TwelveHourSliding", 1, 1, 1800, 400, 1, 1},
                      PiecesCase{"TwelveHourStill", 1, 0, 1800, 400, 1, 1},
                      PiecesCase{"TwelveHourScale2", 1, 1, 1600, 720, 2, 2},
                      PiecesCase{"TwentyFourHourBigSteps", 2, 7, 1400, 380, 1, 1},
                      PiecesCase{"TwentyFourHourOddPlacesAtScale2", 2, 3, 1400, 420, 2, 1},
                      PiecesCase{"HoursMinutesBouncing", 3, 1, 1000, 400, 1, 1},
                      PiecesCase{"HoursMinutesErasesWhatItDrew", 3, 6, 1200, 420, 2, 1},
                      PiecesCase{"HoursMinutesScale3", 3, 13, 1800, 720, 3, 2},
                      PiecesCase{"MixedCellSizes", 1, 2, 1800, 400, 1, 1, 3, 0},
                      PiecesCase{"MissingFrames", 3, 4, 1000, 400, 2, 1, 0, 5}),
    [](const ::testing::TestParamInfo<PiecesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace poromeki
