// poromeki: the sprite clock as an X11 screen saver (an XScreenSaver hack), as a Wayland screen
// saver (an overlay on every output), and in a window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "x11_options.h"
#include "wayland_saver.h"
#include "x11_saver.h"

#ifndef POROMEKI_VERSION
#define POROMEKI_VERSION "0.5.1"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const poromeki::ParsedSaverOptions parsed =
      poromeki::ParseSaverOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "poromeki: %s\n%s", parsed.error.c_str(), poromeki::kSaverUsage);
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(poromeki::kSaverUsage, stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::puts("poromeki " POROMEKI_VERSION);
    return 0;
  }
  if (poromeki::ChooseBackend(parsed.options, std::getenv("WAYLAND_DISPLAY")) ==
      poromeki::SaverBackend::kWayland)
    return poromeki::RunWaylandSaver(parsed.options);
  return poromeki::RunX11Saver(parsed.options);
}
