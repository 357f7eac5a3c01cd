// Drawing the clock on a Wayland surface, whichever way it is shown: the frames as pixels at the
// output's scale, and what both ways share of the tick's platform.
#include "wayland_drawing.h"

#include <cstdio>
#include <cstdlib>

#include "saver_run.h"
#include "sprite_source.h"

namespace poromeki {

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

// The cast must name the type LoadFrame allocated, since the handle carries no type. A null handle
// is harmless: deleting null does nothing.
void WaylandFrameLoader::FreeFrame(FrameHandle frame) {
  delete static_cast<const DibImage*>(frame);
}

FrameSize WaylandDrawing::DescribeFrame(FrameHandle frame) {
  const auto* image = static_cast<const DibImage*>(frame);
  return {image->width, image->height};
}

// The handle is kept, not copied, so the frame must stay alive until the drawing that uses it has
// ended. False means null or an image without pixels.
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

}  // namespace poromeki
