// Loading of the shipped art and the generated files for the sprite tests.
#include "art_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "animation/frame_sequences.h"

namespace poromeki::sprites {
namespace {

// Loads the sprite art from its text files into a ShippedArt and finds pictures in it by name. It
// also reads generated files and takes little-endian numbers from their bytes. Faults such as an
// unknown name or an unreadable file are thrown as exceptions, which GoogleTest reports as a
// failure of the running test.
const Picture& FindIn(const std::vector<Picture>& pictures, const std::string& name) {
  for (const Picture& p : pictures) {
    if (p.name == name)
      return p;
  }
  throw std::runtime_error("no picture " + name);
}

}  // namespace

// The reference points into this object's vector, so the ShippedArt must outlive it.
const Picture& ShippedArt::Frame(const std::string& name) const {
  return FindIn(frames, name);
}
const Picture& ShippedArt::Icon(const std::string& name) const {
  return FindIn(icon, name);
}

std::string ReadFileText(const std::string& path) {
  // Binary mode keeps line ends and other bytes as stored, which ReadFileBytes relies on.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  const std::string text = ReadFileText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::string GeneratedFile(const std::string& name) {
  return std::string(POROMEKI_SPRITE_FILES_DIR) + "/" + name;
}

ShippedArt LoadShippedArt() {
  const std::string dir = POROMEKI_SPRITE_ART_DIR;
  ShippedArt art;
  // The palette has to come first, because the three picture files are parsed against it.
  art.palette = ParsePalette(ReadFileText(dir + "/palette.txt"), "palette.txt");
  std::vector<SectionSize> frameSizes;
  for (const char* name : kSpriteNames) frameSizes.push_back({name, 32, 32});
  art.frames =
      ParsePictures(ReadFileText(dir + "/frames.txt"), "frames.txt", art.palette, frameSizes);
  art.cursor = ParsePictures(ReadFileText(dir + "/cursor.txt"), "cursor.txt", art.palette,
                             {{"CURSOR_110", 32, 32}});
  art.icon = ParsePictures(
      ReadFileText(dir + "/icon.txt"), "icon.txt", art.palette,
      {{"ICON_102_32x32x4", 32, 32}, {"ICON_102_16x16x4", 16, 16}, {"ICON_102_32x32x8", 32, 32}});
  return art;
}

// The low byte comes first: 0x36 0x04 gives 0x0436, or 1078. at() throws when the data ends too
// early.
uint32_t U16At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8;
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return U16At(b, at) | U16At(b, at + 2) << 16;
}

}  // namespace poromeki::sprites
