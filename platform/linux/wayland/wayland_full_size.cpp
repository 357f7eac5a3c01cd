// The clock in buffers of the surface's own full size.
#include "wayland_full_size.h"

#include <algorithm>
#include <cstring>

namespace poromeki {
namespace {

// At most this many buffers per surface: two in turn, a third while the compositor holds both.
constexpr size_t kMaxBuffers = 3;
// A buffer behind by more rectangles than this is brought up to date as a whole.
constexpr size_t kMaxMissing = 4096;

}  // namespace

struct WaylandTickPlatform::Buffer {
  uintptr_t id = 0;
  uint32_t* pixels = nullptr;
  size_t bytes = 0;
  bool busy = false;     // committed and not yet released by the compositor
  bool wholeOld = true;  // nothing of the picture yet: copy all of it from the front buffer
  std::vector<PixelRect> missing;  // what later commits changed elsewhere
};

WaylandTickPlatform::WaylandTickPlatform(BufferStore& store) : store_(store) {
  store_.SetReleaseHandler([this](uintptr_t id) { OnRelease(id); });
}

WaylandTickPlatform::~WaylandTickPlatform() {
  DropBuffers();
  store_.SetReleaseHandler(nullptr);
}

size_t WaylandTickPlatform::bufferBytes() const {
  size_t bytes = 0;
  for (const auto& b : buffers_) bytes += b->bytes;
  return bytes;
}

void WaylandTickPlatform::DropBuffers() {
  for (auto& b : buffers_) store_.Drop(b->id);
  buffers_.clear();
  front_ = drawing_ = nullptr;
}

void WaylandTickPlatform::OnRelease(uintptr_t id) {
  for (auto& b : buffers_) {
    if (b->id == id)
      b->busy = false;
  }
}

WaylandTickPlatform::Buffer* WaylandTickPlatform::MakeBuffer() {
  auto b = std::make_unique<Buffer>();
  if (!store_.Make(width_, height_, &b->pixels, &b->id))
    return nullptr;
  b->bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

bool WaylandTickPlatform::Resize(int32_t width, int32_t height, int32_t scale) {
  DropBuffers();
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  scale_ = std::max(scale, 1);
  Buffer* b = MakeBuffer();
  if (b == nullptr) {
    width_ = height_ = 0;
    return false;
  }
  std::memset(b->pixels, 0, b->bytes);  // new buffers start zeroed; black all the same
  b->wholeOld = false;
  Present(*b, {{0, 0, width_, height_}});
  return true;
}

bool WaylandTickPlatform::CanDraw() const {
  if (front_ == nullptr)
    return false;
  if (buffers_.size() < kMaxBuffers)
    return true;
  return std::any_of(buffers_.begin(), buffers_.end(), [](const auto& b) { return !b->busy; });
}

WaylandTickPlatform::Buffer* WaylandTickPlatform::FreeBuffer() {
  if (front_ != nullptr && !front_->busy)
    return front_;  // already up to date
  for (auto& b : buffers_) {
    if (!b->busy)
      return b.get();
  }
  return buffers_.size() < kMaxBuffers ? MakeBuffer() : nullptr;
}

void WaylandTickPlatform::BringUpToDate(Buffer& b) {
  if (&b == front_ || front_ == nullptr)
    return;
  const size_t stride = static_cast<size_t>(width_);
  if (b.wholeOld) {
    std::memcpy(b.pixels, front_->pixels, b.bytes);
  } else {
    for (const PixelRect& r : MergeDamage(std::move(b.missing))) {
      for (int32_t row = r.y; row < r.y + r.height; ++row) {
        const size_t at = static_cast<size_t>(row) * stride + static_cast<size_t>(r.x);
        std::memcpy(b.pixels + at, front_->pixels + at, static_cast<size_t>(r.width) * 4);
      }
    }
  }
  b.missing.clear();
  b.wholeOld = false;
}

void WaylandTickPlatform::Present(Buffer& b, const std::vector<PixelRect>& damage) {
  store_.Commit(b.id, scale_, damage);
  b.busy = true;
  front_ = &b;
  for (auto& other : buffers_) {
    if (other.get() == &b || other->wholeOld)
      continue;
    other->missing.insert(other->missing.end(), damage.begin(), damage.end());
    if (other->missing.size() > kMaxMissing) {  // a buffer long unused: copy it whole instead
      other->missing.clear();
      other->wholeOld = true;
    }
  }
}

void WaylandTickPlatform::CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (drawing_ == nullptr || selected_ == nullptr)
    return;
  const ClippedBlock b =
      CopyFramePixels({drawing_->pixels, width_, height_, width_}, *selected_, x, y, w, h);
  if (!b.empty)
    damage_.push_back({b.x, b.y, b.width, b.height});
}

void WaylandTickPlatform::FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (drawing_ == nullptr)
    return;
  const ClippedBlock b = FillBlackPixels({drawing_->pixels, width_, height_, width_}, x, y, w, h);
  if (!b.empty)
    damage_.push_back({b.x, b.y, b.width, b.height});
}

ClientRect WaylandTickPlatform::BeginDrawing() {
  drawing_ = front_ != nullptr ? FreeBuffer() : nullptr;
  if (drawing_ != nullptr)
    BringUpToDate(*drawing_);
  damage_.clear();
  return {0, 0, width_, height_};
}

void WaylandTickPlatform::EndDrawing(bool /*selected*/) {
  selected_ = nullptr;
  if (drawing_ != nullptr && !damage_.empty()) {
    const std::vector<PixelRect> damage = MergeDamage(std::move(damage_));
    Present(*drawing_, damage);
    ++tickCommits_;
    for (const PixelRect& r : damage)
      tickDamagedPixels_ += static_cast<int64_t>(r.width) * r.height;
    tickSentPixels_ = tickDamagedPixels_;
  }
  damage_.clear();
  drawing_ = nullptr;
}

}  // namespace poromeki
