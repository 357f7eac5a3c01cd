// poromeki-first-pixel [--figure] [--timeout SECONDS]: for the benchmarks' start-to-first-picture
// figures. Takes a picture of the X screen ($DISPLAY's root window), prints "ready", then looks at
// the screen again every millisecond until a pixel is neither black nor what it was in the first
// picture (a window's black background does not count; the first thing drawn on it does), and
// prints the wall-clock time of that look in milliseconds since the epoch. With --figure, until
// such pixels show two colours or more: a figure drawn over a background, so that a coloured
// window background alone (xdaliclock's, before its first digit) does not count. Status 1 when
// nothing shows within the timeout (default 30 s) or the display cannot be opened.
// poromeki-first-pixel --ppm [--figure]: the same look at one binary PPM picture on standard
// input (a screenshot of a black output, e.g. from grim): status 0 when it shows a pixel that is
// not black (with --figure: pixels of two colours or more that are not black), 1 when not, 2 when
// the input is not a PPM picture of 8-bit samples.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int64_t WallMs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int64_t MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::vector<uint32_t> Grab(Display* display, Window root, int width, int height) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr)
    return pixels;
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint32_t>(XGetPixel(image, x, y));
  XDestroyImage(image);
  return pixels;
}

// Whether the PPM picture on standard input shows something (see the file's opening comment).
int LookAtPpm(bool figure) {
  char magic[3] = {};
  unsigned width = 0, height = 0, maxValue = 0;
  if (std::scanf("%2s %u %u %u", magic, &width, &height, &maxValue) != 4 ||
      std::strcmp(magic, "P6") != 0 || maxValue != 255 || width == 0 || height == 0 ||
      std::fgetc(stdin) == EOF) {
    std::fprintf(stderr, "poromeki-first-pixel: standard input is not a PPM picture\n");
    return 2;
  }
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  std::vector<unsigned char> pixels(bytes);
  if (std::fread(pixels.data(), 1, bytes, stdin) != bytes) {
    std::fprintf(stderr, "poromeki-first-pixel: the PPM picture is cut short\n");
    return 2;
  }
  bool seen = false;
  uint32_t firstColour = 0;
  for (size_t i = 0; i < bytes; i += 3) {
    const uint32_t colour =
        (uint32_t{pixels[i]} << 16) | (uint32_t{pixels[i + 1]} << 8) | pixels[i + 2];
    if (colour == 0)
      continue;
    if (!figure || (seen && colour != firstColour))
      return 0;
    seen = true;
    firstColour = colour;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  double timeoutSeconds = 30;
  bool figure = false;
  bool ppm = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--figure") == 0) {
      figure = true;
    } else if (std::strcmp(argv[i], "--ppm") == 0) {
      ppm = true;
    } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
      timeoutSeconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: poromeki-first-pixel [--figure] [--timeout SECONDS | --ppm]\n");
      return 2;
    }
  }
  if (ppm)
    return LookAtPpm(figure);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "poromeki-first-pixel: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  const uint32_t black = static_cast<uint32_t>(BlackPixel(display, screen));
  const std::vector<uint32_t> before = Grab(display, root, width, height);
  std::printf("ready\n");
  std::fflush(stdout);
  const int64_t deadline = MonotonicMs() + static_cast<int64_t>(timeoutSeconds * 1000);
  while (MonotonicMs() < deadline) {
    const int64_t at = WallMs();
    const std::vector<uint32_t> now = Grab(display, root, width, height);
    bool drawn = false;
    bool seen = false;
    uint32_t firstColour = 0;
    for (size_t i = 0; i < now.size() && i < before.size() && !drawn; ++i) {
      if (now[i] == black || now[i] == before[i])
        continue;
      if (!figure || (seen && now[i] != firstColour))
        drawn = true;
      seen = true;
      firstColour = now[i];
    }
    if (drawn) {
      std::printf("%lld\n", static_cast<long long>(at));
      XCloseDisplay(display);
      return 0;
    }
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  XCloseDisplay(display);
  std::fprintf(stderr, "poromeki-first-pixel: nothing drawn within %.0f s\n", timeoutSeconds);
  return 1;
}
