// The X11 saver: the window it draws on, X's events mapped onto the shared run (closing rules,
// close requests, a foreign window's size and end, the exposures and maps that lose the clock's
// picture), and the run's steps on that window, with a clock of its own for each monitor
// (XRandR's, or Xinerama's heads where those are more) the root window or a full-screen window
// covers.
#include "x11_saver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "saver_rules.h"
#include "saver_run.h"
#include "settings_store.h"
#include "x11_drawing.h"
#include "x11_monitors.h"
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
  X11Screen(const SaverOptions& options, Display* display, X11TargetWindow& window)
      : window_(window),
        colours_(display, window.visual, window.colormap),
        platform_(display, window.window, colours_.Pixel(0x000000)),
        loader_(display, window.window, window.visual, window.depth, colours_, options.spritesDir,
                window.scale) {}
  TickPlatform& Platform() override { return platform_; }
  FrameLoader& Loader() override { return loader_; }
  bool ReadyToDraw() override { return window_.shown; }
  X11TickPlatform& x11() { return platform_; }

 private:
  const X11TargetWindow& window_;
  X11Colours colours_;
  X11TickPlatform platform_;
  X11FrameLoader loader_;
};

// The clocks on the window: one per monitor that the root window or a full-screen window of the
// saver's own covers (each in its own area, with its own animation), else one on the whole window;
// or, as the settings' monitors choice says, one across the whole window, or one on the main
// monitor only (RandR's primary one, else the first), the others left black.
// The monitors are XRandR's, or Xinerama's heads where the server has more of those (a Xinerama
// server without RandR monitors, such as Xephyr +xinerama). Under XScreenSaver, which gives each
// monitor a window of its own, that is one.
class X11Screens {
 public:
  X11Screens(const SaverOptions& options, Display* display, X11TargetWindow& window, SaverRun& run)
      : options_(options),
        display_(display),
        window_(window),
        run_(run),
        choice_(EffectiveMonitors(run.settings(), kLinuxMonitorsDefault)) {
    if (!window.root && !window.fullscreen)
      return;
    run_.verboseLog("monitors: %s", choice_ == MonitorsOneAcross  ? "one across"
                                    : choice_ == MonitorsMainOnly ? "main only"
                                                                  : "each");
    int error = 0, major = 0, minor = 0;
    if (XRRQueryExtension(display, &randrEvents_, &error) &&
        XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
      randr_ = true;
      XRRSelectInput(display, DefaultRootWindow(display),
                     RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
      // A monitor set with `xrandr --setmonitor` is announced only by the root window's
      // configure notice.
      if (!window.root)
        XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
    }
    int xineramaEvents = 0;
    xinerama_ =
        XineramaQueryExtension(display, &xineramaEvents, &error) && XineramaIsActive(display);
  }
  ~X11Screens() { RemoveAll(); }
  X11Screens(const X11Screens&) = delete;
  X11Screens& operator=(const X11Screens&) = delete;

  // The window's new size.
  void Resize(int32_t width, int32_t height) {
    window_.width = width;
    window_.height = height;
    Layout();
  }

  // The root window's size as the server has it now. A notice of the root's or of RandR's screen
  // size is not taken at its word: Xephyr +xinerama gives its RandR screen (and the root's
  // configure notice after a RandR request) the first head's size, while the root keeps the
  // size of all the heads.
  void ResizeRootFromServer() {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display_, window_.window, &root, &x, &y, &width, &height, &border, &depth))
      return;
    run_.verboseLog("the screen is %ux%u", width, height);
    Resize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  }

  // The areas for the window's size and the monitors as they are now. A clock keeps its animation
  // while the number of areas stays, and the old place of an area that moved or changed size is
  // cleared; a change in that number clears the window and gives every area a new clock.
  void Layout() {
    size_t main = 0;
    const std::vector<ScreenArea> monitors = QueryMonitors(&main);
    const std::vector<ScreenArea> areas =
        ChosenClockAreas(choice_, monitors, main, window_.width, window_.height);
    if (areas == areas_)
      return;
    const bool rebuild = areas.size() != screens_.size();
    if (rebuild) {
      RemoveAll();
      if (!areas_.empty())
        XClearWindow(display_, window_.window);
    } else {
      for (size_t i = 0; i < areas.size(); ++i) {
        const ScreenArea& old = areas_[i];
        if (old != areas[i] && old.width > 0 && old.height > 0) {
          XClearArea(display_, window_.window, old.x, old.y, static_cast<unsigned>(old.width),
                     static_cast<unsigned>(old.height), False);
          run_.Redraw(screens_[i].get());
        }
      }
    }
    areas_ = areas;
    for (size_t i = 0; i < areas_.size(); ++i) {
      const ScreenArea& a = areas_[i];
      if (rebuild) {
        screens_.push_back(std::make_unique<X11Screen>(options_, display_, window_));
      }
      screens_[i]->x11().SetArea(a.x, a.y, a.width, a.height);
      if (rebuild) {
        run_.AddScreen(screens_[i].get());
      }
      if (areas_.size() > 1 || rebuild)
        run_.verboseLog("clock %zu of %zu: %dx%d+%d+%d", i + 1, areas_.size(), a.width, a.height,
                        a.x, a.y);
    }
  }

  // XRandR's notices of a change of the monitors.
  bool OnEvent(XEvent& event) {
    if (!randr_)
      return false;
    if (event.type == randrEvents_ + RRScreenChangeNotify) {
      XRRUpdateConfiguration(&event);
      if (window_.root)
        ResizeRootFromServer();
      else
        Layout();
      return true;
    }
    if (event.type == randrEvents_ + RRNotify ||
        (!window_.root && event.type == ConfigureNotify &&
         event.xconfigure.window == DefaultRootWindow(display_))) {
      Layout();
      return true;
    }
    return false;
  }

  // The window lost its picture (exposed, or mapped again): every clock on it is drawn again.
  void Redraw() {
    for (auto& screen : screens_) run_.Redraw(screen.get());
  }

  void RemoveAll() {
    for (auto& screen : screens_) run_.RemoveScreen(screen.get());
    screens_.clear();
  }

 private:
  // The monitors as they are now (PickMonitors), and which is the main one (MainMonitor); none
  // where the window does not follow them.
  std::vector<ScreenArea> QueryMonitors(size_t* main) {
    std::vector<ScreenArea> monitors, heads;
    std::optional<size_t> primary;
    int count = 0;
    if (randr_) {
      XRRMonitorInfo* info = XRRGetMonitors(display_, DefaultRootWindow(display_), True, &count);
      for (int i = 0; info != nullptr && i < count; ++i) {
        if (info[i].primary && !primary)
          primary = monitors.size();
        monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height});
      }
      if (info != nullptr)
        XRRFreeMonitors(info);
    }
    if (xinerama_) {
      XineramaScreenInfo* info = XineramaQueryScreens(display_, &count);
      for (int i = 0; info != nullptr && i < count; ++i)
        heads.push_back({info[i].x_org, info[i].y_org, info[i].width, info[i].height});
      if (info != nullptr)
        XFree(info);
    }
    *main = MainMonitor(monitors, heads, primary);
    return PickMonitors(monitors, heads);
  }

  const SaverOptions& options_;
  Display* display_;
  X11TargetWindow& window_;
  SaverRun& run_;
  bool randr_ = false;     // RandR 1.5's monitors and their change notices
  bool xinerama_ = false;  // Xinerama's heads
  int randrEvents_ = 0;
  MonitorChoice choice_;  // the settings' monitors choice (each monitor where the file has none)
  std::vector<ScreenArea> areas_;
  std::vector<std::unique_ptr<X11Screen>> screens_;
};

// The X connection as the shared loop waits on it, and the mapping of X's events onto the run.
class X11Display : public SaverDisplay {
 public:
  X11Display(SaverRun& run, Display* display, X11TargetWindow& window, X11Screens& screens,
             XErrorRecord& errors)
      : run_(run), display_(display), window_(window), screens_(screens), errors_(errors) {}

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
  X11TargetWindow& window_;
  X11Screens& screens_;
  XErrorRecord& errors_;
  bool grabbed_ = false;
};

void X11Display::OnXEvent(XEvent& event) {
  if (screens_.OnEvent(event))
    return;
  switch (event.type) {
    case ConfigureNotify:
      if (event.xconfigure.window == window_.window && window_.root)
        screens_.ResizeRootFromServer();
      else if (event.xconfigure.window == window_.window)
        screens_.Resize(event.xconfigure.width, event.xconfigure.height);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_.window)
        run_.Quit("the window was destroyed");
      break;
    case Expose:
      if (event.xexpose.window != window_.window)
        break;
      if (window_.shown) {
        screens_.Redraw();  // uncovered, resized: the server laid the background over the clock
      } else {
        window_.shown = true;
        run_.verboseLog("the window is on the screen");
      }
      break;
    case MapNotify:
      if (event.xmap.window == window_.window && !window_.own) {
        if (window_.shown)
          screens_.Redraw();  // mapped again, its contents gone
        window_.shown = true;
      }
      if (window_.fullscreen && !grabbed_) {
        int x = 0, y = 0;
        GrabForFullscreen(display_, window_, &x, &y);
        run_.SetPointerReference(x, y);
        grabbed_ = true;
        run_.verboseLog("full screen: keyboard and pointer taken, pointer at %d,%d", x, y);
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
  run_.OnKey(window_.own && KeyClosesOwnWindow(static_cast<uint32_t>(key)));
}

// The creation steps on the window, then the shared loop.
int RunOnWindow(const SaverOptions& options, Display* display, X11TargetWindow& window,
                int signalFd) {
  XErrorRecord errors{window.window, false};
  gXErrors = &errors;
  int status = 0;
  {
    SaverRun run(options, signalFd, window.fullscreen);
    X11Colours background(display, window.visual, window.colormap);
    if (!window.own) {
      XSetWindowBackground(display, window.window, background.Pixel(0x000000));
      XClearWindow(display, window.window);
    }
    run.verboseLog("window 0x%lx, %dx%d, depth %d, %s%s, scale %d", window.window, window.width,
                   window.height, window.depth, window.own ? "own" : "foreign",
                   window.preview ? ", preview" : "", window.scale);
    run.LoadSettings();
    X11Screens screens(options, display, window, run);
    screens.Layout();
    run.Begin(window.preview, static_cast<uintptr_t>(window.window));
    X11Display x11(run, display, window, screens, errors);
    status = run.Loop(x11);
    screens.RemoveAll();
  }
  XSync(display, False);
  gXErrors = nullptr;
  return status;
}

}  // namespace

int RunX11Saver(const SaverOptions& options) {
  // SIGTERM (XScreenSaver's way of ending a hack) and SIGINT end the process at once until the
  // loop runs, and then arrive as readable data for it.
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
  X11TargetWindow window;
  std::string error;
  int status = 1;
  if (OpenTargetWindow(display, options, &window, &error)) {
    status = RunOnWindow(options, display, window, signalFd);
    CloseTargetWindow(display, window);
  } else {
    std::fprintf(stderr, "poromeki: %s\n", error.c_str());
  }
  XCloseDisplay(display);
  close(signalFd);
  return status;
}

}  // namespace poromeki
