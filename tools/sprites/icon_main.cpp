// poromeki-icons: the Linux desktop's application icon, from the mascot's icon image of the art
// text (icon.txt), in the layout of the hicolor icon theme:
//
//   poromeki-icons ART_DIR OUT_DIR NAME
//     OUT_DIR/hicolor/SxS/apps/NAME.png  for S = 16, 24, 32, 48, 64, 128, 256
//     OUT_DIR/hicolor/scalable/apps/NAME.svg
//
// A fault in the text ends the program with status 1 and a "file:line: message" on stderr.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app_icon.h"
#include "png_file.h"
#include "sprite_art.h"

namespace poromeki::sprites {
namespace {

// The 32 x 32 full-colour image of icon 102; the others are its 16-colour forms.
constexpr const char* kIconImage = "ICON_102_32x32x8";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw ArtError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Directory(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error)
    throw ArtError(path + ": " + error.message());
  return path;
}

int Run(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: poromeki-icons ART_DIR OUT_DIR NAME\n";
    return 2;
  }
  const std::string art = argv[1];
  const std::string out = std::string(argv[2]) + "/hicolor";
  const std::string name = argv[3];
  const Palette palette = ParsePalette(ReadText(art + "/palette.txt"), art + "/palette.txt");
  const std::vector<Picture> icons = ParsePictures(
      ReadText(art + "/icon.txt"), art + "/icon.txt", palette,
      {{"ICON_102_32x32x4", 32, 32}, {"ICON_102_16x16x4", 16, 16}, {kIconImage, 32, 32}});
  const Picture* found = nullptr;
  for (const Picture& picture : icons) {
    if (picture.name == kIconImage)
      found = &picture;
  }
  if (found == nullptr)
    throw ArtError(art + "/icon.txt: no " + kIconImage);  // ParsePictures checked already
  const Picture& icon = *found;
  for (const int size : kAppIconSizes) {
    const std::string dir =
        Directory(out + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps");
    if (!WritePng(dir + "/" + name + ".png", ScaledIconPixels(icon, palette, size), size, size,
                  4)) {
      throw ArtError(dir + "/" + name + ".png: cannot be written");
    }
  }
  const std::string svgPath = Directory(out + "/scalable/apps") + "/" + name + ".svg";
  std::ofstream svg(svgPath, std::ios::binary | std::ios::trunc);
  svg << IconSvg(icon, palette);
  if (!svg.flush())
    throw ArtError(svgPath + ": cannot be written");
  return 0;
}

}  // namespace
}  // namespace poromeki::sprites

int main(int argc, char** argv) {
  try {
    return poromeki::sprites::Run(argc, argv);
  } catch (const poromeki::sprites::ArtError& e) {
    std::cerr << "poromeki-icons: " << e.what() << "\n";
    return 1;
  }
}
