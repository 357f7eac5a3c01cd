// Drawing the clock on a Wayland surface, with the same frame copies and black fills as every
// front-end, damaging exactly the rectangles a tick drew. A buffer the compositor still holds is
// never written: the next tick draws into a free one. A new size or scale starts afresh: every
// buffer before it is let go and the surface is shown black, whole, at the new size.
//
// Two ways of showing it. Where the compositor scales buffers (wp_viewporter), the screen's black
// is one pixel stretched over the surface and what is lit lies in pieces, subsurfaces the size of
// the lit columns of the clock (a glyph each), moved where the clock stands
// (WaylandPiecesPlatform, wayland_pieces.h). Elsewhere the surface has buffers of its own full
// size (WaylandTickPlatform, wayland_full_size.h), each brought up to date by copying over what
// later ticks changed. Both draw through a source of buffers: this header's interfaces, made of
// shared memory on the compositor (wayland_shm_buffers.h) or a test's stand-in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "dib_image.h"
#include "pixel_blit.h"
#include "saver/saver_window.h"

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

}  // namespace poromeki
