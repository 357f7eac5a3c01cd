// The roles of the saver's surfaces: a full-screen overlay per output through wlroots' layer
// shell; where there is none, a full-screen xdg-shell toplevel per output; for -window one
// toplevel framed by libdecor (the compositor's decorations where it offers them, else libdecor's
// own title bar with a close button). Their configures size the screen; a close request ends the
// run, an overlay closed by the compositor goes.
#pragma once

struct libdecor;
struct wl_display;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;

namespace poromeki {

class WaylandScreen;
struct WaylandOutput;

// A full-screen overlay on `output`, above everything, taking the keyboard.
void MakeOverlay(WaylandScreen& screen, zwlr_layer_shell_v1* shell, const WaylandOutput& output);
// A full-screen toplevel on `output`.
void MakeFullScreenToplevel(WaylandScreen& screen, xdg_wm_base* base, const WaylandOutput& output);
// libdecor's context on the display, or null where it cannot frame a window.
libdecor* OpenDecorations(wl_display* display);
// A window of its own, framed, mapped.
void MakeWindow(WaylandScreen& screen, libdecor* decorations);
// Ends the screen's role, before its surface goes.
void EndRole(WaylandScreen& screen);

}  // namespace poromeki
