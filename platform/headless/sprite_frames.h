// Frames for the in-memory screen: the embedded sprite bitmaps, decoded and scaled.
#pragma once

#include <cstdint>
#include <deque>

#include "raster.h"
#include "saver/saver_window.h"

namespace poromeki {

// Loads each entry from the sprite bitmaps built into the program, scaled `scale` times by
// nearest neighbour; an entry whose bitmap is missing or unreadable is reported with one line on
// standard error.
class EmbeddedFrameLoader : public FrameLoader {
 public:
  explicit EmbeddedFrameLoader(int32_t scale = 1) : scale_(scale) {}
  FrameHandle LoadFrame(const char* name) override;
  void ReportLoadFailure(const char* name) override;
  void FreeFrame(FrameHandle frame) override;

 private:
  int32_t scale_;
  std::deque<RasterImage> images_;  // stable addresses; freed with the loader
};

}  // namespace poromeki
