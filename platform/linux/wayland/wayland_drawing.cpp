// The clock on a Wayland surface: wl_shm buffers in memory files, drawn with the shared pixel
// copies, committed with the damage of exactly what was drawn and the buffer scale; full size, or
// pieces over a black pixel the compositor stretches.
#include "wayland_drawing.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "saver_run.h"
#include "single-pixel-buffer-client.h"
#include "sprite_source.h"
#include "viewporter-client.h"

namespace poromeki {
namespace {

// At most this many buffers per surface: two in turn, a third while the compositor holds both.
constexpr size_t kMaxBuffers = 3;
// A buffer behind by more rectangles than this is brought up to date as a whole.
constexpr size_t kMaxMissing = 4096;

}  // namespace

FrameHandle WaylandFrameLoader::LoadFrame(const char* name) {
  DibImage image;
  if (!LoadSpriteImage(name, spritesDir_, &image))
    return nullptr;
  const int32_t scale = SpriteScale(image, scale_);  // a large bitmap is scaled less
  if (scale > 1)
    image = ScaleDibImage(image, scale);
  return new DibImage(std::move(image));
}

void WaylandFrameLoader::ReportLoadFailure(const char* name) {
  std::fprintf(stderr, "poromeki: %s: the bitmap could not be loaded\n", name);
}

void WaylandFrameLoader::FreeFrame(FrameHandle frame) {
  delete static_cast<const DibImage*>(frame);
}

struct ShmBuffers::Shm {
  ShmBuffers* buffers = nullptr;
  wl_shm_pool* pool = nullptr;
  wl_buffer* buffer = nullptr;
  void* memory = nullptr;
  size_t bytes = 0;
};

wl_buffer* ShmBuffers::PoolBuffer(Shm* shm, int32_t width, int32_t height) {
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(shm->pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  static const wl_buffer_listener kListener = {[](void* data, wl_buffer*) {
    auto* released = static_cast<Shm*>(data);
    if (released->buffers->onRelease_)
      released->buffers->onRelease_(reinterpret_cast<uintptr_t>(released));
  }};
  wl_buffer_add_listener(buffer, &kListener, shm);
  return buffer;
}

bool ShmBuffers::Make(int32_t width, int32_t height, uint32_t** pixels, uintptr_t* id) {
  const size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
  if (width <= 0 || height <= 0 || bytes > INT32_MAX)
    return false;
  const int fd = memfd_create("poromeki-buffer", MFD_CLOEXEC);
  if (fd < 0)
    return false;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return false;
  }
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  auto* shm = new Shm{this, wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes)), nullptr,
                      memory, bytes};
  close(fd);
  shm->buffer = PoolBuffer(shm, width, height);
  *pixels = static_cast<uint32_t*>(memory);
  *id = reinterpret_cast<uintptr_t>(shm);
  return true;
}

bool ShmBuffers::Reshape(uintptr_t id, int32_t width, int32_t height, uint32_t** pixels) {
  auto* shm = reinterpret_cast<Shm*>(id);
  if (width <= 0 || height <= 0 ||
      static_cast<size_t>(width) * 4 * static_cast<size_t>(height) > shm->bytes)
    return false;
  wl_buffer_destroy(shm->buffer);
  shm->buffer = PoolBuffer(shm, width, height);
  *pixels = static_cast<uint32_t*>(shm->memory);
  return true;
}

void ShmBuffers::Drop(uintptr_t id) {
  auto* shm = reinterpret_cast<Shm*>(id);
  wl_buffer_destroy(shm->buffer);
  wl_shm_pool_destroy(shm->pool);
  munmap(shm->memory, shm->bytes);
  delete shm;
}

wl_buffer* ShmBuffers::Buffer(uintptr_t id) {
  return reinterpret_cast<Shm*>(id)->buffer;
}

void ShmBufferStore::Commit(uintptr_t id, int32_t scale, const std::vector<PixelRect>& damage) {
  if (scale != scale_) {
    wl_surface_set_buffer_scale(surface_, scale);
    scale_ = scale;
  }
  wl_surface_attach(surface_, ShmBuffers::Buffer(id), 0, 0);
  for (const PixelRect& r : damage) wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height);
  wl_surface_commit(surface_);
}

ShmPieceStore::ShmPieceStore(const PieceGlobals& globals, wl_surface* surface)
    : globals_(globals), buffers_(globals.shm, onRelease_), surface_(surface) {
  viewport_ = wp_viewporter_get_viewport(globals_.viewporter, surface_);
}

ShmPieceStore::~ShmPieceStore() {
  for (Piece& p : pieces_) {
    wl_subsurface_destroy(p.subsurface);
    wl_surface_destroy(p.surface);
  }
  if (viewport_ != nullptr)
    wp_viewport_destroy(viewport_);
  if (blackShm_ != 0)
    buffers_.Drop(blackShm_);  // the black pixel's wl_buffer with it
  else if (black_ != nullptr)
    wl_buffer_destroy(black_);
}

bool ShmPieceStore::ShowBlack(int32_t width, int32_t height, int32_t scale) {
  if (black_ == nullptr) {
    if (globals_.singlePixel != nullptr) {
      black_ = wp_single_pixel_buffer_manager_v1_create_u32_rgba_buffer(globals_.singlePixel, 0, 0,
                                                                        0, UINT32_MAX);
    } else {
      // Three by three, shown only the middle pixel: a compositor that filters the pixel as it
      // stretches it blends it with its black neighbours at the edges, not with nothing.
      uint32_t* pixels = nullptr;
      if (!buffers_.Make(3, 3, &pixels, &blackShm_))
        return false;
      std::fill(pixels, pixels + 9, 0u);
      black_ = ShmBuffers::Buffer(blackShm_);
      wp_viewport_set_source(viewport_, wl_fixed_from_int(1), wl_fixed_from_int(1),
                             wl_fixed_from_int(1), wl_fixed_from_int(1));
    }
  }
  for (size_t i = 0; i < pieces_.size(); ++i) Hide(i);
  const int32_t s = std::max(scale, 1);
  wp_viewport_set_destination(viewport_, std::max(width / s, 1), std::max(height / s, 1));
  wl_surface_attach(surface_, black_, 0, 0);
  wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(surface_);
  return true;
}

void ShmPieceStore::Show(size_t piece, uintptr_t id, int32_t x, int32_t y, int32_t scale,
                         const std::vector<PixelRect>& damage) {
  while (pieces_.size() <= piece) {
    Piece p;
    p.surface = wl_compositor_create_surface(globals_.compositor);
    p.subsurface = wl_subcompositor_get_subsurface(globals_.subcompositor, p.surface, surface_);
    wl_region* none = wl_compositor_create_region(globals_.compositor);
    wl_surface_set_input_region(p.surface, none);  // the input stays the surface's own
    wl_region_destroy(none);
    pieces_.push_back(p);
  }
  Piece& p = pieces_[piece];
  const int32_t s = std::max(scale, 1);
  if (p.scale != s) {
    wl_surface_set_buffer_scale(p.surface, s);
    p.scale = s;
  }
  if (x / s != p.x || y / s != p.y) {
    p.x = x / s;
    p.y = y / s;
    wl_subsurface_set_position(p.subsurface, p.x, p.y);
  }
  wl_surface_attach(p.surface, ShmBuffers::Buffer(id), 0, 0);
  for (const PixelRect& r : damage)
    wl_surface_damage_buffer(p.surface, r.x, r.y, r.width, r.height);
  wl_surface_commit(p.surface);
  p.shown = true;
}

void ShmPieceStore::Hide(size_t piece) {
  if (piece >= pieces_.size() || !pieces_[piece].shown)
    return;
  wl_surface_attach(pieces_[piece].surface, nullptr, 0, 0);
  wl_surface_commit(pieces_[piece].surface);
  pieces_[piece].shown = false;
}

void ShmPieceStore::Present() {
  wl_surface_commit(surface_);
}

FrameSize WaylandDrawing::DescribeFrame(FrameHandle frame) {
  const auto* image = static_cast<const DibImage*>(frame);
  return {image->width, image->height};
}

bool WaylandDrawing::SelectFrame(FrameHandle frame) {
  selected_ = static_cast<const DibImage*>(frame);
  return selected_ != nullptr && !selected_->empty();
}

LocalTime WaylandDrawing::ReadLocalTime() {
  return ReadWallClockLocalTime();
}

int32_t WaylandDrawing::NextRandom() {
  return std::rand();
}

// --- Full-size buffers ---------------------------------------------------------------------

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

// --- Pieces over a black pixel -------------------------------------------------------------

namespace {

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  const int32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int32_t right = std::min(a.x + a.width, b.x + b.width);
  const int32_t bottom = std::min(a.y + a.height, b.y + b.height);
  if (left >= right || top >= bottom)
    return {0, 0, 0, 0};
  return {left, top, right - left, bottom - top};
}

bool IsEmpty(const PixelRect& r) {
  return r.width <= 0 || r.height <= 0;
}

// `lit` less the rectangle `cut`: each rectangle it meets becomes the up to four parts beside it.
void Subtract(std::vector<PixelRect>& lit, const PixelRect& cut) {
  std::vector<PixelRect> rest;
  rest.reserve(lit.size() + 4);
  for (const PixelRect& r : lit) {
    const PixelRect in = Intersect(r, cut);
    if (IsEmpty(in)) {
      rest.push_back(r);
      continue;
    }
    if (in.y > r.y)
      rest.push_back({r.x, r.y, r.width, in.y - r.y});
    if (in.y + in.height < r.y + r.height)
      rest.push_back({r.x, in.y + in.height, r.width, r.y + r.height - in.y - in.height});
    if (in.x > r.x)
      rest.push_back({r.x, in.y, in.x - r.x, in.height});
    if (in.x + in.width < r.x + r.width)
      rest.push_back({in.x + in.width, in.y, r.x + r.width - in.x - in.width, in.height});
  }
  lit.swap(rest);
}

struct Span {
  int32_t left, top, right, bottom;
};

void Join(Span& into, const Span& other) {
  into.left = std::min(into.left, other.left);
  into.top = std::min(into.top, other.top);
  into.right = std::max(into.right, other.right);
  into.bottom = std::max(into.bottom, other.bottom);
}

}  // namespace

std::vector<PixelRect> PieceRects(const std::vector<PixelRect>& lit, int32_t scale, int32_t width,
                                  int32_t height, size_t maxPieces) {
  std::vector<PixelRect> rects;
  for (const PixelRect& r : lit) {
    const PixelRect in = Intersect(r, {0, 0, width, height});
    if (!IsEmpty(in))
      rects.push_back(in);
  }
  std::sort(rects.begin(), rects.end(),
            [](const PixelRect& a, const PixelRect& b) { return a.x < b.x; });
  // Runs of lit columns.
  std::vector<Span> spans;
  for (const PixelRect& r : rects) {
    const Span span{r.x, r.y, r.x + r.width, r.y + r.height};
    if (!spans.empty() && span.left <= spans.back().right)
      Join(spans.back(), span);
    else
      spans.push_back(span);
  }
  // Whole logical pixels: widened to multiples of the scale, joined where they then meet.
  const int32_t s = std::max(scale, 1);
  std::vector<Span> pieces;
  for (Span span : spans) {
    span.left -= span.left % s;
    span.top -= span.top % s;
    span.right = std::min(span.right + (s - span.right % s) % s, width);
    span.bottom = std::min(span.bottom + (s - span.bottom % s) % s, height);
    if (!pieces.empty() && span.left < pieces.back().right)
      Join(pieces.back(), span);
    else
      pieces.push_back(span);
  }
  while (pieces.size() > std::max<size_t>(maxPieces, 1)) {
    size_t closest = 0;
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
      if (pieces[i + 1].left - pieces[i].right < pieces[closest + 1].left - pieces[closest].right)
        closest = i;
    }
    Join(pieces[closest], pieces[closest + 1]);
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
  }
  std::vector<PixelRect> out;
  for (const Span& p : pieces) out.push_back({p.left, p.top, p.right - p.left, p.bottom - p.top});
  return out;
}

struct WaylandPiecesPlatform::Buffer {
  uintptr_t id = 0;
  uint32_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  size_t capacity = 0;  // bytes
  bool busy = false;    // committed and not yet released by the compositor
};

struct WaylandPiecesPlatform::Piece {
  PixelRect rect{0, 0, 0, 0};  // where it shows `front`, while shown
  bool shown = false;
  std::vector<std::unique_ptr<Buffer>> buffers;
  Buffer* front = nullptr;
};

WaylandPiecesPlatform::WaylandPiecesPlatform(PieceStore& store) : store_(store) {
  store_.SetReleaseHandler([this](uintptr_t id) { OnRelease(id); });
}

WaylandPiecesPlatform::~WaylandPiecesPlatform() {
  DropAll();
  store_.SetReleaseHandler(nullptr);
}

void WaylandPiecesPlatform::OnRelease(uintptr_t id) {
  for (auto& p : pieces_) {
    for (auto& b : p->buffers) {
      if (b->id == id)
        b->busy = false;
    }
  }
}

void WaylandPiecesPlatform::DropAll() {
  for (auto& p : pieces_) {
    for (auto& b : p->buffers) store_.Drop(b->id);
  }
  pieces_.clear();
}

bool WaylandPiecesPlatform::Resize(int32_t width, int32_t height, int32_t scale) {
  DropAll();
  ops_.clear();
  lit_.clear();
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  scale_ = std::max(scale, 1);
  sized_ = width_ > 0 && height_ > 0 && store_.ShowBlack(width_, height_, scale_);
  if (!sized_)
    width_ = height_ = 0;
  return sized_;
}

bool WaylandPiecesPlatform::CanDraw() const {
  if (!sized_)
    return false;
  for (const auto& p : pieces_) {
    if (p->buffers.size() < kMaxBuffers)
      continue;
    if (std::none_of(p->buffers.begin(), p->buffers.end(),
                     [&p](const auto& b) { return !b->busy && b.get() != p->front; }))
      return false;
  }
  return true;
}

size_t WaylandPiecesPlatform::bufferCount() const {
  size_t n = 0;
  for (const auto& p : pieces_) n += p->buffers.size();
  return n;
}

size_t WaylandPiecesPlatform::bufferBytes() const {
  size_t bytes = 0;
  for (const auto& p : pieces_) {
    for (const auto& b : p->buffers) bytes += b->capacity;
  }
  return bytes;
}

std::vector<PixelRect> WaylandPiecesPlatform::pieceRects() const {
  std::vector<PixelRect> rects;
  for (const auto& p : pieces_) {
    if (p->shown)
      rects.push_back(p->rect);
  }
  return rects;
}

ClientRect WaylandPiecesPlatform::BeginDrawing() {
  drawing_ = sized_;
  return {0, 0, width_, height_};
}

void WaylandPiecesPlatform::CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!drawing_ || selected_ == nullptr || selected_->empty())
    return;
  const ClippedBlock b = ClipBlock(x, y, std::min(w, selected_->width),
                                   std::min(h, selected_->height), width_, height_);
  if (!b.empty)
    ops_.push_back({{b.x, b.y, b.width, b.height}, selected_, b.srcX, b.srcY});
}

void WaylandPiecesPlatform::FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!drawing_)
    return;
  const ClippedBlock b = ClipBlock(x, y, w, h, width_, height_);
  if (!b.empty)
    ops_.push_back({{b.x, b.y, b.width, b.height}, nullptr, 0, 0});
}

void WaylandPiecesPlatform::EndDrawing(bool /*selected*/) {
  selected_ = nullptr;
  if (drawing_ && !ops_.empty() && !Present()) {
    // No buffer could be made: the picture starts again from black (the next tick draws the
    // clock whole).
    Resize(width_, height_, scale_);
  }
  drawing_ = false;
}

WaylandPiecesPlatform::Buffer* WaylandPiecesPlatform::BufferFor(Piece& piece, int32_t width,
                                                                int32_t height) {
  const size_t need = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  for (size_t i = 0; i < piece.buffers.size(); ++i) {
    Buffer* b = piece.buffers[i].get();
    if (b->busy || b == piece.front)
      continue;
    // A free buffer of about this size takes the new shape (a quarter more at most, so a piece
    // holds little more than its glyph needs); one smaller or much larger goes.
    if (b->capacity >= need && b->capacity <= need + need / 4 &&
        ((b->width == width && b->height == height) ||
         store_.Reshape(b->id, width, height, &b->pixels))) {
      b->width = width;
      b->height = height;
      return b;
    }
    store_.Drop(b->id);
    piece.buffers.erase(piece.buffers.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (piece.buffers.size() >= kMaxBuffers)
    return nullptr;
  auto b = std::make_unique<Buffer>();
  if (!store_.Make(width, height, &b->pixels, &b->id))
    return nullptr;
  b->width = width;
  b->height = height;
  b->capacity = need;
  piece.buffers.push_back(std::move(b));
  return piece.buffers.back().get();
}

bool WaylandPiecesPlatform::Present() {
  std::vector<PixelRect> damage;
  std::vector<PixelRect> lit = lit_;
  for (const Op& op : ops_) {
    damage.push_back(op.rect);
    if (op.frame != nullptr)
      lit.push_back(op.rect);
    else
      Subtract(lit, op.rect);
  }
  damage = MergeDamage(std::move(damage));
  lit = MergeDamage(std::move(lit));
  const std::vector<PixelRect> rects = PieceRects(lit, scale_, width_, height_, kMaxPieces);
  while (pieces_.size() < rects.size()) pieces_.push_back(std::make_unique<Piece>());

  // A buffer for every piece that changes (one it does not show now).
  std::vector<Buffer*> targets(rects.size(), nullptr);
  for (size_t i = 0; i < rects.size(); ++i) {
    const Piece& p = *pieces_[i];
    const bool drawnOn = std::any_of(damage.begin(), damage.end(), [&](const PixelRect& d) {
      return !IsEmpty(Intersect(d, rects[i]));
    });
    if (p.shown && p.rect == rects[i] && !drawnOn)
      continue;  // stays as it is
    targets[i] = BufferFor(*pieces_[i], rects[i].width, rects[i].height);
    if (targets[i] == nullptr)
      return false;
  }

  // Each drawn afresh: black, what the pieces shown hold there, then the drawing since.
  for (size_t i = 0; i < rects.size(); ++i) {
    if (targets[i] == nullptr)
      continue;
    Buffer& b = *targets[i];
    const PixelRect& r = rects[i];
    const size_t stride = static_cast<size_t>(r.width);
    std::fill(b.pixels, b.pixels + stride * static_cast<size_t>(r.height), 0u);
    for (const auto& p : pieces_) {
      if (!p->shown || p->front == nullptr)
        continue;
      const PixelRect in = Intersect(r, p->rect);
      for (int32_t row = 0; row < in.height; ++row) {
        const uint32_t* from = p->front->pixels +
                               static_cast<size_t>(in.y - p->rect.y + row) * p->rect.width +
                               static_cast<size_t>(in.x - p->rect.x);
        std::copy(from, from + in.width,
                  b.pixels + static_cast<size_t>(in.y - r.y + row) * stride +
                      static_cast<size_t>(in.x - r.x));
      }
    }
    for (const Op& op : ops_) {
      const PixelRect in = Intersect(r, op.rect);
      for (int32_t row = 0; row < in.height; ++row) {
        uint32_t* to = b.pixels + static_cast<size_t>(in.y - r.y + row) * stride +
                       static_cast<size_t>(in.x - r.x);
        if (op.frame == nullptr) {
          std::fill(to, to + in.width, 0u);
          continue;
        }
        const uint32_t* from =
            &op.frame->pixels[static_cast<size_t>(op.srcY + in.y - op.rect.y + row) *
                                  static_cast<size_t>(op.frame->width) +
                              static_cast<size_t>(op.srcX + in.x - op.rect.x)];
        std::copy(from, from + in.width, to);
      }
    }
  }

  // Shown in one commit; the pieces no longer needed are hidden and their buffers let go.
  for (size_t i = 0; i < rects.size(); ++i) {
    if (targets[i] == nullptr)
      continue;
    Piece& p = *pieces_[i];
    const PixelRect& r = rects[i];
    std::vector<PixelRect> pieceDamage;
    if (p.shown && p.rect == r) {
      for (const PixelRect& d : damage) {
        const PixelRect in = Intersect(d, r);
        if (!IsEmpty(in))
          pieceDamage.push_back({in.x - r.x, in.y - r.y, in.width, in.height});
      }
    } else {
      pieceDamage.push_back({0, 0, r.width, r.height});
    }
    for (const PixelRect& d : pieceDamage)
      tickSentPixels_ += static_cast<int64_t>(d.width) * d.height;
    store_.Show(i, targets[i]->id, r.x, r.y, scale_, pieceDamage);
    targets[i]->busy = true;
    p.front = targets[i];
    p.rect = r;
    p.shown = true;
  }
  for (size_t i = rects.size(); i < pieces_.size(); ++i) {
    Piece& p = *pieces_[i];
    if (p.shown)
      store_.Hide(i);
    for (auto& b : p.buffers) store_.Drop(b->id);
    p.buffers.clear();
    p.front = nullptr;
    p.shown = false;
  }
  store_.Present();
  lit_ = std::move(lit);
  ops_.clear();
  ++tickCommits_;
  for (const PixelRect& r : damage) tickDamagedPixels_ += static_cast<int64_t>(r.width) * r.height;
  return true;
}

}  // namespace poromeki
