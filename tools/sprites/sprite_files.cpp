// Writers of the bitmap, icon and cursor files and of the embedding C++ source.
#include "sprite_files.h"

#include <cstdio>

namespace poromeki::sprites {
namespace {

// Builds Windows bitmap, icon and cursor files in memory and generates C++ text that carries file
// bytes and icon pixels as arrays. Icon and cursor share one path: IconImageData makes the header,
// colours, pixels and mask of each image, and Directory puts the entries with sizes and offsets in
// front. Bitmap files use the same header, colour table and row helpers after a file header of
// their own. Pictures are stored top-down and the files bottom-up, so PixelRows and MaskRows turn
// the rows over.
class Bytes {
 public:
  void U8(uint32_t v) { data_.push_back(static_cast<uint8_t>(v)); }
  // Low byte first, as these formats want: 0x1234 goes out as 34 12.
  void U16(uint32_t v) {
    U8(v & 0xff);
    U8((v >> 8) & 0xff);
  }
  void U32(uint32_t v) {
    U16(v & 0xffff);
    U16(v >> 16);
  }
  void Append(const std::vector<uint8_t>& more) {
    data_.insert(data_.end(), more.begin(), more.end());
  }
  // The reference is not const so that a writer can move the bytes out when it returns instead of
  // copying them.
  std::vector<uint8_t>& data() { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// Rows are padded to whole groups of 32 bits. A row of 16 pixels at 4 bits has 64 bits, (64 + 31)
// / 32 = 2 groups, so 8 bytes; at 1 bit it still takes 4 bytes.
uint32_t Stride(int32_t width, int bitCount) {
  return ((static_cast<uint32_t>(width) * bitCount + 31) / 32) * 4;
}

// Writes the 40 bytes of a BITMAPINFOHEADER, whose field order is fixed. A positive height means
// bottom-up rows, which is how the row helpers lay them out.
void InfoHeader(Bytes& out, int32_t width, int32_t height, int bitCount, uint32_t imageSize,
                uint32_t coloursUsed) {
  out.U32(40);  // biSize
  out.U32(static_cast<uint32_t>(width));
  out.U32(static_cast<uint32_t>(height));
  out.U16(1);  // biPlanes
  out.U16(bitCount);
  out.U32(0);  // BI_RGB
  out.U32(imageSize);
  out.U32(0);  // biXPelsPerMeter
  out.U32(0);  // biYPelsPerMeter
  out.U32(coloursUsed);
  out.U32(0);  // biClrImportant
}

// Entries beyond the given colours are filled with black, so the table always has the length that
// the header and the pixel offset count on. The bytes go out as blue, green, red and a zero.
void ColourTable(Bytes& out, const std::vector<Rgb>& colours, size_t entries) {
  for (size_t i = 0; i < entries; ++i) {
    const Rgb c = i < colours.size() ? colours[i] : Rgb{};
    out.U8(c.b);
    out.U8(c.g);
    out.U8(c.r);
    out.U8(0);
  }
}

// Bottom-up rows of the given pixel values (4 or 8 bits each).
std::vector<uint8_t> PixelRows(const Picture& p, int bitCount, const std::vector<uint8_t>& values) {
  const uint32_t stride = Stride(p.width, bitCount);
  std::vector<uint8_t> rows(stride * p.height, 0);
  for (int32_t y = 0; y < p.height; ++y) {
    // The top row goes last: with a height of 32, y = 0 lands in file row 31.
    uint8_t* row = rows.data() + stride * (p.height - 1 - y);
    for (int32_t x = 0; x < p.width; ++x) {
      const uint8_t v = values[static_cast<size_t>(y * p.width + x)];
      if (bitCount == 8) {
        row[x] = v;
      } else {
        // The left pixel of a pair takes the high half of the byte: values 3 and 10 give 0x3A.
        // Values must be below 16 here, or one pixel would spill into its neighbour.
        row[x / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(v << 4) : v;
      }
    }
  }
  return rows;
}

// The AND mask: bit set (transparent) where the picture shows the background.
std::vector<uint8_t> MaskRows(const Picture& p) {
  const uint32_t stride = Stride(p.width, 1);
  std::vector<uint8_t> rows(stride * p.height, 0);
  for (int32_t y = 0; y < p.height; ++y) {
    uint8_t* row = rows.data() + stride * (p.height - 1 - y);
    for (int32_t x = 0; x < p.width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (p.At(x, y) == 0)
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return rows;
}

// BITMAPINFOHEADER (double height), colour table, XOR rows and AND rows of one icon image.
std::vector<uint8_t> IconImageData(const Picture& p, int bitCount, const Palette& palette) {
  std::vector<uint8_t> values = p.indices;
  std::vector<Rgb> colours = palette.colours;
  if (bitCount == 4) {
    // A 4-bit image carries the fixed VGA table instead of the palette, so each pixel is changed
    // below from its palette index to the VGA index of the same colour.
    colours.assign(std::begin(kVgaColours), std::end(kVgaColours));
    for (size_t i = 0; i < values.size(); ++i) {
      uint8_t& v = values[i];
      const Rgb c = palette.colours[v];
      int vga = -1;
      for (int i = 0; i < 16 && vga < 0; ++i) {
        if (kVgaColours[i] == c)
          vga = i;
      }
      if (vga < 0) {
        // The inner loop's own i is gone here, so i is the pixel number again. Pixel 70 of a
        // picture 32 wide is in row 2, and rowLines gives the text line of that row.
        const size_t row = i / static_cast<size_t>(p.width);
        const int line = row < p.rowLines.size() ? p.rowLines[row] : 0;
        throw ArtError(p.file + ":" + std::to_string(line) + ": colour '" + palette.chars[v] +
                       "' of [" + p.name + "] is not one of the 16 VGA colours");
      }
      v = static_cast<uint8_t>(vga);
    }
  }
  // Background pixels have to be black in these rows: where the mask is set, the screen is
  // combined with them by XOR, and only black leaves it unchanged. Index 0 is black both in the
  // palette and in the VGA table.
  const std::vector<uint8_t> xorRows = PixelRows(p, bitCount, values);
  // The mask is made from the palette indices, not from the changed values. A second black in the
  // palette becomes VGA 0 too but stays opaque.
  const std::vector<uint8_t> andRows = MaskRows(p);
  Bytes out;
  const size_t entries = size_t{1} << bitCount;
  // The doubled height covers the colour rows and the mask rows, which follow each other in one
  // image.
  InfoHeader(out, p.width, p.height * 2, bitCount,
             static_cast<uint32_t>(xorRows.size() + andRows.size()),
             static_cast<uint32_t>(entries));
  ColourTable(out, colours, entries);
  out.Append(xorRows);
  out.Append(andRows);
  return std::move(out.data());
}

// ICONDIR with ICONDIRENTRYs, then the images. For a cursor, planes/bitCount hold the hot spot.
std::vector<uint8_t> Directory(uint16_t type, const std::vector<const Picture*>& pictures,
                               const std::vector<std::vector<uint8_t>>& data,
                               const std::vector<std::pair<uint16_t, uint16_t>>& planesBits,
                               const std::vector<uint8_t>& colourCounts) {
  Bytes out;
  out.U16(0);
  out.U16(type);
  out.U16(static_cast<uint32_t>(pictures.size()));
  // The first image starts after the 6-byte header and 16 bytes for each entry: with three images
  // at 6 + 48 = 54.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    // The size field is one byte, in which 0 stands for 256. The height here is that of the
    // picture, not the doubled one of the image header.
    out.U8(static_cast<uint32_t>(pictures[i]->width) & 0xff);
    out.U8(static_cast<uint32_t>(pictures[i]->height) & 0xff);
    out.U8(colourCounts[i]);
    out.U8(0);
    out.U16(planesBits[i].first);
    out.U16(planesBits[i].second);
    out.U32(static_cast<uint32_t>(data[i].size()));
    out.U32(offset);
    offset += static_cast<uint32_t>(data[i].size());
  }
  // The images must follow in the order of the entries, because the offsets were added up in that
  // order.
  for (const auto& d : data) out.Append(d);
  return std::move(out.data());
}

}  // namespace

// The position in this table is the pixel value written for a 4-bit image. No colour occurs twice,
// so the search in IconImageData has one answer.
const Rgb kVgaColours[16] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};

std::vector<uint8_t> WriteBitmapFile(const Picture& picture, const Palette& palette) {
  const std::vector<uint8_t> rows = PixelRows(picture, 8, picture.indices);
  // The table always has 256 entries, so the pixels always start at byte 1078. A 32 x 32 picture
  // adds 1024 bytes and makes a file of 2102.
  constexpr uint32_t kHeaders = 14 + 40 + 256 * 4;
  Bytes out;
  out.U8('B');
  out.U8('M');
  out.U32(kHeaders + static_cast<uint32_t>(rows.size()));  // bfSize
  out.U16(0);
  out.U16(0);
  out.U32(kHeaders);  // bfOffBits
  InfoHeader(out, picture.width, picture.height, 8, static_cast<uint32_t>(rows.size()), 256);
  ColourTable(out, palette.colours, 256);
  out.Append(rows);
  return std::move(out.data());
}

// Fills four lists in step, one element in each for every image, because Directory reads them with
// a common index.
std::vector<uint8_t> WriteIconFile(const std::vector<IconImage>& images, const Palette& palette) {
  std::vector<const Picture*> pictures;
  std::vector<std::vector<uint8_t>> data;
  std::vector<std::pair<uint16_t, uint16_t>> planesBits;
  std::vector<uint8_t> colourCounts;
  for (const IconImage& image : images) {
    pictures.push_back(image.picture);
    data.push_back(IconImageData(*image.picture, image.bitCount, palette));
    planesBits.emplace_back(1, image.bitCount);
    // The count field is one byte and cannot hold 256, so an 8-bit image gives 0.
    colourCounts.push_back(image.bitCount == 4 ? 16 : 0);
  }
  return Directory(1, pictures, data, planesBits, colourCounts);
}

// Directory writes the hot spot into the two fields that hold planes and bit count in an icon.
std::vector<uint8_t> WriteCursorFile(const Picture& picture, const Palette& palette, int hotX,
                                     int hotY) {
  return Directory(2, {&picture}, {IconImageData(picture, 8, palette)},
                   {{static_cast<uint16_t>(hotX), static_cast<uint16_t>(hotY)}}, {0});
}

// The two declarations in this text must match the definitions that EmbeddedSource writes.
std::string EmbeddedHeader() {
  return "// Generated by poromeki-sprites: the sprite bitmap files and the application icon's\n"
         "// pixels, embedded in the program.\n"
         "#pragma once\n\n"
         "#include <cstdint>\n#include <span>\n#include <string_view>\n\n"
         "namespace poromeki {\n\n"
         "// The bytes of the bitmap file of the named sprite (\"IDB_BITMAP_PIMO_L1\", ...), or "
         "an\n"
         "// empty span for an unknown name.\n"
         "std::span<const uint8_t> SpriteBitmap(std::string_view name);\n\n"
         "// The application icon at size x size pixels, RGBA row-major (alpha 0 or 255), or an\n"
         "// empty span for a size it is not made at.\n"
         "std::span<const uint8_t> AppIconPixels(int size);\n\n"
         "}  // namespace poromeki\n";
}

namespace {

// Sixteen bytes go on a line, each with a comma after it, which C++ also allows after the last.
// The bytes must not be empty, since an array without a stated size needs at least one element.
std::string ByteArray(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string out = "constexpr uint8_t " + name + "[] = {";
  for (size_t j = 0; j < bytes.size(); ++j) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s0x%02x,", j % 16 == 0 ? "\n    " : " ", bytes[j]);
    out += buffer;
  }
  return out + "\n};\n\n";
}

}  // namespace

std::string EmbeddedSource(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                           const std::vector<std::pair<int, std::vector<uint8_t>>>& icons) {
  std::string out =
      "// Generated by poromeki-sprites: the sprite bitmap files and the application icon's\n"
      "// pixels, embedded in the program.\n"
      "#include \"sprite_data.h\"\n\n"
      "namespace poromeki {\nnamespace {\n\n";
  // Arrays are numbered rather than named after the sprite, so a name only has to fit in a string
  // literal. The table below uses the same numbers.
  for (size_t i = 0; i < files.size(); ++i) {
    out += "// " + files[i].first + "\n" + ByteArray("kFile" + std::to_string(i), files[i].second);
  }
  // The size makes both the array name and the case label, so each size may occur only once in
  // icons.
  for (size_t i = 0; i < icons.size(); ++i) {
    const std::string size = std::to_string(icons[i].first);
    out +=
        "// the icon at " + size + " x " + size + "\n" + ByteArray("kIcon" + size, icons[i].second);
  }
  out += "struct Entry {\n  std::string_view name;\n  std::span<const uint8_t> bytes;\n};\n\n";
  out += "constexpr Entry kFiles[] = {\n";
  for (size_t i = 0; i < files.size(); ++i) {
    out += "    {\"" + files[i].first + "\", kFile" + std::to_string(i) + "},\n";
  }
  // The unnamed namespace ends before the two functions, which must be visible to the rest of the
  // program.
  out += "};\n\n}  // namespace\n\n";
  out +=
      "std::span<const uint8_t> SpriteBitmap(std::string_view name) {\n"
      "  for (const Entry& entry : kFiles) {\n"
      "    if (entry.name == name) return entry.bytes;\n"
      "  }\n"
      "  return {};\n"
      "}\n\n";
  out += "std::span<const uint8_t> AppIconPixels(int size) {\n  switch (size) {\n";
  for (const auto& icon : icons) {
    const std::string size = std::to_string(icon.first);
    out += "    case " + size + ":\n      return kIcon" + size + ";\n";
  }
  out += "    default:\n      return {};\n  }\n}\n\n}  // namespace poromeki\n";
  return out;
}

}  // namespace poromeki::sprites
