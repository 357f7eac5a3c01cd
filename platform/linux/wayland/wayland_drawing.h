// Drawing the clock on a Wayland surface, with the same frame copies and black fills as every
// front-end, damaging exactly the rectangles a tick drew. A buffer the compositor still holds is
// never written: the next tick draws into a free one. A new size or scale starts afresh: every
// buffer before it is let go and the surface is shown black, whole, at the new size.
//
// Two ways of showing it. Where the compositor scales buffers (wp_viewporter), the screen's black
// is one pixel stretched over the surface and what is lit lies in pieces, subsurfaces the size of
// the lit columns of the clock (a glyph each), moved where the clock stands
// (WaylandPiecesPlatform). Elsewhere the surface has buffers of its own full size
// (WaylandTickPlatform), each brought up to date by copying over what later ticks changed.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "dib_image.h"
#include "pixel_blit.h"
#include "saver/saver_window.h"

struct wl_buffer;
struct wl_compositor;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;
struct wp_single_pixel_buffer_manager_v1;
struct wp_viewport;
struct wp_viewporter;

namespace poromeki {
// The frames as pixels, scaled by nearest neighbour to the output's integer scale.
class WaylandFrameLoader : public FrameLoader {
 public:
  explicit WaylandFrameLoader(std::optional<std::string> spritesDir)
      : spritesDir_(std::move(spritesDir)) {}
  void SetScale(int32_t scale) { scale_ = scale; }
  int32_t scale() const { return scale_; }

  FrameHandle LoadFrame(const char* name) override;
  void ReportLoadFailure(const char* name) override;
  void FreeFrame(FrameHandle frame) override;

 private:
  std::optional<std::string> spritesDir_;
  int32_t scale_ = 1;
};

// Where a surface's buffers come from: shared memory on the compositor, or a test's stand-in. A
// buffer is the compositor's from its commit until the source calls the release handler with its
// id.
class BufferSource {
 public:
  virtual ~BufferSource() = default;
  // A new buffer of width x height 0x00RRGGBB pixels (stride width * 4), zeroed; false when none
  // can be made.
  virtual bool Make(int32_t width, int32_t height, uint32_t** pixels, uintptr_t* id) = 0;
  // The same memory as a buffer of another shape, no more bytes than it was made with (its
  // pixels are then undefined); false when that cannot be done.
  virtual bool Reshape(uintptr_t /*id*/, int32_t /*width*/, int32_t /*height*/,
                       uint32_t** /*pixels*/) {
    return false;
  }
  // Lets a buffer go (the compositor may still show it; its pixels are not written again).
  virtual void Drop(uintptr_t id) = 0;
  void SetReleaseHandler(std::function<void(uintptr_t id)> handler) {
    onRelease_ = std::move(handler);
  }

 protected:
  std::function<void(uintptr_t id)> onRelease_;
};

// A surface of buffers of its own full size.
class BufferStore : public BufferSource {
 public:
  // Shows the buffer on the surface at the buffer scale, with the damage, in one commit.
  virtual void Commit(uintptr_t id, int32_t scale, const std::vector<PixelRect>& damage) = 0;
};

// A black surface with pieces over it, each a rectangle of the surface's buffer pixels showing a
// buffer of that size (positions and sizes multiples of the buffer scale).
class PieceStore : public BufferSource {
 public:
  // The whole surface black at width x height buffer pixels and the scale, every piece hidden, in
  // one commit. False when the black cannot be shown.
  virtual bool ShowBlack(int32_t width, int32_t height, int32_t scale) = 0;
  // Piece `piece` (0, 1, ...) shows the buffer with its top left at (x, y) of the surface, damaged
  // in the buffer's pixels; a piece not yet shown is made.
  virtual void Show(size_t piece, uintptr_t id, int32_t x, int32_t y, int32_t scale,
                    const std::vector<PixelRect>& damage) = 0;
  virtual void Hide(size_t piece) = 0;
  // What Show and Hide changed since the last Present, applied in one commit of the surface,
  // which is damaged over `uncovered` (rectangles of its buffer pixels): where pieces stood
  // before they moved, took another size or were hidden, and where they now stand. A compositor
  // need not repaint where a subsurface was, and some do not.
  virtual void Present(const std::vector<PixelRect>& uncovered) = 0;
};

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

// The globals a surface of pieces needs: the compositor scales a black pixel over the surface
// (wp_viewporter; the pixel from wp_single_pixel_buffer_v1 where offered, else the middle of a
// 3x3 wl_shm buffer) and
// the pieces are subsurfaces.
struct PieceGlobals {
  wl_shm* shm = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wp_viewporter* viewporter = nullptr;
  wp_single_pixel_buffer_manager_v1* singlePixel = nullptr;  // may be null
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
  wl_buffer* black_ = nullptr;
  uintptr_t blackShm_ = 0;  // the black pixel's buffer where it is ours (wl_shm)
  int32_t scale_ = 1;       // the buffer scale of the last ShowBlack
  std::vector<Piece> pieces_;
};

// What a screen asks of its drawing, whichever way it shows the clock.
class WaylandDrawing : public TickPlatform {
 public:
  // Starts afresh at a size in buffer pixels and a buffer scale: the buffers before are let go
  // and the surface is shown black, whole, at that size (one commit). False when that cannot be
  // shown.
  virtual bool Resize(int32_t width, int32_t height, int32_t scale) = 0;
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t bufferScale() const { return scale_; }
  // A size is known and a buffer is free (or can be made) for the next tick.
  virtual bool CanDraw() const = 0;

  FrameSize DescribeFrame(FrameHandle frame) override;
  bool SelectFrame(FrameHandle frame) override;
  LocalTime ReadLocalTime() override;
  int32_t NextRandom() override;

  // What the ticks sent (not the black pictures of Resize): commits, and the pixels damaged
  // (the cells the ticks drew).
  int64_t tickCommits() const { return tickCommits_; }
  int64_t tickDamagedPixels() const { return tickDamagedPixels_; }
  // The pixels of the buffers the ticks committed that were damaged (the pieces moved whole).
  int64_t tickSentPixels() const { return tickSentPixels_; }
  // The buffers kept now, and their bytes.
  virtual size_t bufferCount() const = 0;
  virtual size_t bufferBytes() const = 0;

 protected:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t scale_ = 1;
  const DibImage* selected_ = nullptr;
  int64_t tickCommits_ = 0;
  int64_t tickDamagedPixels_ = 0;
  int64_t tickSentPixels_ = 0;
};

// The clock in buffers of the surface's full size.
class WaylandTickPlatform : public WaylandDrawing {
 public:
  explicit WaylandTickPlatform(BufferStore& store);
  ~WaylandTickPlatform() override;
  WaylandTickPlatform(const WaylandTickPlatform&) = delete;
  WaylandTickPlatform& operator=(const WaylandTickPlatform&) = delete;

  bool Resize(int32_t width, int32_t height, int32_t scale) override;
  bool CanDraw() const override;

  void CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) override;
  ClientRect BeginDrawing() override;
  void EndDrawing(bool selected) override;

  size_t bufferCount() const override { return buffers_.size(); }
  size_t bufferBytes() const override;

 private:
  struct Buffer;
  void OnRelease(uintptr_t id);
  Buffer* MakeBuffer();
  Buffer* FreeBuffer();
  void BringUpToDate(Buffer& buffer);
  void Present(Buffer& buffer, const std::vector<PixelRect>& damage);
  void DropBuffers();

  BufferStore& store_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  Buffer* front_ = nullptr;    // the last buffer committed: it holds the whole picture
  Buffer* drawing_ = nullptr;  // between BeginDrawing and EndDrawing
  std::vector<PixelRect> damage_;
};

// The rectangles of the pieces that show `lit` (rectangles of a surface of width x height buffer
// pixels that may hold lit pixels; everything else is black): one per run of lit columns (a
// glyph of the clock), as high as what is lit in it, widened to multiples of `scale` and joined
// where that makes them meet, at most `maxPieces` (the closest joined first). Left to right.
std::vector<PixelRect> PieceRects(const std::vector<PixelRect>& lit, int32_t scale, int32_t width,
                                  int32_t height, size_t maxPieces);

// The clock in pieces over a black surface: only what is lit has buffers. Each tick's copies and
// fills are kept as drawn (in the surface's pixels); at the tick's end the lit area is worked out
// from them, its pieces are drawn afresh in free buffers from the pieces before and the tick's
// drawing, and all are shown in one commit. A piece that stays where it was is damaged only where
// the tick drew; where a piece moves, takes another size or goes, the surface under it is damaged
// over its old and new rectangles.
class WaylandPiecesPlatform : public WaylandDrawing {
 public:
  static constexpr size_t kMaxPieces = 16;
  static constexpr size_t kMaxBuffers = 3;  // per piece: shown, drawn, and one still held

  explicit WaylandPiecesPlatform(PieceStore& store);
  ~WaylandPiecesPlatform() override;
  WaylandPiecesPlatform(const WaylandPiecesPlatform&) = delete;
  WaylandPiecesPlatform& operator=(const WaylandPiecesPlatform&) = delete;

  bool Resize(int32_t width, int32_t height, int32_t scale) override;
  bool CanDraw() const override;

  void CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) override;
  ClientRect BeginDrawing() override;
  void EndDrawing(bool selected) override;

  size_t bufferCount() const override;
  size_t bufferBytes() const override;
  // The rectangles the pieces show now (left to right), and what may be lit.
  std::vector<PixelRect> pieceRects() const;
  const std::vector<PixelRect>& lit() const { return lit_; }

 private:
  struct Buffer;
  struct Piece;
  // A copy (frame set) or a fill, clipped to the surface.
  struct Op {
    PixelRect rect;
    const DibImage* frame = nullptr;
    int32_t srcX = 0, srcY = 0;
  };
  void OnRelease(uintptr_t id);
  void DropAll();
  Buffer* BufferFor(Piece& piece, int32_t width, int32_t height);
  // The tick's end, in its steps: what the tick drew and what is lit now; a free buffer for each
  // piece that changes; such a piece drawn afresh; shown (where it moved, its old and new places
  // go into `uncovered`); a piece no longer needed hidden, its buffers let go.
  bool Present();
  void GatherTick(std::vector<PixelRect>* damage, std::vector<PixelRect>* lit) const;
  bool TakeBuffers(const std::vector<PixelRect>& rects, const std::vector<PixelRect>& damage,
                   std::vector<Buffer*>* targets);
  void DrawPiece(Buffer& buffer, const PixelRect& rect) const;
  void ShowPiece(size_t piece, Buffer& buffer, const PixelRect& rect,
                 const std::vector<PixelRect>& damage, std::vector<PixelRect>* uncovered);
  void HidePiece(size_t piece, std::vector<PixelRect>* uncovered);

  PieceStore& store_;
  bool sized_ = false;
  bool drawing_ = false;
  std::vector<Op> ops_;         // what this tick drew
  std::vector<PixelRect> lit_;  // where the picture shown may be lit
  std::vector<std::unique_ptr<Piece>> pieces_;
};

}  // namespace poromeki
