// The X11 saver: the window it draws on, X's events mapped onto the shared run (closing rules,
// close requests, a foreign window's size and end), and the run's steps on that one window.
#include "x11_saver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "saver_run.h"
#include "x11_drawing.h"
#include "x11_window.h"

namespace poromeki {
namespace {

// X reports errors through one process-wide handler with no user data; it only notes that the
// window drawn on has gone (a foreign window can be destroyed at any moment).
struct XErrorRecord {
  Window watched = 0;
  bool windowGone = false;
};
XErrorRecord* gXErrors = nullptr;

int OnXError(Display* /*display*/, XErrorEvent* error) {
  if (gXErrors != nullptr && error->resourceid == gXErrors->watched &&
      (error->error_code == BadWindow || error->error_code == BadDrawable))
    gXErrors->windowGone = true;
  return 0;
}

// One X window's clock.
class X11Screen : public SaverScreen {
 public:
  X11Screen(const SaverOptions& options, Display* display, SaverWindow& window)
      : colours_(display, window.visual, window.colormap),
        platform_(display, window.window, colours_.Pixel(0x000000)),
        loader_(display, window.window, window.visual, window.depth, colours_, options.spritesDir,
                window.scale) {}
  TickPlatform& Platform() override { return platform_; }
  FrameLoader& Loader() override { return loader_; }
  X11TickPlatform& x11() { return platform_; }
  unsigned long Black() { return colours_.Pixel(0x000000); }

 private:
  X11Colours colours_;
  X11TickPlatform platform_;
  X11FrameLoader loader_;
};

// The X connection as the shared loop waits on it, and the mapping of X's events onto the run.
class X11Display : public SaverDisplay {
 public:
  X11Display(SaverRun& run, Display* display, SaverWindow& window, X11Screen& screen,
             XErrorRecord& errors)
      : run_(run), display_(display), window_(window), screen_(screen), errors_(errors) {}

  int Fd() override { return ConnectionNumber(display_); }
  void DispatchPending() override {
    while (!run_.quitting() && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      OnXEvent(event);
    }
    if (errors_.windowGone)
      run_.Quit("the window is gone");
  }
  bool PrepareToWait() override {
    XFlush(display_);
    return XPending(display_) == 0;
  }
  bool FinishWait(short revents) override { return (revents & (POLLHUP | POLLERR)) == 0; }

 private:
  void OnXEvent(XEvent& event);
  void OnKey(XKeyEvent& event);

  SaverRun& run_;
  Display* display_;
  SaverWindow& window_;
  X11Screen& screen_;
  XErrorRecord& errors_;
  bool grabbed_ = false;
};

void X11Display::OnXEvent(XEvent& event) {
  switch (event.type) {
    case ConfigureNotify:
      if (event.xconfigure.window == window_.window)
        screen_.x11().SetClientSize(event.xconfigure.width, event.xconfigure.height);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_.window)
        run_.Quit("the window was destroyed");
      break;
    case MapNotify:
      if (window_.fullscreen && !grabbed_) {
        int x = 0, y = 0;
        GrabForFullscreen(display_, window_, &x, &y);
        run_.SetPointerReference(x, y);
        grabbed_ = true;
        run_.Log("full screen: keyboard and pointer taken, pointer at %d,%d", x, y);
      }
      break;
    case ClientMessage:
      if (window_.own && static_cast<Atom>(event.xclient.data.l[0]) == window_.wmDeleteWindow)
        run_.Quit("the close request");
      break;
    case KeyPress:
      OnKey(event.xkey);
      break;
    case ButtonPress:
      run_.OnButton();
      break;
    case MotionNotify:
      run_.OnPointer(event.xmotion.x_root, event.xmotion.y_root);
      break;
    default:
      break;
  }
}

void X11Display::OnKey(XKeyEvent& event) {
  const KeySym key = XLookupKeysym(&event, 0);
  run_.OnKey(window_.own && (key == XK_q || key == XK_Q || key == XK_Escape));
}

// The creation steps on the window, then the shared loop.
int RunOnWindow(const SaverOptions& options, Display* display, SaverWindow& window, int signalFd) {
  XErrorRecord errors{window.window, false};
  gXErrors = &errors;
  int status = 0;
  {
    SaverRun run(options, signalFd, window.fullscreen);
    X11Screen screen(options, display, window);
    screen.x11().SetClientSize(window.width, window.height);
    if (!window.own) {
      XSetWindowBackground(display, window.window, screen.Black());
      XClearWindow(display, window.window);
    }
    run.Log("window 0x%lx, %dx%d, depth %d, %s%s, scale %d", window.window, window.width,
            window.height, window.depth, window.own ? "own" : "foreign",
            window.preview ? ", preview" : "", window.scale);
    run.LoadSettings();
    run.AddScreen(&screen);
    run.Begin(window.preview, static_cast<uintptr_t>(window.window));
    X11Display x11(run, display, window, screen, errors);
    status = run.Loop(x11);
    run.RemoveScreen(&screen);
  }
  XSync(display, False);
  gXErrors = nullptr;
  return status;
}

}  // namespace

int RunX11Saver(const SaverOptions& options) {
  // SIGTERM (XScreenSaver's way of ending a hack) and SIGINT arrive as readable data for the
  // loop; blocked before any thread starts, so every thread leaves them to the loop.
  const int signalFd = OpenSignalFd();
  if (signalFd < 0)
    return 1;

  Display* display = XOpenDisplay(options.display ? options.display->c_str() : nullptr);
  if (display == nullptr) {
    const char* name = options.display ? options.display->c_str() : std::getenv("DISPLAY");
    std::fprintf(stderr, "poromeki: cannot open the X display %s\n",
                 name != nullptr && *name != '\0' ? name : "(DISPLAY is not set)");
    close(signalFd);
    return 1;
  }
  XSetErrorHandler(&OnXError);
  SaverWindow window;
  std::string error;
  int status = 1;
  if (OpenSaverWindow(display, options, &window, &error)) {
    status = RunOnWindow(options, display, window, signalFd);
    CloseSaverWindow(display, window);
  } else {
    std::fprintf(stderr, "poromeki: %s\n", error.c_str());
  }
  XCloseDisplay(display);
  close(signalFd);
  return status;
}

}  // namespace poromeki
