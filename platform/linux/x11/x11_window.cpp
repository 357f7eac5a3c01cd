// Finding, making and releasing the saver's window (its own with title and icon), and the scale
// its screen asks for.
#include "x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "app_id.h"
#include "saver_rules.h"
#include "sprite_data.h"
#include "window_title.h"

namespace poromeki {
namespace {

// The title in the user's language: _NET_WM_NAME in UTF-8, WM_NAME as the locale allows (Latin-1
// text, else compound text), and the class as the desktop entry is named.
void SetTitles(Display* display, Window window) {
  const char* title = SaverWindowTitle();
  char* list[] = {const_cast<char*>(title)};
  XTextProperty name{};
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &name) >= Success) {
    XSetWMName(display, window, &name);
    XFree(name.value);
  } else {
    XStoreName(display, window, "Poromeki");
  }
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  XClassHint hint;
  std::string id = kAppId;  // both parts, as the desktop entry is named
  hint.res_name = id.data();
  hint.res_class = id.data();
  XSetClassHint(display, window, &hint);
}

// The application icon as _NET_WM_ICON: for each size, its width, its height, then its pixels as
// ARGB, one CARDINAL (a long, for Xlib) each.
void SetIcon(Display* display, Window window) {
  std::vector<long> data;
  for (const int size : {16, 32, 64}) {
    const std::span<const uint8_t> rgba = AppIconPixels(size);
    if (rgba.size() != static_cast<size_t>(size) * size * 4)
      continue;
    data.push_back(size);
    data.push_back(size);
    for (size_t i = 0; i < rgba.size(); i += 4) {
      const unsigned long argb = (static_cast<unsigned long>(rgba[i + 3]) << 24) |
                                 (static_cast<unsigned long>(rgba[i]) << 16) |
                                 (static_cast<unsigned long>(rgba[i + 1]) << 8) | rgba[i + 2];
      data.push_back(static_cast<long>(argb));
    }
  }
  if (data.empty())
    return;
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

Cursor MakeBlankCursor(Display* display, Window window) {
  static const char kNoBits[1] = {0};
  const Pixmap empty = XCreateBitmapFromData(display, window, kNoBits, 1, 1);
  XColor black{};
  const Cursor cursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
  XFreePixmap(display, empty);
  return cursor;
}

// An own window at scale N is N times 1024 x 768, as large as the same window at 96 dpi looks,
// but never larger than the screen.
bool MakeOwnWindow(Display* display, bool fullscreen, X11TargetWindow* w) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  w->own = true;
  w->fullscreen = fullscreen;
  w->visual = DefaultVisual(display, screen);
  w->depth = DefaultDepth(display, screen);
  w->colormap = DefaultColormap(display, screen);
  const int32_t screenWidth = DisplayWidth(display, screen);
  const int32_t screenHeight = DisplayHeight(display, screen);
  w->width = fullscreen ? screenWidth : std::min(kOwnWindowWidth * w->scale, screenWidth);
  w->height = fullscreen ? screenHeight : std::min(kOwnWindowHeight * w->scale, screenHeight);

  XSetWindowAttributes a{};
  a.background_pixel = BlackPixel(display, screen);
  a.border_pixel = BlackPixel(display, screen);
  unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask;
  // Its first exposure says it is on the screen: the clock is drawn then.
  a.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask;
  if (fullscreen) {
    a.event_mask |= ButtonPressMask | PointerMotionMask;
    a.override_redirect = True;
    mask |= CWOverrideRedirect;
  }
  w->window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(w->width),
                            static_cast<unsigned>(w->height), 0, CopyFromParent, InputOutput,
                            CopyFromParent, mask, &a);
  SetTitles(display, w->window);
  SetIcon(display, w->window);
  w->wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, w->window, &w->wmDeleteWindow, 1);
  if (fullscreen) {
    // For a window manager that looks anyway; without one the window is simply on top.
    Atom state = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, w->window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&state), 1);
    w->blankCursor = MakeBlankCursor(display, w->window);
    XDefineCursor(display, w->window, w->blankCursor);
  }
  XMapRaised(display, w->window);
  return true;
}

// The screen's resource database (the root window's RESOURCE_MANAGER, with the screen's own
// SCREEN_RESOURCES over it, as xrdb leaves them) asked for Xft.dpi, turned into the scale.
int32_t ScaleFromResources(Display* display, Screen* screen) {
  XrmInitialize();
  XrmDatabase db = nullptr;
  if (const char* all = XResourceManagerString(display); all != nullptr)
    db = XrmGetStringDatabase(all);
  if (char* own = XScreenResourceString(screen); own != nullptr) {
    XrmDatabase screenDb = XrmGetStringDatabase(own);
    XFree(own);
    if (screenDb != nullptr)
      XrmMergeDatabases(screenDb, &db);  // the screen's own values win
  }
  if (db == nullptr)
    return ScaleFromXftDpi(nullptr);
  char* type = nullptr;
  XrmValue value{};
  std::string dpi;
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
    dpi = value.addr;
  XrmDestroyDatabase(db);
  return ScaleFromXftDpi(dpi.empty() ? nullptr : dpi.c_str());
}

bool UseForeignWindow(Display* display, Window window, bool isRoot, bool fromWindowIdOption,
                      X11TargetWindow* w, std::string* error) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    *error = "there is no window 0x" + [&] {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%lx", window);
      return std::string(buffer);
    }();
    return false;
  }
  w->window = window;
  w->root = isRoot;
  w->visual = attributes.visual;
  w->depth = attributes.depth;
  w->colormap =
      attributes.colormap != 0 ? attributes.colormap : DefaultColormapOfScreen(attributes.screen);
  w->width = attributes.width;
  w->height = attributes.height;
  w->preview = IsPreviewWindow(isRoot, fromWindowIdOption, w->width, w->height);
  // Only the structure notices (resize, map, destruction) and the exposures (the clock is drawn
  // again where the server cleared it), which any number of clients may take; its input stays
  // with whoever owns the window.
  XSelectInput(display, window, StructureNotifyMask | ExposureMask);
  // Asked again now that a later map is reported (a window mapped but inside an unmapped parent
  // is drawn on as well: nothing would report its parent's map).
  if (XGetWindowAttributes(display, window, &attributes) != 0)
    w->shown = attributes.map_state != IsUnmapped;
  return true;
}

}  // namespace

bool OpenTargetWindow(Display* display, const SaverOptions& options, X11TargetWindow* w,
                      std::string* error) {
  // The scale of the screen the window is on: the default screen for an own window, the
  // window's for a foreign one.
  Screen* screen = DefaultScreenOfDisplay(display);
  if (options.target == SaverTarget::kRoot || options.target == SaverTarget::kWindowId) {
    const Window given =
        options.target == SaverTarget::kRoot ? DefaultRootWindow(display) : options.windowId;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, given, &attributes) != 0)
      screen = attributes.screen;
  }
  w->scale = options.scale ? *options.scale : ScaleFromResources(display, screen);
  bool ok = false;
  switch (options.target) {
    case SaverTarget::kRoot:
      ok = UseForeignWindow(display, DefaultRootWindow(display), true, false, w, error);
      break;
    case SaverTarget::kWindowId:
      ok = UseForeignWindow(display, options.windowId, false, options.windowIdOption, w, error);
      break;
    case SaverTarget::kOwnWindow:
    case SaverTarget::kFullscreen:
      ok = MakeOwnWindow(display, options.target == SaverTarget::kFullscreen, w);
      break;
  }
  if (!ok)
    return false;
  XFlush(display);
  return true;
}

void GrabForFullscreen(Display* display, const X11TargetWindow& w, int* x, int* y) {
  XGrabKeyboard(display, w.window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
  XGrabPointer(display, w.window, True, ButtonPressMask | PointerMotionMask, GrabModeAsync,
               GrabModeAsync, None, w.blankCursor, CurrentTime);
  Window root = 0, child = 0;
  int winX = 0, winY = 0;
  unsigned int buttons = 0;
  XQueryPointer(display, w.window, &root, &child, x, y, &winX, &winY, &buttons);
}

void CloseTargetWindow(Display* display, X11TargetWindow& w) {
  if (!w.own)
    return;
  if (w.fullscreen) {
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
  }
  XDestroyWindow(display, w.window);
  if (w.blankCursor != 0)
    XFreeCursor(display, w.blankCursor);
  w.window = 0;
  XFlush(display);
}

}  // namespace poromeki
