// The desktop's application icon: each size is the mascot's 32 x 32 icon image scaled by nearest
// neighbour with its background transparent, and the SVG draws exactly the image's opaque pixels.
#include <gtest/gtest.h>

#include <regex>

#include "app_icon.h"
#include "art_fixture.h"

namespace poromeki::sprites {
namespace {

// Checks two renderings of one 32 x 32 picture, in both of which palette index 0 is the
// transparent background. ScaledIconPixels is compared with a scaling worked out here pixel by
// pixel. IconSvg is read back from its text: the rectangles found are painted into a grid, which
// is then compared with the picture.
TEST(AppIcon, EachSizeIsTheImageScaledByNearestNeighbour) {
  const ShippedArt art = LoadShippedArt();
  const Picture& icon = art.Icon("ICON_102_32x32x8");
  for (const int size : kAppIconSizes) {
    const std::vector<uint8_t> rgba = ScaledIconPixels(icon, art.palette, size);
    ASSERT_EQ(rgba.size(), static_cast<size_t>(size * size * 4));
    int opaque = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Integer division rounds down to the source pixel: at size 64, x = 5 reads column 2 and
        // the last x, 63, reads column 31.
        const uint8_t index = icon.At(x * 32 / size, y * 32 / size);
        const uint8_t* p = &rgba[static_cast<size_t>(y * size + x) * 4];
        const Rgb c = art.palette.colours[index];
        const std::vector<uint8_t> want = index == 0 ? std::vector<uint8_t>{0, 0, 0, 0}
                                                     : std::vector<uint8_t>{c.r, c.g, c.b, 255};
        ASSERT_EQ(std::vector<uint8_t>(p, p + 4), want) << size << ": " << x << "," << y;
        opaque += index != 0;
      }
    }
    EXPECT_GT(opaque, size * size / 3) << size;  // the mascot fills the icon
  }
}

TEST(AppIcon, SvgRectanglesCoverExactlyTheOpaquePixels) {
  const ShippedArt art = LoadShippedArt();
  const Picture& icon = art.Icon("ICON_102_32x32x8");
  const std::string svg = IconSvg(icon, art.palette);
  // -1 marks a pixel that is not painted yet. It cannot be mistaken for black, which is 0.
  std::vector<int> covered(32 * 32, -1);
  // Only rectangles one pixel high in exactly this spelling match. Others are passed over, and the
  // pixels they should cover then stay at -1 and fail below.
  const std::regex rect(
      "<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"1\" fill=\"#([0-9a-f]{6})\"/>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator();
       ++it) {
    const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]), w = std::stoi((*it)[3]);
    const int rgb = std::stoi((*it)[4], nullptr, 16);
    for (int i = x; i < x + w; ++i) {
      ASSERT_EQ(covered[y * 32 + i], -1) << "drawn twice: " << i << "," << y;
      covered[y * 32 + i] = rgb;
    }
  }
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const uint8_t index = icon.At(x, y);
      const Rgb c = art.palette.colours[index];
      EXPECT_EQ(covered[y * 32 + x], index == 0 ? -1 : (c.r << 16 | c.g << 8 | c.b))
          << x << "," << y;
    }
  }
  EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos);
}

}  // namespace
}  // namespace poromeki::sprites
