// Frames for the in-memory screen, decoded from the embedded sprite bitmaps.
#include "sprite_frames.h"

#include <cstdio>

#include "sprite_data.h"

namespace poromeki {

FrameHandle EmbeddedFrameLoader::LoadFrame(const char* name) {
  RasterImage image = DecodeDib(SpriteBitmap(name));
  if (image.empty())
    return nullptr;
  return &images_.emplace_back(ScaleDibImage(image, scale_));
}

void EmbeddedFrameLoader::ReportLoadFailure(const char* name) {
  std::fprintf(stderr, "poromeki: cannot load the sprite bitmap %s\n", name);
}

void EmbeddedFrameLoader::FreeFrame(FrameHandle frame) {
  for (RasterImage& image : images_) {
    if (&image == frame)
      image = RasterImage{};
  }
}

}  // namespace poromeki
