// Writing the in-memory screen to files: a PNG of one screen, an animated GIF of many.
#pragma once

#include <string>
#include <vector>

#include "raster.h"

namespace poromeki {

// Returns false (with errno-style detail in *error) when the file cannot be written.
bool WritePng(const std::string& path, const RasterImage& image, std::string* error);

// One GIF frame per image, each shown for delayCentiseconds, looping forever. All images have
// the same size.
bool WriteAnimatedGif(const std::string& path, const std::vector<RasterImage>& images,
                      int delayCentiseconds, std::string* error);

// Reads a PNG into 0x00RRGGBB pixels (for tests and the clock reader); false on failure.
bool ReadPng(const std::string& path, RasterImage* image, std::string* error);

}  // namespace poromeki
