// The compositor's side of the drawing: wl_shm buffers in memory files, a surface of them at its
// full size, and a surface of pieces (subsurfaces over a small black buffer the compositor
// stretches).
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "wayland_drawing.h"

struct wl_buffer;
struct wl_compositor;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;
struct wp_viewport;
struct wp_viewporter;

namespace poromeki {

// wl_shm buffers in memory files, each with its own pool (so it can be reshaped).
// `onRelease` is the owning source's release handler.
class ShmBuffers {
 public:
  ShmBuffers(wl_shm* shm, std::function<void(uintptr_t)>& onRelease)
      : shm_(shm), onRelease_(onRelease) {}
  bool Make(int32_t width, int32_t height, uint32_t** pixels, uintptr_t* id);
  bool Reshape(uintptr_t id, int32_t width, int32_t height, uint32_t** pixels);
  void Drop(uintptr_t id);
  static wl_buffer* Buffer(uintptr_t id);

 private:
  struct Shm;
  static wl_buffer* PoolBuffer(Shm* shm, int32_t width, int32_t height);
  wl_shm* shm_;
  std::function<void(uintptr_t)>& onRelease_;
};

// wl_shm buffers attached to one surface.
class ShmBufferStore : public BufferStore {
 public:
  ShmBufferStore(wl_shm* shm, wl_surface* surface) : buffers_(shm, onRelease_), surface_(surface) {}
  bool Make(int32_t width, int32_t height, uint32_t** pixels, uintptr_t* id) override {
    return buffers_.Make(width, height, pixels, id);
  }
  void Drop(uintptr_t id) override { buffers_.Drop(id); }
  void Commit(uintptr_t id, int32_t scale, const std::vector<PixelRect>& damage) override;

 private:
  ShmBuffers buffers_;
  wl_surface* surface_;
  int32_t scale_ = 1;  // the buffer scale the surface was last given
};

// The globals a surface of pieces needs: the compositor scales a small black wl_shm buffer over
// the surface (wp_viewporter) and the pieces are subsurfaces.
struct PieceGlobals {
  wl_shm* shm = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wp_viewporter* viewporter = nullptr;
};

// Pieces as subsurfaces (synchronised, taking no input) of one surface, in wl_shm buffers.
class ShmPieceStore : public PieceStore {
 public:
  ShmPieceStore(const PieceGlobals& globals, wl_surface* surface);
  ~ShmPieceStore() override;
  ShmPieceStore(const ShmPieceStore&) = delete;
  ShmPieceStore& operator=(const ShmPieceStore&) = delete;
  bool Make(int32_t width, int32_t height, uint32_t** pixels, uintptr_t* id) override {
    return buffers_.Make(width, height, pixels, id);
  }
  bool Reshape(uintptr_t id, int32_t width, int32_t height, uint32_t** pixels) override {
    return buffers_.Reshape(id, width, height, pixels);
  }
  void Drop(uintptr_t id) override { buffers_.Drop(id); }
  bool ShowBlack(int32_t width, int32_t height, int32_t scale) override;
  void Show(size_t piece, uintptr_t id, int32_t x, int32_t y, int32_t scale,
            const std::vector<PixelRect>& damage) override;
  void Hide(size_t piece) override;
  void Present(const std::vector<PixelRect>& uncovered) override;

 private:
  struct Piece {
    wl_surface* surface = nullptr;
    wl_subsurface* subsurface = nullptr;
    int32_t scale = 1;
    int32_t x = INT32_MIN, y = INT32_MIN;  // logical, as last placed
    bool shown = false;
  };
  PieceGlobals globals_;
  ShmBuffers buffers_;
  wl_surface* surface_;
  wp_viewport* viewport_ = nullptr;
  // The logical pixels each pixel of the black buffer covers (about 32 KB at 1920 x 1080).
  static constexpr int32_t kBlackCell = 16;
  uintptr_t black_ = 0;  // the black buffer (ShmBuffers' id)
  int32_t blackWidth_ = 0, blackHeight_ = 0;
  int32_t scale_ = 1;  // the buffer scale of the last ShowBlack
  std::vector<Piece> pieces_;
};

}  // namespace poromeki
