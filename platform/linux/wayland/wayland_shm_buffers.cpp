// The compositor's side of the drawing: wl_shm buffers in memory files (each with its own pool,
// so it can be reshaped), committed with the damage of exactly what was drawn and the buffer
// scale; the pieces as subsurfaces over a small black buffer the compositor stretches.
#include "wayland_shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>

#include "viewporter-client.h"

namespace poromeki {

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
  if (black_ != 0)
    buffers_.Drop(black_);
}

bool ShmPieceStore::ShowBlack(int32_t width, int32_t height, int32_t scale) {
  const int32_t s = std::max(scale, 1);
  const int32_t logicalWidth = std::max(width / s, 1), logicalHeight = std::max(height / s, 1);
  // A pixel for each kBlackCell logical pixels, whole: a compositor maps the damage of a piece's
  // old place onto the few buffer pixels under it and repaints little more than that place (over
  // a single stretched pixel it would repaint the whole surface).
  const int32_t blackWidth = (logicalWidth + kBlackCell - 1) / kBlackCell;
  const int32_t blackHeight = (logicalHeight + kBlackCell - 1) / kBlackCell;
  if (black_ == 0 || blackWidth != blackWidth_ || blackHeight != blackHeight_) {
    // Never drawn on after it is made, so a buffer the compositor holds is never written.
    uint32_t* pixels = nullptr;
    uintptr_t black = 0;
    if (!buffers_.Make(blackWidth, blackHeight, &pixels, &black))
      return false;
    std::fill(pixels, pixels + static_cast<size_t>(blackWidth) * blackHeight, 0u);
    if (black_ != 0)
      buffers_.Drop(black_);
    black_ = black;
    blackWidth_ = blackWidth;
    blackHeight_ = blackHeight;
  }
  for (size_t i = 0; i < pieces_.size(); ++i) Hide(i);
  scale_ = s;
  wp_viewport_set_destination(viewport_, logicalWidth, logicalHeight);
  wl_surface_attach(surface_, ShmBuffers::Buffer(black_), 0, 0);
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

void ShmPieceStore::Present(const std::vector<PixelRect>& uncovered) {
  // In the surface's own (logical) pixels: its buffer is stretched over it.
  const int32_t s = std::max(scale_, 1);
  for (const PixelRect& r : uncovered) {
    const int32_t left = r.x / s, top = r.y / s;
    wl_surface_damage(surface_, left, top, (r.x + r.width + s - 1) / s - left,
                      (r.y + r.height + s - 1) / s - top);
  }
  wl_surface_commit(surface_);
}

}  // namespace poromeki
