// PNG through libpng, animated GIF through giflib.
#include "image_files.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace poromeki {
namespace {

// Stores 0x00RRGGBB images on disk and reads them back: PNG both ways through libpng's simplified
// interface, and a sequence of images as one looping GIF. The PNG functions set the top byte to
// opaque alpha on the way out and clear it on the way in. The GIF writer goes over the frames
// twice, since the palette is written ahead of them: once to collect colours, once to turn pixels
// into palette indexes. Failures return false and put a message in error unless it is null.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f != nullptr)
      std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool WritePng(const std::string& path, const RasterImage& image, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_BGRA;  // 0x00RRGGBB in little-endian memory is B, G, R, 0
  std::vector<uint32_t> opaque(image.pixels.size());
  // BGRA takes the top byte as alpha, so a zero there would make the picture fully transparent:
  // 0x00102030 is written as 0xFF102030.
  for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = image.pixels[i] | 0xFF000000u;
  if (png_image_write_to_file(&png, path.c_str(), 0, opaque.data(), 0, nullptr) == 0) {
    if (error != nullptr)
      *error = png.message;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, RasterImage* image, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    if (error != nullptr)
      *error = png.message;
    return false;
  }
  // Set after the header is read, because that step fills in the file's own format; libpng then
  // converts to this one.
  png.format = PNG_FORMAT_BGRA;
  image->width = static_cast<int32_t>(png.width);
  image->height = static_cast<int32_t>(png.height);
  image->pixels.assign(static_cast<size_t>(png.width) * png.height, 0);
  // On failure the image already has its new size and may hold partial pixels, so callers must go
  // by the return value.
  if (png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr) == 0) {
    if (error != nullptr)
      *error = png.message;
    png_image_free(&png);
    return false;
  }
  for (uint32_t& p : image->pixels) p &= 0xFFFFFFu;
  return true;
}

bool WriteAnimatedGif(const std::string& path, const std::vector<RasterImage>& images,
                      int delayCentiseconds, std::string* error) {
  if (images.empty()) {
    if (error != nullptr)
      *error = "no frames";
    return false;
  }
  // One global palette: the clock's colours are the sprites' few colours and black. Beyond 256,
  // later colours take the nearest palette entry.
  std::vector<uint32_t> palette{0};
  std::map<uint32_t, uint8_t> index{{0, 0}};
  for (const auto& image : images) {
    for (uint32_t p : image.pixels) {
      // Stopping at 256 entries keeps the highest index at 255, which fits the uint8_t.
      if (index.count(p) || palette.size() == 256)
        continue;
      index[p] = static_cast<uint8_t>(palette.size());
      palette.push_back(p);
    }
  }
  // Finds the entry with the smallest squared RGB distance, the lower index winning a tie. Between
  // black and 0xFF0000, 0x800000 goes to red (127² = 16129 against 128² = 16384). The answer is
  // stored in index, so each colour is searched for once.
  auto nearest = [&](uint32_t p) {
    auto it = index.find(p);
    if (it != index.end())
      return it->second;
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
      const long dr = static_cast<long>((p >> 16) & 255) - ((palette[i] >> 16) & 255);
      const long dg = static_cast<long>((p >> 8) & 255) - ((palette[i] >> 8) & 255);
      const long db = static_cast<long>(p & 255) - (palette[i] & 255);
      const long d = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    index[p] = static_cast<uint8_t>(best);
    return static_cast<uint8_t>(best);
  };

  // Opened here rather than by giflib, which makes its files 0600: a new file gets the mode the
  // umask leaves of 0666, as the user's other files.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error != nullptr)
      *error = std::strerror(errno);
    return false;
  }
  int status = 0;
  GifFileType* gif = EGifOpenFileHandle(fd, &status);  // closes fd when it is closed
  if (gif == nullptr) {
    close(fd);
    if (error != nullptr)
      *error = GifErrorString(status);
    return false;
  }
  // A GIF colour table holds a power of two entries, at least 2: 5 colours give a table of 8, the
  // spare ones black.
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;
  std::vector<GifColorType> colours(static_cast<size_t>(size), GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i) {
    colours[i] = {static_cast<GifByteType>(palette[i] >> 16),
                  static_cast<GifByteType>(palette[i] >> 8), static_cast<GifByteType>(palette[i])};
  }
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  // The first image's size is used to index the pixels of every frame, which is why all must share
  // it.
  const int width = images.front().width;
  const int height = images.front().height;
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  // giflib keeps its own copy of the map, so this one can go at once.
  GifFreeMapObject(map);

  // Loop forever.
  unsigned char loop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // Sub-block id 1, then the repeat count as a little-endian 16-bit number, where 0 means endless.
  unsigned char loopCount[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof loopCount, loopCount) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;

  std::vector<GifByteType> line(static_cast<size_t>(width));
  for (const auto& image : images) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    // The control block applies to the image that follows it, so it must be written first. The
    // null colour map makes the frame use the global palette.
    ok = ok &&
         EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
             GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y) {
      for (int x = 0; x < width; ++x)
        line[x] = nearest(image.pixels[static_cast<size_t>(y) * width + x]);
      ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
    }
  }
  int closeStatus = 0;
  // Closed even after a failed write, to release the handle and the descriptor; a failure here
  // counts too, as buffered data may only now reach the file.
  if (EGifCloseFile(gif, &closeStatus) != GIF_OK)
    ok = false;
  if (!ok && error != nullptr)
    *error = "cannot write GIF";
  return ok;
}

}  // namespace poromeki
