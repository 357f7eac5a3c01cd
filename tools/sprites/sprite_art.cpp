// Parsing of the palette and picture text files of the art.
#include "sprite_art.h"

#include <algorithm>
#include <charconv>

namespace poromeki::sprites {
namespace {

// Turns the palette text and the picture texts into Palette and Picture values, and gives up at
// the first fault by throwing ArtError. ParsePictures needs a finished Palette, since it stores
// each row character as the index that IndexOf gives. Both parsers cut the text with Lines and
// pass over blank and '#' lines, which still count in the line numbers. The views handed around
// point into the caller's text, so that text must stay alive during the parse.
[[noreturn]] void Fail(std::string_view file, int line, const std::string& message) {
  throw ArtError(std::string(file) + ":" + std::to_string(line) + ": " + message);
}

// Splits text into lines (without '\n' and a trailing '\r'), numbered from 1.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    // A text ending in '\n' gives no extra empty line, because start then equals the size. Without
    // a final '\n' start passes the size and the loop ends as well.
    start = end + 1;
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A line whose first non-blank character is '#' is a comment in both formats, so '#' can never
// become a palette character.
bool Skipped(std::string_view line) {
  std::string_view t = Trim(line);
  return t.empty() || t.front() == '#';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string Quoted(char c) {
  // Blanks, control characters and bytes above 0x7e would be unreadable in a message, so they are
  // shown in hex: a tab becomes "byte 0x9".
  if (c >= 0x21 && c <= 0x7e)
    return std::string("'") + c + "'";
  char buffer[8];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned char>(c), 16);
  (void)ec;
  return "byte 0x" + std::string(buffer, end);
}

}  // namespace

// The position found in chars is also the position of the colour in colours, so the two vectors
// must grow together.
int Palette::IndexOf(char c) const {
  auto it = std::find(chars.begin(), chars.end(), c);
  return it == chars.end() ? -1 : static_cast<int>(it - chars.begin());
}

Palette ParsePalette(std::string_view text, std::string_view fileName) {
  Palette palette;
  std::vector<std::string_view> lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int lineNo = static_cast<int>(i + 1);
    std::string_view line = lines[i];
    if (Skipped(line))
      continue;
    std::string_view t = Trim(line);
    // The shortest valid line, as ". 000000", has 8 characters. As t is trimmed, a blank can never
    // be a colour character.
    if (t.size() < 8 || (t[1] != ' ' && t[1] != '\t')) {
      Fail(fileName, lineNo, "expected a colour character, a space and RRGGBB");
    }
    const char c = t[0];
    // Several blanks may stand before the digits. "a  FF8000 note" gives hex "FF8000" and rest "
    // note".
    std::string_view hex = Trim(t.substr(1)).substr(0, 6);
    std::string_view rest = Trim(t.substr(1)).substr(hex.size());
    // The test of rest refuses a seventh digit or a note stuck to the colour.
    if (hex.size() != 6 ||
        !std::all_of(hex.begin(), hex.end(), [](char h) { return HexDigit(h) >= 0; }) ||
        (!rest.empty() && rest.front() != ' ' && rest.front() != '\t')) {
      Fail(fileName, lineNo, "colour of " + Quoted(c) + " is not six hex digits RRGGBB");
    }
    if (palette.IndexOf(c) >= 0)
      Fail(fileName, lineNo, "colour character " + Quoted(c) + " given twice");
    // Indices are stored in a uint8_t, so 255 is the highest one. The test comes before the push,
    // so the 256th colour is still accepted.
    if (palette.chars.size() == 256)
      Fail(fileName, lineNo, "more than 256 colours");
    // Two digits make one byte: "80" gives 8 * 16 + 0 = 128. The digits were checked above, so
    // HexDigit cannot return -1 here.
    auto byte = [&](size_t at) {
      return static_cast<uint8_t>(HexDigit(hex[at]) * 16 + HexDigit(hex[at + 1]));
    };
    const Rgb rgb{byte(0), byte(2), byte(4)};
    if (palette.chars.empty() && (c != '.' || rgb != Rgb{})) {
      Fail(fileName, lineNo, "the first colour must be the background \". 000000\"");
    }
    palette.chars.push_back(c);
    palette.colours.push_back(rgb);
  }
  if (palette.chars.empty())
    Fail(fileName, static_cast<int>(lines.size()), "no colours");
  return palette;
}

std::vector<Picture> ParsePictures(std::string_view text, std::string_view fileName,
                                   const Palette& palette, const std::vector<SectionSize>& sizes) {
  std::vector<Picture> pictures;
  Picture* open = nullptr;  // the section whose rows are being read
  int openLine = 0;
  // Called at each header and at the end of the text. A short section is reported at its header
  // line; the division is exact because only whole rows get past the checks below.
  auto closeOpen = [&]() {
    if (open != nullptr &&
        open->indices.size() != static_cast<size_t>(open->width * open->height)) {
      Fail(fileName, openLine,
           "[" + open->name + "] has " + std::to_string(open->indices.size() / open->width) +
               " rows, expected " + std::to_string(open->height));
    }
    open = nullptr;
  };
  auto find = [&](std::string_view name) -> const Picture* {
    for (const Picture& p : pictures) {
      if (p.name == name)
        return &p;
    }
    return nullptr;
  };

  std::vector<std::string_view> lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int lineNo = static_cast<int>(i + 1);
    std::string_view line = lines[i];
    if (Skipped(line))
      continue;
    // Only a '[' in the first column opens a section; an indented one is read as a picture row.
    if (line.front() == '[') {
      // This must come before the push_back below: it clears open, which points into pictures and
      // would dangle when the vector reallocates.
      closeOpen();
      const size_t close = line.find(']');
      if (close == std::string_view::npos)
        Fail(fileName, lineNo, "section name without ']'");
      const std::string name(line.substr(1, close - 1));
      auto size = std::find_if(sizes.begin(), sizes.end(),
                               [&](const SectionSize& s) { return s.name == name; });
      if (size == sizes.end())
        Fail(fileName, lineNo, "unknown picture [" + name + "]");
      if (find(name) != nullptr)
        Fail(fileName, lineNo, "picture [" + name + "] given twice");
      Picture picture{name, size->width, size->height, {}, std::string(fileName), {}};
      std::string_view rest = Trim(line.substr(close + 1));
      if (!rest.empty()) {
        // The blank belongs to the keyword. As rest is trimmed, a bare "mirror" without a name
        // fails this test.
        constexpr std::string_view kMirror = "mirror ";
        if (!rest.starts_with(kMirror)) {
          Fail(fileName, lineNo, "expected \"mirror NAME\" after [" + name + "]");
        }
        const std::string source(Trim(rest.substr(kMirror.size())));
        // The new picture is not in the vector yet, so a section cannot mirror itself.
        const Picture* from = find(source);
        if (from == nullptr)
          Fail(fileName, lineNo, "mirror of [" + source + "], not given before");
        if (from->width != picture.width || from->height != picture.height) {
          Fail(fileName, lineNo, "mirror of [" + source + "], which has another size");
        }
        picture.indices.resize(from->indices.size());
        for (int32_t y = 0; y < picture.height; ++y) {
          for (int32_t x = 0; x < picture.width; ++x) {
            // In a picture 32 wide, column 0 takes column 31 of the source.
            picture.indices[static_cast<size_t>(y * picture.width + x)] =
                from->At(picture.width - 1 - x, y);
          }
        }
        // A mirrored picture has no rows of its own in the text, so a later message about any of
        // its rows points to the mirror line.
        picture.rowLines.assign(static_cast<size_t>(picture.height), lineNo);
        // from may dangle after this push and is not used again.
        pictures.push_back(std::move(picture));
      } else {
        pictures.push_back(std::move(picture));
        open = &pictures.back();
        openLine = lineNo;
      }
      continue;
    }
    if (open == nullptr)
      Fail(fileName, lineNo, "picture row outside a section");
    if (open->indices.size() == static_cast<size_t>(open->width * open->height)) {
      Fail(fileName, lineNo,
           "[" + open->name + "] has more than " + std::to_string(open->height) + " rows");
    }
    std::string_view row = Trim(line);
    if (row.size() != static_cast<size_t>(open->width)) {
      Fail(fileName, lineNo,
           "row of " + std::to_string(row.size()) + " characters, expected " +
               std::to_string(open->width));
    }
    for (size_t x = 0; x < row.size(); ++x) {
      const int index = palette.IndexOf(row[x]);
      if (index < 0) {
        Fail(fileName, lineNo,
             "colour " + Quoted(row[x]) + " in column " + std::to_string(x + 1) +
                 " is not in the palette");
      }
      open->indices.push_back(static_cast<uint8_t>(index));
    }
    open->rowLines.push_back(lineNo);
  }
  // The last section has no header after it to close it.
  closeOpen();
  // After this check the result holds each requested name, so callers can look them up without a
  // miss.
  for (const SectionSize& s : sizes) {
    if (find(s.name) == nullptr) {
      Fail(fileName, static_cast<int>(lines.size()),
           "picture [" + std::string(s.name) + "] missing");
    }
  }
  return pictures;
}

}  // namespace poromeki::sprites
