// poromeki-read-clock [--cell N] [--sharp] FILE.png [X Y]: prints the clock a screenshot shows
// with its origin at pixel (X, Y) (default 0 0) and cells of N x N pixels (default 32), read cell
// by cell, e.g. "12:34:56 PM". With --sharp it also checks that every lit cell is one of the
// sprites scaled up by a whole factor, pixel for pixel, and fails (status 3, the count on
// standard error) when one is not. For the end-to-end tests.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation/frame_sequences.h"
#include "clock_reader.h"
#include "dib_image.h"
#include "image_files.h"
#include "sprite_data.h"

namespace {

bool ParseInt(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

int Usage() {
  std::fprintf(stderr, "usage: poromeki-read-clock [--cell N] [--sharp] FILE.png [X Y]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int cell = 32;
  bool sharp = false;
  while (!args.empty() && args.front().rfind("--", 0) == 0) {
    if (args.front() == "--sharp") {
      sharp = true;
      args.erase(args.begin());
    } else if (args.front() == "--cell" && args.size() >= 2 && ParseInt(args[1], &cell) &&
               cell >= 1 && cell <= 4096) {
      args.erase(args.begin(), args.begin() + 2);
    } else {
      return Usage();
    }
  }
  int x = 0, y = 0;
  if (args.size() != 1 && !(args.size() == 3 && ParseInt(args[1], &x) && ParseInt(args[2], &y)))
    return Usage();
  poromeki::RasterImage image;
  std::string error;
  if (!poromeki::ReadPng(args[0], &image, &error)) {
    std::fprintf(stderr, "poromeki-read-clock: %s: %s\n", args[0].c_str(), error.c_str());
    return 1;
  }
  std::puts(poromeki::testing::ReadClockFromImage(image.pixels.data(), image.width, image.height, x,
                                                  y, cell, cell)
                .c_str());
  if (!sharp)
    return 0;
  std::vector<poromeki::DibImage> decoded;
  std::vector<poromeki::testing::SpritePicture> sprites;
  for (const char* name : poromeki::kSpriteNames)
    decoded.push_back(poromeki::DecodeDib(poromeki::SpriteBitmap(name)));
  for (const poromeki::DibImage& d : decoded)
    sprites.push_back({d.width, d.height, d.pixels.data()});
  const auto result = poromeki::testing::CheckCellsAreScaledSprites(
      image.pixels.data(), image.width, image.height, x, y, cell, sprites);
  if (result.lit == 0 || result.notSprites != 0) {
    std::fprintf(stderr, "poromeki-read-clock: %d of %d lit cells are no sharp copy of a sprite\n",
                 result.notSprites, result.lit);
    return 3;
  }
  return 0;
}
