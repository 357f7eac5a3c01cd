// poromeki-test-window WIDTHxHEIGHT [white|black]: a plain top-level window for the end-to-end
// tests to hand to the saver as a foreign window (as XScreenSaver does).
// poromeki-test-window close ID: asks the window ID to close, as a window manager's close button
// does (a WM_DELETE_WINDOW message), and exits.
//
// The window mode prints the window's
// identifier (0x hex) once it is mapped, then obeys lines on standard input:
//   resize W H    resize the window
//   destroy       destroy the window and exit
// End of input also destroys the window. It selects no input of its own beyond structure
// notices, so it takes nothing from the program drawing on it.
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int AskToClose(const char* idText) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return 1;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::strtoul(idText, nullptr, 0);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "close") == 0)
    return AskToClose(argv[2]);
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
