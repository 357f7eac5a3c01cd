// The roles of the saver's surfaces: layer-shell overlays, full-screen xdg-shell toplevels, and a
// window framed by libdecor.
#include "wayland_shells.h"

#include <wayland-client.h>
#include <libdecor.h>

#include <algorithm>
#include <cstdio>

#include "app_id.h"
#include "saver_rules.h"
#include "wayland_screen.h"
#include "window_title.h"
// The layer-shell header names a parameter "namespace", a C++ keyword.
#define namespace namespace_
#include "wlr-layer-shell-client.h"
#undef namespace
#include "xdg-shell-client.h"

namespace poromeki {
namespace {

// An own window's logical size before the compositor says otherwise.
constexpr int32_t kWindowWidth = kOwnWindowWidth;
constexpr int32_t kWindowHeight = kOwnWindowHeight;

// The acknowledgement has to precede the commit that answers this configure, so it comes before
// Layout, which may draw. Setting configured is what lets Layout size the buffers.
void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                      uint32_t height) {
  auto* screen = static_cast<WaylandScreen*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  // The cap is applied while the value is still unsigned: 4294967295 cast first would become -1. A
  // zero passes through, and Layout then returns without drawing.
  screen->logicalWidth = static_cast<int32_t>(std::min<uint32_t>(width, kMaxWindowSide));
  screen->logicalHeight = static_cast<int32_t>(std::min<uint32_t>(height, kMaxWindowSide));
  screen->configured = true;
  screen->Layout();
}

void OnLayerClosed(void* data, zwlr_layer_surface_v1* /*layer*/) {
  auto* screen = static_cast<WaylandScreen*>(data);
  screen->run.verboseLog("an overlay was closed");
  // This destroys the screen, so it must stay the last use of it. Only this overlay goes, while a
  // toplevel's close request quits the whole run.
  screen->host.CloseScreen(screen);
}

const zwlr_layer_surface_v1_listener kLayerListener = {&OnLayerConfigure, &OnLayerClosed};

// Ends a configure sequence: the size that OnToplevelConfigure stored is taken over only now, once
// acknowledged. A pending size of 0x0 leaves the choice to the client, so a surface already at
// 1920x1080 keeps that, and one with no size yet gets the default.
void OnXdgSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto* screen = static_cast<WaylandScreen*>(data);
  xdg_surface_ack_configure(surface, serial);
  if (screen->pendingWidth > 0 && screen->pendingHeight > 0) {
    screen->logicalWidth = screen->pendingWidth;
    screen->logicalHeight = screen->pendingHeight;
  } else if (screen->logicalWidth <= 0 || screen->logicalHeight <= 0) {
    screen->logicalWidth = kWindowWidth;
    screen->logicalHeight = kWindowHeight;
  }
  screen->configured = true;
  screen->Layout();
}

const xdg_surface_listener kXdgSurfaceListener = {&OnXdgSurfaceConfigure};

// The size is only noted here, since it takes effect with the xdg_surface configure that follows.
// Zero, meaning no size asked for, survives the cap and is handled there.
void OnToplevelConfigure(void* data, xdg_toplevel* /*toplevel*/, int32_t width, int32_t height,
                         wl_array* /*states*/) {
  auto* screen = static_cast<WaylandScreen*>(data);
  screen->pendingWidth = std::min(width, kMaxWindowSide);
  screen->pendingHeight = std::min(height, kMaxWindowSide);
}

void OnToplevelClose(void* data, xdg_toplevel* /*toplevel*/) {
  static_cast<WaylandScreen*>(data)->run.Quit("the close request");
}

void OnToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {&OnToplevelConfigure, &OnToplevelClose,
                                                 &OnToplevelBounds, &OnToplevelCapabilities};

// A window's frame (libdecor: the compositor's decorations where it offers them, else its own
// title bar with a close button).
void OnFrameConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  auto* screen = static_cast<WaylandScreen*>(data);
  int width = 0, height = 0;
  // The call returns false when the configure carries no size. The window then keeps the size it
  // has, and only a first configure falls back to the default, adjusted by the scales: sprites at
  // 1 on a buffer scale of 2 give 1024 * 1 / 2 = 512 logical pixels, which is 1024 in the buffer.
  // Multiplying first matters, as 1 / 2 alone would be 0 in integers.
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height) ||
      width <= 0 || height <= 0) {
    // The size is ours to choose: the same cells as 1024 x 768 at the sprites' own scale.
    width = screen->logicalWidth > 0 ? screen->logicalWidth
                                     : kWindowWidth * screen->scale / screen->bufferScale;
    height = screen->logicalHeight > 0 ? screen->logicalHeight
                                       : kWindowHeight * screen->scale / screen->bufferScale;
  }
  screen->logicalWidth = std::min(width, kMaxWindowSide);
  screen->logicalHeight = std::min(height, kMaxWindowSide);
  // The frame is told the capped size, the same one Layout uses, so the decorations fit the
  // content. The commit also answers the configuration, so it has to come before Layout draws at
  // the new size.
  libdecor_state* state = libdecor_state_new(screen->logicalWidth, screen->logicalHeight);
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  screen->configured = true;
  screen->Layout();
}

void OnFrameClose(libdecor_frame* /*frame*/, void* data) {
  static_cast<WaylandScreen*>(data)->run.Quit("the close request");
}

// libdecor asks for this when a change of its own, such as the place of its decorations, takes
// effect only with a commit of the window's surface.
void OnFrameCommit(libdecor_frame* /*frame*/, void* data) {
  wl_surface_commit(static_cast<WaylandScreen*>(data)->surface);
}

void OnFrameDismissPopup(libdecor_frame*, const char*, void*) {}

// libdecor's interfaces end in reserved members, left empty.
libdecor_frame_interface MakeFrameInterface() {
  // The braces zero every member, so those not assigned below are null.
  libdecor_frame_interface frame{};
  frame.configure = &OnFrameConfigure;
  frame.close = &OnFrameClose;
  frame.commit = &OnFrameCommit;
  frame.dismiss_popup = &OnFrameDismissPopup;
  return frame;
}
// libdecor keeps the pointer it is given, so the table has to live as long as the frames do.
libdecor_frame_interface kFrameInterface = MakeFrameInterface();

// The error is only printed; the run is not ended from here.
void OnDecorError(libdecor* /*context*/, libdecor_error /*error*/, const char* message) {
  std::fprintf(stderr, "poromeki: window decorations: %s\n", message);
}

libdecor_interface MakeDecorInterface() {
  libdecor_interface decor{};
  decor.error = &OnDecorError;
  return decor;
}
libdecor_interface kDecorInterface = MakeDecorInterface();

}  // namespace

// Gives the surface its overlay role and its settings but does not commit them. The first
// configure comes only after the surface has been committed without a buffer, and drawing has to
// wait for it.
void MakeOverlay(WaylandScreen& screen, zwlr_layer_shell_v1* shell, const WaylandOutput& output) {
  screen.layer = zwlr_layer_shell_v1_get_layer_surface(
      shell, screen.surface, output.output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "poromeki");
  zwlr_layer_surface_v1_add_listener(screen.layer, &kLayerListener, &screen);
  zwlr_layer_surface_v1_set_anchor(
      screen.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                        ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // A size of 0 leaves that side to the compositor, which is allowed only when the surface is
  // anchored to both opposite edges, as it is above. The real size arrives in OnLayerConfigure.
  zwlr_layer_surface_v1_set_size(screen.layer, 0, 0);
  // With -1 the overlay ignores the space that panels reserve and reaches the output's edges; 0
  // would keep it clear of them.
  zwlr_layer_surface_v1_set_exclusive_zone(screen.layer, -1);
  // The overlay takes the keyboard focus, so key presses reach the seat without a click first.
  zwlr_layer_surface_v1_set_keyboard_interactivity(screen.layer, 1);  // exclusive
}

// The toplevel is made from the xdg_surface, and each has its own listener: one notes the size,
// the other applies it. The surface still needs a commit without a buffer before the first
// configure comes.
void MakeFullScreenToplevel(WaylandScreen& screen, xdg_wm_base* base, const WaylandOutput& output) {
  screen.xdgSurface = xdg_wm_base_get_xdg_surface(base, screen.surface);
  xdg_surface_add_listener(screen.xdgSurface, &kXdgSurfaceListener, &screen);
  screen.toplevel = xdg_surface_get_toplevel(screen.xdgSurface);
  xdg_toplevel_add_listener(screen.toplevel, &kToplevelListener, &screen);
  xdg_toplevel_set_title(screen.toplevel, SaverWindowTitle());
  xdg_toplevel_set_app_id(screen.toplevel, kAppId);
  xdg_toplevel_set_fullscreen(screen.toplevel, output.output);
}

libdecor* OpenDecorations(wl_display* display) {
  return libdecor_new(display, &kDecorInterface);
}

// The screen's address becomes the callbacks' data, so the screen must not move while it has the
// frame. Title and id are set before the frame is mapped, so the window appears with them.
void MakeWindow(WaylandScreen& screen, libdecor* decorations) {
  screen.frame = libdecor_decorate(decorations, screen.surface, &kFrameInterface, &screen);
  libdecor_frame_set_title(screen.frame, SaverWindowTitle());
  libdecor_frame_set_app_id(screen.frame, kAppId);
  libdecor_frame_map(screen.frame);
}

// Runs before the wl_surface is destroyed, as a role object must not outlive its surface. A screen
// holds only the objects of the role it was given, so the others are null and skipped.
void EndRole(WaylandScreen& screen) {
  if (screen.frame != nullptr)
    libdecor_frame_unref(screen.frame);
  // xdg-shell makes it a protocol error to destroy an xdg_surface before its toplevel, so this
  // order must stay.
  if (screen.toplevel != nullptr)
    xdg_toplevel_destroy(screen.toplevel);
  if (screen.xdgSurface != nullptr)
    xdg_surface_destroy(screen.xdgSurface);
  if (screen.layer != nullptr)
    zwlr_layer_surface_v1_destroy(screen.layer);
  // Cleared so that a second call finds nothing left to destroy.
  screen.frame = nullptr;
  screen.toplevel = nullptr;
  screen.xdgSurface = nullptr;
  screen.layer = nullptr;
}

}  // namespace poromeki
