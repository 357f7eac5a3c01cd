// The clock in pieces over a black surface: the lit area worked out from the tick's drawing,
// its pieces drawn afresh where they change, all shown in one commit.
#include "wayland_pieces.h"

#include <algorithm>

namespace poromeki {

namespace {

// Right and bottom edges are exclusive, so rectangles that only touch give the empty one.
// {0,0,10,10} with {8,0,5,5} gives {8,0,2,5}.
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
    // The parts above and below take the full width, those left and right only the rows of the
    // cut, so the parts never overlap. {0,0,10,10} less {4,4,2,2} leaves {0,0,10,4}, {0,6,10,4},
    // {0,4,4,2} and {6,4,4,2}: 96 of 100 pixels.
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

// A rectangle by its edges, right and bottom exclusive, which makes joining and widening simple
// minimums and maximums.
struct Span {
  int32_t left, top, right, bottom;
};

// Grows `into` to the box around both, including whatever lies between them.
void Join(Span& into, const Span& other) {
  into.left = std::min(into.left, other.left);
  into.top = std::min(into.top, other.top);
  into.right = std::max(into.right, other.right);
  into.bottom = std::max(into.bottom, other.bottom);
}

}  // namespace

// Works in three passes: runs of columns, widening to the scale, then joining down to the limit.
// Clipping comes first, so no edge is negative when the remainders are taken below.
std::vector<PixelRect> PieceRects(const std::vector<PixelRect>& lit, int32_t scale, int32_t width,
                                  int32_t height, size_t maxPieces) {
  std::vector<PixelRect> rects;
  for (const PixelRect& r : lit) {
    const PixelRect in = Intersect(r, {0, 0, width, height});
    if (!IsEmpty(in))
      rects.push_back(in);
  }
  // With the left edges in order, a rectangle can only meet the last run, so one pass over them is
  // enough.
  std::sort(rects.begin(), rects.end(),
            [](const PixelRect& a, const PixelRect& b) { return a.x < b.x; });
  // Runs of lit columns.
  std::vector<Span> spans;
  for (const PixelRect& r : rects) {
    const Span span{r.x, r.y, r.x + r.width, r.y + r.height};
    // Touching counts as meeting here: columns 0 to 5 and 5 to 9 become one run, 0 to 9.
    if (!spans.empty() && span.left <= spans.back().right)
      Join(spans.back(), span);
    else
      spans.push_back(span);
  }
  // Whole logical pixels: widened to multiples of the scale, joined where they then meet.
  const int32_t s = std::max(scale, 1);
  std::vector<Span> pieces;
  for (Span span : spans) {
    // At scale 2 a span from 3 to 7 becomes 2 to 8. The outer remainder keeps an edge that is
    // already a multiple where it is; the minimum keeps the span inside the surface when its size
    // is no multiple of the scale.
    span.left -= span.left % s;
    span.top -= span.top % s;
    span.right = std::min(span.right + (s - span.right % s) % s, width);
    span.bottom = std::min(span.bottom + (s - span.bottom % s) % s, height);
    // Only a real overlap joins here. At scale 4, 0 to 5 and 6 to 9 widen to 0 to 8 and 4 to 12
    // and become one; spans that merely touch after widening stay apart.
    if (!pieces.empty() && span.left < pieces.back().right)
      Join(pieces.back(), span);
    else
      pieces.push_back(span);
  }
  // Each turn joins the neighbours with the smallest gap, the leftmost on a tie: with gaps of 6, 2
  // and 4 the second goes. The lower limit of 1 ensures that there is a neighbour to join, even
  // for a `maxPieces` of 0.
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

// One buffer of the store, known there by `id`. `capacity` keeps the size it was made with, while
// width and height follow each reshape.
struct WaylandPiecesPlatform::Buffer {
  uintptr_t id = 0;
  uint32_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  size_t capacity = 0;  // bytes
  bool busy = false;    // committed and not yet released by the compositor
};

// A piece's place in `pieces_` is also its number in the store's Show and Hide. `front` points
// into `buffers`, and its pixels are read again when the next tick is drawn.
struct WaylandPiecesPlatform::Piece {
  PixelRect rect{0, 0, 0, 0};  // where it shows `front`, while shown
  bool shown = false;
  std::vector<std::unique_ptr<Buffer>> buffers;
  Buffer* front = nullptr;
};

WaylandPiecesPlatform::WaylandPiecesPlatform(PieceStore& store) : store_(store) {
  // The handler holds `this`, so the destructor must take it back before the object goes.
  store_.SetReleaseHandler([this](uintptr_t id) { OnRelease(id); });
}

WaylandPiecesPlatform::~WaylandPiecesPlatform() {
  DropAll();
  store_.SetReleaseHandler(nullptr);
}

// An id no longer held, as of a buffer dropped meanwhile, matches nothing. A released front stays
// the front: only `busy` changes.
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

// Always starts from nothing, even at the same size, which EndDrawing relies on after a failure.
// When the black surface cannot be shown the size becomes 0 x 0 and CanDraw stays false until a
// later call succeeds.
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
    // A piece below the limit can still get a new buffer. At the limit it needs one that is
    // neither busy nor the front: a front and two busy buffers mean waiting for a release.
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

// Counts capacities, since a reshaped buffer may be larger than the picture it holds.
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
  // Without a size, the copies and fills that follow are ignored and the area returned is empty.
  drawing_ = sized_;
  return {0, 0, width_, height_};
}

void WaylandPiecesPlatform::CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!drawing_ || selected_ == nullptr || selected_->empty())
    return;
  // Cut to the frame's size first, then to the surface; srcX and srcY tell where in the frame the
  // remaining part begins.
  const ClippedBlock b = ClipBlock(x, y, std::min(w, selected_->width),
                                   std::min(h, selected_->height), width_, height_);
  // Only the pointer to the frame is kept, so its pixels must stay alive and unchanged until
  // EndDrawing.
  if (!b.empty)
    ops_.push_back({{b.x, b.y, b.width, b.height}, selected_, b.srcX, b.srcY});
}

void WaylandPiecesPlatform::FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!drawing_)
    return;
  const ClippedBlock b = ClipBlock(x, y, w, h, width_, height_);
  // A null frame marks the entry as a fill.
  if (!b.empty)
    ops_.push_back({{b.x, b.y, b.width, b.height}, nullptr, 0, 0});
}

void WaylandPiecesPlatform::EndDrawing(bool /*selected*/) {
  selected_ = nullptr;
  // A tick that drew nothing commits nothing. Either way out of a tick that drew, by Present or by
  // Resize, empties `ops_`.
  if (drawing_ && !ops_.empty() && !Present()) {
    // No buffer could be made: the picture starts again from black (the next tick draws the
    // clock whole).
    Resize(width_, height_, scale_);
  }
  drawing_ = false;
}

WaylandPiecesPlatform::Buffer* WaylandPiecesPlatform::BufferFor(Piece& piece, int32_t width,
                                                                int32_t height) {
  // Four bytes per pixel.
  const size_t need = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  for (size_t i = 0; i < piece.buffers.size(); ++i) {
    Buffer* b = piece.buffers[i].get();
    // A busy buffer may still be read by the compositor, and DrawPiece still reads the front, even
    // once released.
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
    // One unfit buffer goes per call, which is enough to make room for the new one under the
    // limit. For a piece of 20 x 50, needing 4000 bytes, capacities from 4000 to 5000 are kept.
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

void WaylandPiecesPlatform::GatherTick(std::vector<PixelRect>* damage,
                                       std::vector<PixelRect>* lit) const {
  *lit = lit_;
  // The order of drawing matters: a fill takes away what was lit before it, and a later copy
  // lights its area again. A copy counts as lit over its whole rectangle, whatever its pixels.
  // `lit_` itself is left alone until the tick has been shown.
  for (const Op& op : ops_) {
    damage->push_back(op.rect);
    if (op.frame != nullptr)
      lit->push_back(op.rect);
    else
      Subtract(*lit, op.rect);
  }
  *damage = MergeDamage(std::move(*damage));
  *lit = MergeDamage(std::move(*lit));
}

bool WaylandPiecesPlatform::TakeBuffers(const std::vector<PixelRect>& rects,
                                        const std::vector<PixelRect>& damage,
                                        std::vector<Buffer*>* targets) {
  // A null target means that the piece keeps what it shows.
  targets->assign(rects.size(), nullptr);
  for (size_t i = 0; i < rects.size(); ++i) {
    const Piece& p = *pieces_[i];
    const bool drawnOn = std::any_of(damage.begin(), damage.end(), [&](const PixelRect& d) {
      return !IsEmpty(Intersect(d, rects[i]));
    });
    // Pieces are matched by their place from left to right, so a new glyph on the left shifts the
    // ones after it, and those are drawn again too.
    if (p.shown && p.rect == rects[i] && !drawnOn)
      continue;  // stays as it is
    (*targets)[i] = BufferFor(*pieces_[i], rects[i].width, rects[i].height);
    if ((*targets)[i] == nullptr)
      return false;
  }
  return true;
}

void WaylandPiecesPlatform::DrawPiece(Buffer& b, const PixelRect& r) const {
  const size_t stride = static_cast<size_t>(r.width);
  // A buffer reused from before may still hold an old picture, so all of it is cleared.
  std::fill(b.pixels, b.pixels + stride * static_cast<size_t>(r.height), 0u);
  // All shown pieces are looked through, not just the one of the same number, as this part of the
  // picture may have been in another. The front's rows are as long as its rectangle is wide,
  // because ShowPiece sets both together. An empty intersection has no rows.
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
  // Replayed in the order drawn, so that later operations cover earlier ones.
  for (const Op& op : ops_) {
    const PixelRect in = Intersect(r, op.rect);
    for (int32_t row = 0; row < in.height; ++row) {
      uint32_t* to = b.pixels + static_cast<size_t>(in.y - r.y + row) * stride +
                     static_cast<size_t>(in.x - r.x);
      if (op.frame == nullptr) {
        std::fill(to, to + in.width, 0u);
        continue;
      }
      // The frame's offset moves along with the clipping: with op.rect.x at 100, srcX at 3 and
      // in.x at 110, the row is read from column 13.
      const uint32_t* from =
          &op.frame->pixels[static_cast<size_t>(op.srcY + in.y - op.rect.y + row) *
                                static_cast<size_t>(op.frame->width) +
                            static_cast<size_t>(op.srcX + in.x - op.rect.x)];
      std::copy(from, from + in.width, to);
    }
  }
}

void WaylandPiecesPlatform::ShowPiece(size_t i, Buffer& b, const PixelRect& r,
                                      const std::vector<PixelRect>& damage,
                                      std::vector<PixelRect>* uncovered) {
  Piece& p = *pieces_[i];
  std::vector<PixelRect> pieceDamage;
  // In the same place, only what the tick drew differs from what is shown. The damage is in the
  // buffer's own pixels: a change at x 105 in a piece at 100 is at 5.
  if (p.shown && p.rect == r) {
    for (const PixelRect& d : damage) {
      const PixelRect in = Intersect(d, r);
      if (!IsEmpty(in))
        pieceDamage.push_back({in.x - r.x, in.y - r.y, in.width, in.height});
    }
  } else {
    // The old rectangle must be noted before `p.rect` is overwritten below.
    if (p.shown)
      uncovered->push_back(p.rect);
    uncovered->push_back(r);
    pieceDamage.push_back({0, 0, r.width, r.height});
  }
  for (const PixelRect& d : pieceDamage)
    tickSentPixels_ += static_cast<int64_t>(d.width) * d.height;
  store_.Show(i, b.id, r.x, r.y, scale_, pieceDamage);
  // The former front keeps its own `busy` until the compositor releases it, and may be drawn on
  // only after that.
  b.busy = true;
  p.front = &b;
  p.rect = r;
  p.shown = true;
}

void WaylandPiecesPlatform::HidePiece(size_t i, std::vector<PixelRect>* uncovered) {
  Piece& p = *pieces_[i];
  if (p.shown) {
    store_.Hide(i);
    uncovered->push_back(p.rect);
  }
  // The emptied piece stays in `pieces_`, so the numbers of the others still agree with the
  // store's. Hiding it again does nothing.
  for (auto& b : p.buffers) store_.Drop(b->id);
  p.buffers.clear();
  p.front = nullptr;
  p.shown = false;
}

bool WaylandPiecesPlatform::Present() {
  std::vector<PixelRect> damage, lit;
  GatherTick(&damage, &lit);
  const std::vector<PixelRect> rects = PieceRects(lit, scale_, width_, height_, kMaxPieces);
  while (pieces_.size() < rects.size()) pieces_.push_back(std::make_unique<Piece>());
  // A buffer for every piece that changes (one it does not show now), each drawn afresh: black,
  // what the pieces shown hold there, then the drawing since.
  std::vector<Buffer*> targets;
  // All buffers are taken before a pixel is drawn or a piece shown, so a failure never leaves half
  // a tick on the screen.
  if (!TakeBuffers(rects, damage, &targets))
    return false;
  // Every piece is drawn before the first is shown or hidden: DrawPiece reads the old fronts and
  // rectangles, which ShowPiece replaces and HidePiece drops.
  for (size_t i = 0; i < rects.size(); ++i) {
    if (targets[i] != nullptr)
      DrawPiece(*targets[i], rects[i]);
  }
  // Shown in one commit; the pieces no longer needed are hidden and their buffers let go.
  std::vector<PixelRect> uncovered;
  for (size_t i = 0; i < rects.size(); ++i) {
    if (targets[i] != nullptr)
      ShowPiece(i, *targets[i], rects[i], damage, &uncovered);
  }
  for (size_t i = rects.size(); i < pieces_.size(); ++i) HidePiece(i, &uncovered);
  store_.Present(uncovered);
  // Only now does the tick count as shown; the next one starts from this lit area with no
  // operations.
  lit_ = std::move(lit);
  ops_.clear();
  ++tickCommits_;
  for (const PixelRect& r : damage) tickDamagedPixels_ += static_cast<int64_t>(r.width) * r.height;
  return true;
}

}  // namespace poromeki
