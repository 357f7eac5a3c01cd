// The shipped art, parsed from resources/sprites, and the generated files, for the sprite tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sprite_art.h"

namespace poromeki::sprites {

struct ShippedArt {
  Palette palette;
  std::vector<Picture> frames;
  std::vector<Picture> cursor;
  std::vector<Picture> icon;

  const Picture& Frame(const std::string& name) const;
  const Picture& Icon(const std::string& name) const;
};

// Parsed once per call from the art directory; a parse fault fails the calling test.
ShippedArt LoadShippedArt();

std::string ReadFileText(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string GeneratedFile(const std::string& name);  // path in the generated sprites directory

uint32_t U16At(const std::vector<uint8_t>& b, size_t at);
uint32_t U32At(const std::vector<uint8_t>& b, size_t at);

}  // namespace poromeki::sprites
