// The clock in buffers of the surface's own full size: each tick draws into a free buffer, brought
// up to date first by copying over what later ticks changed, and commits it with the damage of
// what the tick drew.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wayland_drawing.h"

namespace poromeki {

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

}  // namespace poromeki
