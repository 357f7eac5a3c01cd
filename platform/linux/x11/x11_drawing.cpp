// Frames as pixmaps, colours for any visual, and the tick's drawing calls on an X window.
#include "x11_drawing.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "saver_rules.h"
#include "saver_run.h"
#include "sprite_source.h"

namespace poromeki {

// Turns sprites into server-side pixmaps and draws them on a window or on one area of it.
// X11FrameLoader asks X11Colours for the value of each image pixel and hands out the finished
// pixmap as an opaque FrameHandle, which X11TickPlatform casts back. Within a tick SelectFrame
// sets the pixmap that CopyFrame reads, and EndDrawing clears it and flushes the requests. The
// loader keeps a reference to the colours, so they must outlive it. The drawing area starts as 0 x
// 0, so SetClientSize or SetArea has to come before any drawing.
X11Colours::X11Colours(Display* display, Visual* visual, Colormap colormap)
    : display_(display), colormap_(colormap) {
  if (visual->c_class == TrueColor)
    trueColour_.emplace(visual->red_mask, visual->green_mask, visual->blue_mask);
}

X11Colours::~X11Colours() {
  // Pixel allocates each cached rgb once, so one free per entry balances the server's count, even
  // where two entries share a pixel. For a true-colour visual the map stays empty.
  for (const auto& [rgb, pixel] : allocated_) {
    unsigned long p = pixel;
    XFreeColors(display_, colormap_, &p, 1, 0);
  }
}

unsigned long X11Colours::Pixel(uint32_t rgb) {
  rgb &= 0xFFFFFF;
  if (trueColour_)
    return trueColour_->Pack(rgb);
  if (auto it = allocated_.find(rgb); it != allocated_.end())
    return it->second;
  XColor colour{};
  // X channels have 16 bits: multiplying by 0x101 repeats the byte, so 0xFF becomes 0xFFFF and
  // 0x80 becomes 0x8080.
  colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101);
  colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101);
  colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
  colour.flags = DoRed | DoGreen | DoBlue;
  // The fallback is not cached: a later call tries the allocation again, and the destructor frees
  // only pixels that were really allocated.
  if (XAllocColor(display_, colormap_, &colour) == 0) {
    // The colour map is full: the nearer of black and white.
    const unsigned luma = (((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10;
    // Pure green gives 255 * 6 / 10 = 153 and turns white; pure red gives 76 and turns black.
    const int screen = DefaultScreen(display_);
    return luma < 128 ? BlackPixel(display_, screen) : WhitePixel(display_, screen);
  }
  allocated_.emplace(rgb, colour.pixel);
  return colour.pixel;
}

X11FrameLoader::X11FrameLoader(Display* display, Window window, Visual* visual, int depth,
                               X11Colours& colours, std::optional<std::string> spritesDir,
                               int32_t scale)
    : display_(display),
      window_(window),
      visual_(visual),
      depth_(depth),
      colours_(colours),
      spritesDir_(std::move(spritesDir)),
      scale_(scale) {}

FrameHandle X11FrameLoader::LoadFrame(const char* name) {
  DibImage image;
  if (!LoadSpriteImage(name, spritesDir_, &image))
    return nullptr;
  // A large bitmap of a sprites directory is scaled less, or not at all.
  const int32_t scale = SpriteScale(image, scale_);
  if (scale > 1)
    image = ScaleDibImage(image, scale);
  // Checked after scaling, on the final size; the pixel count must match because the loop below
  // indexes by width and height alone.
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxWindowSide ||
      image.height > kMaxWindowSide ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height)
    return nullptr;
  // An image of the window's depth in the server's preferred layout, filled pixel by pixel.
  XImage* ximage =
      XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), 32, 0);
  if (ximage == nullptr)
    return nullptr;
  // XCreateImage worked out bytes_per_line, padding included, as it was passed 0. The buffer comes
  // from calloc because XDestroyImage releases it with free.
  ximage->data =
      static_cast<char*>(std::calloc(static_cast<size_t>(ximage->bytes_per_line), image.height));
  if (ximage->data == nullptr) {
    XDestroyImage(ximage);
    return nullptr;
  }
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      XPutPixel(ximage, x, y,
                colours_.Pixel(image.pixels[static_cast<size_t>(y) * image.width + x]));
  const Pixmap pixmap =
      XCreatePixmap(display_, window_, static_cast<unsigned>(image.width),
                    static_cast<unsigned>(image.height), static_cast<unsigned>(depth_));
  GC gc = XCreateGC(display_, pixmap, 0, nullptr);
  XPutImage(display_, pixmap, gc, ximage, 0, 0, 0, 0, static_cast<unsigned>(image.width),
            static_cast<unsigned>(image.height));
  XFreeGC(display_, gc);
  XDestroyImage(ximage);  // frees the pixel buffer too
  // The pixmap now belongs to the X11Frame, until FreeFrame releases both.
  return new X11Frame{pixmap, image.width, image.height};
}

void X11FrameLoader::ReportLoadFailure(const char* name) {
  std::fprintf(stderr, "poromeki: %s: the bitmap could not be loaded\n", name);
}

void X11FrameLoader::FreeFrame(FrameHandle frame) {
  const X11Frame* f = static_cast<const X11Frame*>(frame);
  XFreePixmap(display_, f->pixmap);
  delete f;
}

X11TickPlatform::X11TickPlatform(Display* display, Window window, unsigned long blackPixel)
    : display_(display), window_(window) {
  XGCValues values{};
  // Otherwise every XCopyArea from a pixmap would queue a NoExpose event.
  values.graphics_exposures = False;
  copyGc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  values.foreground = blackPixel;
  blackGc_ = XCreateGC(display_, window_, GCGraphicsExposures | GCForeground, &values);
}

X11TickPlatform::~X11TickPlatform() {
  XFreeGC(display_, copyGc_);
  XFreeGC(display_, blackGc_);
}

void X11TickPlatform::SetClientSize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
}

void X11TickPlatform::SetArea(int32_t x, int32_t y, int32_t width, int32_t height) {
  originX_ = x;
  originY_ = y;
  width_ = width;
  height_ = height;
}

void X11TickPlatform::CopyFrame(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (selected_ == nullptr)
    return;
  // Only the frame's own pixels can be copied.
  const int32_t cw = w < selected_->width ? w : selected_->width;
  const int32_t ch = h < selected_->height ? h : selected_->height;
  const ClippedBlock b = ClipBlock(x, y, cw, ch, width_, height_);
  if (b.empty)
    return;
  // Clipping is done in the area's coordinates and the origin is added only here: with the area at
  // 1920, a block at x 100 lands at window x 2020.
  XCopyArea(display_, selected_->pixmap, window_, copyGc_, b.srcX, b.srcY,
            static_cast<unsigned>(b.width), static_cast<unsigned>(b.height), originX_ + b.x,
            originY_ + b.y);
}

void X11TickPlatform::FillBlack(int32_t x, int32_t y, int32_t w, int32_t h) {
  const ClippedBlock b = ClipBlock(x, y, w, h, width_, height_);
  if (b.empty)
    return;
  XFillRectangle(display_, window_, blackGc_, originX_ + b.x, originY_ + b.y,
                 static_cast<unsigned>(b.width), static_cast<unsigned>(b.height));
}

FrameSize X11TickPlatform::DescribeFrame(FrameHandle frame) {
  const X11Frame* f = static_cast<const X11Frame*>(frame);
  return {f->width, f->height};
}

ClientRect X11TickPlatform::BeginDrawing() {
  // Starts at 0, 0 even for an offset area, since CopyFrame and FillBlack add the origin
  // themselves.
  return {0, 0, width_, height_};
}

bool X11TickPlatform::SelectFrame(FrameHandle frame) {
  selected_ = static_cast<const X11Frame*>(frame);
  return selected_ != nullptr;
}

LocalTime X11TickPlatform::ReadLocalTime() {
  return ReadWallClockLocalTime();
}

int32_t X11TickPlatform::NextRandom() {
  return std::rand();
}

void X11TickPlatform::EndDrawing(bool /*selected*/) {
  // Drops the pointer so that no frame freed between ticks stays selected.
  selected_ = nullptr;
  // Xlib buffers requests; without the flush the tick's drawing could wait on the client side.
  XFlush(display_);
}

}  // namespace poromeki
