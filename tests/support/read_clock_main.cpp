// poromeki-read-clock FILE.png [X Y [CELL]]: prints the clock a screenshot shows with its origin
// at pixel (X, Y) (default 0 0), read cell by cell with cells of CELL x CELL pixels (default 32;
// 64 on a scale-2 output), e.g. "12:34:56 PM". For the end-to-end tests.
// poromeki-read-clock FILE.png find [CELL]: looks for the clock anywhere; prints its origin
// "X Y" on one line and the clock on the next, or fails with status 3 when there is none.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clock_reader.h"
#include "image_files.h"

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::string(argv[2]) == "find") {
    const int cell = argc == 4 ? std::atoi(argv[3]) : 32;
    poromeki::RasterImage image;
    std::string error;
    if (cell <= 0 || cell > 1024 || !poromeki::ReadPng(argv[1], &image, &error)) {
      std::fprintf(stderr, "poromeki-read-clock: %s: %s\n", argv[1],
                   error.empty() ? "bad cell size" : error.c_str());
      return 1;
    }
    const poromeki::testing::FoundClock found =
        poromeki::testing::FindClockInImage(image.pixels.data(), image.width, image.height, cell);
    if (!found.found)
      return 3;
    std::printf("%d %d\n%s\n", found.x, found.y, found.text.c_str());
    return 0;
  }
  const int cell = argc == 5 ? std::atoi(argv[4]) : 32;
  if ((argc != 2 && argc != 4 && argc != 5) || cell <= 0 || cell > 1024) {
    std::fprintf(stderr, "usage: poromeki-read-clock FILE.png [X Y [CELL]]\n");
    return 2;
  }
  poromeki::RasterImage image;
  std::string error;
  if (!poromeki::ReadPng(argv[1], &image, &error)) {
    std::fprintf(stderr, "poromeki-read-clock: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const int x = argc >= 4 ? std::atoi(argv[2]) : 0;
  const int y = argc >= 4 ? std::atoi(argv[3]) : 0;
  std::puts(poromeki::testing::ReadClockFromImage(image.pixels.data(), image.width, image.height, x,
                                                  y, cell, cell)
                .c_str());
  return 0;
}
