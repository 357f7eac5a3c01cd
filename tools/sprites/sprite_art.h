// The text form of the poromeki art: a palette file (one character per colour) and picture files
// with named sections of colour characters. Parsing checks every line and reports the first
// fault as "file:line: message".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace poromeki::sprites {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// Index 0 is always '.', pure black: the background of every picture.
struct Palette {
  std::vector<char> chars;
  std::vector<Rgb> colours;

  // The index of a colour character, or -1.
  int IndexOf(char c) const;
};

struct Picture {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;  // palette indices, row-major, top-down
  std::string file;              // where the picture was given, for messages
  std::vector<int> rowLines;     // the line of each row

  uint8_t At(int32_t x, int32_t y) const { return indices[static_cast<size_t>(y * width + x)]; }
};

// A fault in the art text; what() is "file:line: message".
class ArtError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The size every known section must have; unknown names are faults.
struct SectionSize {
  std::string_view name;
  int32_t width;
  int32_t height;
};

// Lines "C RRGGBB [note]"; blank lines and lines starting with '#' are skipped. At most 256
// colours; the first must be ". 000000".
Palette ParsePalette(std::string_view text, std::string_view fileName);

// Sections "[NAME]" followed by `height` rows of `width` palette characters, or
// "[NAME] mirror OTHER" for OTHER flipped left to right (OTHER given earlier, same size). Blank
// lines and lines starting with '#' are skipped. Every section name must be in `sizes`, once.
std::vector<Picture> ParsePictures(std::string_view text, std::string_view fileName,
                                   const Palette& palette, const std::vector<SectionSize>& sizes);

}  // namespace poromeki::sprites
