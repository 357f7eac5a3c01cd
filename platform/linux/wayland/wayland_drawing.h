// Drawing the clock on a Wayland surface: buffers the saver draws into with the same frame copies
// and black fills as every front-end, damaging exactly the rectangles a tick drew. A buffer the
// compositor still holds is never written: the next tick draws into a free one, brought up to
// date first by copying over what later ticks changed. A new size or scale starts afresh: every
// buffer before it is let go and the surface is shown black, whole, at the new size.
#pragma once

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

struct wl_shm;
struct wl_surface;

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

// Where a surface's buffers come from and where they are shown: shared memory on the compositor
// (ShmBufferStore), or a test's stand-in. A buffer is the compositor's from Commit until the
// store calls the release handler with its id.
class BufferStore {
 public:
  virtual ~BufferStore() = default;
  // A new buffer of width x height 0x00RRGGBB pixels (stride width * 4), zeroed; false when none
  // can be made.
  virtual bool Make(int32_t width, int32_t height, uint32_t** pixels, uintptr_t* id) = 0;
  // Lets a buffer go (the compositor may still show it; its pixels are not written again).
  virtual void Drop(uintptr_t id) = 0;
  // Shows the buffer on the surface at the buffer scale, with the damage, in one commit.
  virtual void Commit(uintptr_t id, int32_t scale, const std::vector<PixelRect>& damage) = 0;
  void SetReleaseHandler(std::function<void(uintptr_t id)> handler) {
    onRelease_ = std::move(handler);
  }

 protected:
  std::function<void(uintptr_t id)> onRelease_;
};

// wl_shm buffers in memory files, attached to one surface.
class ShmBufferStore : public BufferStore {
 public:
  ShmBufferStore(wl_shm* shm, wl_surface* surface) : shm_(shm), surface_(surface) {}
  bool Make(int32_t width, int32_t height, uint32_t** pixels, uintptr_t* id) override;
  void Drop(uintptr_t id) override;
  void Commit(uintptr_t id, int32_t scale, const std::vector<PixelRect>& damage) override;

 private:
  struct Shm;
  wl_shm* shm_;
  wl_surface* surface_;
  int32_t scale_ = 1;  // the buffer scale the surface was last given
};

class WaylandTickPlatform : public TickPlatform {
 public:
  explicit WaylandTickPlatform(BufferStore& store);
  ~WaylandTickPlatform() override;
  WaylandTickPlatform(const WaylandTickPlatform&) = delete;
  WaylandTickPlatform& operator=(const WaylandTickPlatform&) = delete;

  // Starts afresh at a size in buffer pixels and a buffer scale: the buffers before are let go
  // and the surface is shown black, whole, at that size (one commit). False when no buffer can
  // be made.
  bool Resize(int32_t width, int32_t height, int32_t scale);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t bufferScale() const { return scale_; }
  // A size is known and a buffer is free (or can be made) for the next tick.
  bool CanDraw() const;

  void CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) override;
  FrameSize DescribeFrame(FrameHandle frame) override;
  ClientRect BeginDrawing() override;
  bool SelectFrame(FrameHandle frame) override;
  LocalTime ReadLocalTime() override;
  int32_t NextRandom() override;
  void EndDrawing(bool selected) override;

  // What the ticks sent (not the black pictures of Resize): commits, and the pixels damaged.
  int64_t tickCommits() const { return tickCommits_; }
  int64_t tickDamagedPixels() const { return tickDamagedPixels_; }
  size_t bufferCount() const { return buffers_.size(); }

 private:
  struct Buffer;
  void OnRelease(uintptr_t id);
  Buffer* MakeBuffer();
  Buffer* FreeBuffer();
  void BringUpToDate(Buffer& buffer);
  void Present(Buffer& buffer, const std::vector<PixelRect>& damage);
  void DropBuffers();

  BufferStore& store_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t scale_ = 1;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  Buffer* front_ = nullptr;    // the last buffer committed: it holds the whole picture
  Buffer* drawing_ = nullptr;  // between BeginDrawing and EndDrawing
  std::vector<PixelRect> damage_;
  const DibImage* selected_ = nullptr;
  int64_t tickCommits_ = 0;
  int64_t tickDamagedPixels_ = 0;
};

}  // namespace poromeki
