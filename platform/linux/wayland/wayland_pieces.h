// The clock in pieces over a black surface: subsurfaces the size of the clock's lit glyphs, moved
// where the clock stands.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wayland_drawing.h"

namespace poromeki {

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
