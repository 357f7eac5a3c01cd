// libXrandr and libXinerama, loaded at run time: the functions the X11 saver calls to find its
// monitors, forwarding to the libraries opened on first use (libX11, whose Display they share,
// is the program's own). The idle watcher, which calls none of them, maps neither (nor the
// libXrender that libXrandr brings). Without a library the extension counts as absent: one
// clock on the whole screen.
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include "run_time_library.h"

namespace {

const poromeki::RunTimeLibrary& Xrandr() {
  static const poromeki::RunTimeLibrary library("libXrandr.so.2");
  return library;
}

const poromeki::RunTimeLibrary& Xinerama() {
  static const poromeki::RunTimeLibrary library("libXinerama.so.1");
  return library;
}

}  // namespace

Bool XRRQueryExtension(Display* dpy, int* event_base_return, int* error_base_return) {
  POROMEKI_RUN_TIME_FUNCTION(Xrandr(), XRRQueryExtension);
  return fn != nullptr ? fn(dpy, event_base_return, error_base_return) : False;
}
Status XRRQueryVersion(Display* dpy, int* major_version_return, int* minor_version_return) {
  POROMEKI_RUN_TIME_FUNCTION(Xrandr(), XRRQueryVersion);
  return fn != nullptr ? fn(dpy, major_version_return, minor_version_return) : 0;
}
void XRRSelectInput(Display* dpy, Window window, int mask) {
  POROMEKI_RUN_TIME_FUNCTION(Xrandr(), XRRSelectInput);
  if (fn != nullptr)
    fn(dpy, window, mask);
}
int XRRUpdateConfiguration(XEvent* event) {
  POROMEKI_RUN_TIME_FUNCTION(Xrandr(), XRRUpdateConfiguration);
  return fn != nullptr ? fn(event) : 0;
}
XRRMonitorInfo* XRRGetMonitors(Display* dpy, Window window, Bool get_active, int* nmonitors) {
  POROMEKI_RUN_TIME_FUNCTION(Xrandr(), XRRGetMonitors);
  if (fn != nullptr)
    return fn(dpy, window, get_active, nmonitors);
  *nmonitors = 0;
  return nullptr;
}
void XRRFreeMonitors(XRRMonitorInfo* monitors) {
  POROMEKI_RUN_TIME_FUNCTION(Xrandr(), XRRFreeMonitors);
  if (fn != nullptr)
    fn(monitors);
}

Bool XineramaQueryExtension(Display* dpy, int* event_base, int* error_base) {
  POROMEKI_RUN_TIME_FUNCTION(Xinerama(), XineramaQueryExtension);
  return fn != nullptr ? fn(dpy, event_base, error_base) : False;
}
Bool XineramaIsActive(Display* dpy) {
  POROMEKI_RUN_TIME_FUNCTION(Xinerama(), XineramaIsActive);
  return fn != nullptr ? fn(dpy) : False;
}
XineramaScreenInfo* XineramaQueryScreens(Display* dpy, int* number) {
  POROMEKI_RUN_TIME_FUNCTION(Xinerama(), XineramaQueryScreens);
  if (fn != nullptr)
    return fn(dpy, number);
  *number = 0;
  return nullptr;
}
