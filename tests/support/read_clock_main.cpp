// poromeki-read-clock [--cell N] [--sharp] FILE.png [X Y [CELL]]: prints the clock a screenshot
// shows with its origin at pixel (X, Y) (default 0 0) and cells of N x N pixels (default 32; 64 on
// a scale-2 screen; CELL is the same as --cell), read cell by cell, e.g. "12:34:56 PM".
// poromeki-read-clock [--cell N] [--sharp] FILE.png find [CELL]: looks for the clock anywhere;
// prints its origin "X Y" on one line and the clock on the next, or fails with status 3 when
// there is none.
// With --sharp it also checks that every lit cell is one of the sprites scaled up by a whole
// factor, pixel for pixel, and fails (status 3, the count on standard error) when one is not.
// For the end-to-end tests.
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

bool ParseCell(const std::string& text, int* cell) {
  return ParseInt(text, cell) && *cell >= 1 && *cell <= 4096;
}

int Usage() {
  std::fprintf(stderr,
               "usage: poromeki-read-clock [--cell N] [--sharp] FILE.png [X Y [CELL]]\n"
               "       poromeki-read-clock [--cell N] [--sharp] FILE.png find [CELL]\n");
  return 2;
}

// 0 when every lit cell at (x, y) is a sharp copy of a sprite, else 3 with the count said.
int CheckSharp(const poromeki::RasterImage& image, int x, int y, int cell) {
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int cell = 32;
  bool sharp = false;
  while (!args.empty() && args.front().rfind("--", 0) == 0) {
    if (args.front() == "--sharp") {
      sharp = true;
      args.erase(args.begin());
    } else if (args.front() == "--cell" && args.size() >= 2 && ParseCell(args[1], &cell)) {
      args.erase(args.begin(), args.begin() + 2);
    } else {
      return Usage();
    }
  }
  if (args.empty())
    return Usage();
  const bool find = args.size() >= 2 && args[1] == "find";
  int x = 0, y = 0;
  if (find) {
    if (args.size() > 3 || (args.size() == 3 && !ParseCell(args[2], &cell)))
      return Usage();
  } else if (args.size() != 1) {
    if ((args.size() != 3 && args.size() != 4) || !ParseInt(args[1], &x) ||
        !ParseInt(args[2], &y) || (args.size() == 4 && !ParseCell(args[3], &cell)))
      return Usage();
  }
  poromeki::RasterImage image;
  std::string error;
  if (!poromeki::ReadPng(args[0], &image, &error)) {
    std::fprintf(stderr, "poromeki-read-clock: %s: %s\n", args[0].c_str(), error.c_str());
    return 1;
  }
  if (find) {
    const poromeki::testing::FoundClock found =
        poromeki::testing::FindClockInImage(image.pixels.data(), image.width, image.height, cell);
    if (!found.found)
      return 3;
    std::printf("%d %d\n%s\n", found.x, found.y, found.text.c_str());
    std::fflush(stdout);
    return sharp ? CheckSharp(image, found.x, found.y, cell) : 0;
  }
  std::puts(poromeki::testing::ReadClockFromImage(image.pixels.data(), image.width, image.height, x,
                                                  y, cell, cell)
                .c_str());
  std::fflush(stdout);
  return sharp ? CheckSharp(image, x, y, cell) : 0;
}
