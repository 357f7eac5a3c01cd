// poromeki-sprites: turns the art text (palette.txt, frames.txt, cursor.txt, icon.txt) into the
// sprite bitmaps, poromeki.ico, poromeki.cur, the embedding sprite_data.h/.cpp (the bitmaps and
// the application icon's pixels) and, when asked, a contact sheet PNG.
//
//   poromeki-sprites ART_DIR OUT_DIR [--sheet FILE.png]
//
// A fault in the text ends the program with status 1 and a "file:line: message" on stderr.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "animation/frame_sequences.h"
#include "app_icon.h"
#include "contact_sheet.h"
#include "sprite_art.h"
#include "sprite_files.h"

namespace poromeki::sprites {
namespace {

// Reads the palette and the three picture texts, checks each picture text against the names and
// sizes it must hold, and writes the bitmaps, icon, cursor and generated source from the result.
// The palette is parsed first because pictures are stored as indices into it. Faults travel as
// ArtError from the parsers and file helpers up to main, which prints the message and returns 1.
// Outputs are written one after another, so a fault found late leaves the earlier files in place.
constexpr const char* kCursorName = "CURSOR_110";
constexpr const char* kIcon32x4 = "ICON_102_32x32x4";
constexpr const char* kIcon16x4 = "ICON_102_16x16x4";
constexpr const char* kIcon32x8 = "ICON_102_32x32x8";

// Binary mode hands the bytes over unchanged, so a '\r' reaches the parser, which strips it. An
// empty file gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw ArtError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A failed open leaves the stream in a failed state and the write then does nothing, so the one
// check after the write covers both.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw ArtError(path + ": cannot be written");
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// The result refers into the given vector, which must therefore outlive it and not grow meanwhile.
// Run keeps its picture vectors const for this reason to hold.
const Picture& Find(const std::vector<Picture>& pictures, std::string_view name) {
  for (const Picture& p : pictures) {
    if (p.name == name)
      return p;
  }
  throw ArtError("picture " + std::string(name) + " missing");  // ParsePictures checked already
}

int Run(int argc, char** argv) {
  // argv[3] is read only once argc is known to be 5.
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--sheet")) {
    std::cerr << "usage: poromeki-sprites ART_DIR OUT_DIR [--sheet FILE.png]\n";
    // Status 2 tells wrong usage apart from the status 1 of an ArtError.
    return 2;
  }
  const std::string art = argv[1];
  const std::string out = argv[2];

  const Palette palette = ParsePalette(ReadText(art + "/palette.txt"), art + "/palette.txt");
  std::vector<SectionSize> frameSizes;
  // The same name list drives the size check here and the bitmap loop below, so each name looked
  // up there has been parsed.
  for (const char* name : kSpriteNames) frameSizes.push_back({name, 32, 32});
  const std::vector<Picture> frames =
      ParsePictures(ReadText(art + "/frames.txt"), art + "/frames.txt", palette, frameSizes);
  const std::vector<Picture> cursor = ParsePictures(
      ReadText(art + "/cursor.txt"), art + "/cursor.txt", palette, {{kCursorName, 32, 32}});
  const std::vector<Picture> icon =
      ParsePictures(ReadText(art + "/icon.txt"), art + "/icon.txt", palette,
                    {{kIcon32x4, 32, 32}, {kIcon16x4, 16, 16}, {kIcon32x8, 32, 32}});

  // The bitmap bytes are kept after writing because the embedded source must carry the same bytes
  // as the .bmp files.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> bitmaps;
  for (const char* name : kSpriteNames) {
    bitmaps.emplace_back(name, WriteBitmapFile(Find(frames, name), palette));
    WriteFile(out + "/" + name + ".bmp", bitmaps.back().second);
  }
  // Both 4-bit pictures may use only the VGA colours, or WriteIconFile throws.
  WriteFile(out + "/poromeki.ico", WriteIconFile({{&Find(icon, kIcon32x4), 4},
                                                  {&Find(icon, kIcon16x4), 4},
                                                  {&Find(icon, kIcon32x8), 8}},
                                                 palette));
  WriteFile(out + "/poromeki.cur", WriteCursorFile(Find(cursor, kCursorName), palette, 0, 0));
  WriteFile(out + "/sprite_data.h", EmbeddedHeader());
  // The icon of the Linux programs' own windows (X11's _NET_WM_ICON): the 16-colour image drawn
  // for 16 pixels, the full-colour one at 32 and, doubled, at 64.
  const std::vector<std::pair<int, std::vector<uint8_t>>> appIcons = {
      {16, ScaledIconPixels(Find(icon, kIcon16x4), palette, 16)},
      {32, ScaledIconPixels(Find(icon, kIcon32x8), palette, 32)},
      {64, ScaledIconPixels(Find(icon, kIcon32x8), palette, 64)}};
  WriteFile(out + "/sprite_data.cpp", EmbeddedSource(bitmaps, appIcons));

  if (argc == 5) {
    // The rows are the first eight dance steps, the remaining steps, the fire sequence, and the
    // cursor with the icons. They hold pointers into frames, cursor and icon, which live until Run
    // returns.
    std::vector<SheetRow> rows(4);
    for (size_t i = 0; i < kDanceSequence.size(); ++i) {
      rows[i < 8 ? 0 : 1].pictures.push_back(&Find(frames, kDanceSequence[i]));
    }
    for (const char* name : kFireSequence) rows[2].pictures.push_back(&Find(frames, name));
    rows[3].masked = true;
    for (const char* name : {kCursorName}) rows[3].pictures.push_back(&Find(cursor, name));
    for (const char* name : {kIcon32x4, kIcon16x4, kIcon32x8}) {
      rows[3].pictures.push_back(&Find(icon, name));
    }
    // A false result is turned into an ArtError so that it reaches the user the same way as the
    // other faults.
    if (!WriteContactSheet(argv[4], rows, palette, 5)) {
      throw ArtError(std::string(argv[4]) + ": cannot be written");
    }
  }
  return 0;
}

}  // namespace
}  // namespace poromeki::sprites

int main(int argc, char** argv) {
  try {
    return poromeki::sprites::Run(argc, argv);
  } catch (const poromeki::sprites::ArtError& e) {
    std::cerr << "poromeki-sprites: " << e.what() << "\n";
    return 1;
  }
}
