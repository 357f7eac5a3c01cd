// poromeki-test-window WIDTHxHEIGHT [white|black]: a plain top-level window for the end-to-end
// tests to hand to the saver as a foreign window (as XScreenSaver does). Prints the window's
// identifier (0x hex) once it is mapped, then obeys lines on standard input:
//   resize W H    resize the window
//   destroy       destroy the window and exit
// End of input also destroys the window. It selects no input of its own beyond structure
// notices, so it takes nothing from the program drawing on it.
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  unsigned width = 0, height = 0;
  if (argc < 2 || std::sscanf(argv[1], "%ux%u", &width, &height) != 2 || width == 0 ||
      height == 0) {
    std::fprintf(stderr, "usage: poromeki-test-window WIDTHxHEIGHT [white|black]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "poromeki-test-window: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const bool white = argc < 3 || std::strcmp(argv[2], "black") != 0;
  const Window window = XCreateSimpleWindow(
      display, RootWindow(display, screen), 0, 0, width, height, 0, BlackPixel(display, screen),
      white ? WhitePixel(display, screen) : BlackPixel(display, screen));
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify)
      break;
  }
  std::printf("0x%lx\n", window);
  std::fflush(stdout);

  std::string line;
  char buffer[256];
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    pollfd fds[2] = {{0, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0)
      break;
    if (fds[0].revents == 0)
      continue;
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n <= 0)
      break;
    line.append(buffer, static_cast<size_t>(n));
    size_t end;
    bool done = false;
    while ((end = line.find('\n')) != std::string::npos) {
      const std::string command = line.substr(0, end);
      line.erase(0, end + 1);
      unsigned w = 0, h = 0;
      if (std::sscanf(command.c_str(), "resize %u %u", &w, &h) == 2 && w > 0 && h > 0) {
        XResizeWindow(display, window, w, h);
        XSync(display, False);
      } else if (command == "destroy") {
        done = true;
      }
    }
    if (done)
      break;
  }
  XDestroyWindow(display, window);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
