// The compositor's globals bound from the registry, and its outputs.
#include "wayland_globals.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dib_image.h"
// The layer-shell header names a parameter "namespace", a C++ keyword.
#define namespace namespace_
#include "wlr-layer-shell-client.h"
#undef namespace
#include "viewporter-client.h"
#include "xdg-decoration-client.h"
#include "xdg-shell-client.h"

namespace poromeki {
namespace {

// The tests' way to run as on a compositor without the viewporter.
bool NoViewporter() {
  // Only the exact value "1" turns the viewporter off; unset, empty or "0" leaves it in use.
  const char* value = std::getenv("POROMEKI_WAYLAND_NO_VIEWPORTER");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// An output bound at version 3 or later is released (the compositor then forgets it too).
void ReleaseOutput(wl_output* output) {
  // The release request exists from version 3 of wl_output. Sending it on an object bound at
  // version 2 would be a protocol error, so that one is only destroyed on the client's side.
  if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(output);
  else
    wl_output_destroy(output);
}

void OnOutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                      const char*, const char*, int32_t) {
  auto* o = static_cast<WaylandOutput*>(data);
  o->x = x;
  o->y = y;
}
// These handlers do nothing but still need a place in the listener: libwayland aborts when an
// event arrives for a null entry.
void OnOutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OnOutputScale(void* data, wl_output*, int32_t factor) {
  // Held to at least 1, so the scale stays usable as a factor and a divisor.
  static_cast<WaylandOutput*>(data)->scale = std::clamp<int32_t>(factor, 1, kMaxImageScale);
}
void OnOutputName(void*, wl_output*, const char*) {}
void OnOutputDescription(void*, wl_output*, const char*) {}

// The serial goes back unchanged; a client that leaves pings unanswered may be treated as hung by
// the compositor.
void OnPing(void* /*data*/, xdg_wm_base* base, uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener kWmBaseListener = {&OnPing};

}  // namespace

WaylandGlobals::WaylandGlobals(wl_display* display, bool noLayerShell, Listener& listener)
    : display_(display), noLayerShell_(noLayerShell), listener_(listener) {}

void WaylandGlobals::Listen() {
  // Static because libwayland keeps the pointer to the listener and does not copy the table.
  static const wl_registry_listener kRegistryListener = {&WaylandGlobals::OnGlobal,
                                                         &WaylandGlobals::OnGlobalRemove};
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
}

void WaylandGlobals::OnOutputDone(void* data, wl_output*) {
  auto* o = static_cast<WaylandOutput*>(data);
  // Position and scale arrive as separate events and "done" closes the batch, so the listener is
  // told here and not from the single handlers. It runs again after each later change.
  o->done = true;
  o->globals->listener_.OutputReady(o);
}

// Matches each offer by its interface name and ignores the rest. Binding above the offered version
// is a protocol error, hence the minimum with the highest version wanted: a wl_compositor offered
// at 6 is bound at 4, one offered at 3 is bound at 3.
void WaylandGlobals::OnGlobal(void* data, wl_registry* registry, uint32_t name,
                              const char* interface, uint32_t version) {
  auto* g = static_cast<WaylandGlobals*>(data);
  const std::string_view i = interface;
  if (i == wl_compositor_interface.name) {
    g->compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
  } else if (i == wl_shm_interface.name) {
    g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (i == wl_subcompositor_interface.name) {
    g->subcompositor = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  } else if (i == wp_viewporter_interface.name && !NoViewporter()) {
    g->viewporter =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
  } else if (i == wl_seat_interface.name && !g->seatBound_) {
    // The flag is never cleared, so further seats are ignored, even after the first one goes.
    g->seatBound_ = true;
    g->listener_.SeatBound(static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u))));
  } else if (i == xdg_wm_base_interface.name) {
    g->wmBase =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(g->wmBase, &kWmBaseListener, g);
  } else if (i == zwlr_layer_shell_v1_interface.name && !g->noLayerShell_) {
    g->layerShell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min(version, 4u)));
  } else if (i == zxdg_decoration_manager_v1_interface.name) {
    g->serverDecorations = true;  // libdecor asks for them itself
  } else if (i == wl_output_interface.name && version >= 2) {
    // Version 2 brought the scale and done events; without done an output would never become
    // ready, so version 1 is not taken.
    static const wl_output_listener kOutputListener = {
        &OnOutputGeometry, &OnOutputMode, &WaylandGlobals::OnOutputDone,
        &OnOutputScale,    &OnOutputName, &OnOutputDescription};
    // Held by pointer: the listener keeps this address as its data, and it must not move when the
    // vector grows.
    auto o = std::make_unique<WaylandOutput>();
    o->globals = g;
    o->name = name;
    o->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 3u)));
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    g->outputs.push_back(std::move(o));
  }
}

void WaylandGlobals::OnGlobalRemove(void* data, wl_registry* /*registry*/, uint32_t name) {
  auto* g = static_cast<WaylandGlobals*>(data);
  const auto it = std::find_if(g->outputs.begin(), g->outputs.end(),
                               [name](const auto& o) { return o->name == name; });
  // The name may belong to a global other than an output; nothing is done for those.
  if (it == g->outputs.end())
    return;
  // The listener comes first, while the output is still whole, so it can let go of what refers to
  // it; then the proxy goes, and the struct last.
  g->listener_.OutputGone(it->get());
  ReleaseOutput((*it)->output);
  g->outputs.erase(it);
}

WaylandGlobals::~WaylandGlobals() {
  // What was never bound is null and skipped. The seat is not destroyed here, as it was handed to
  // the listener.
  for (auto& o : outputs) ReleaseOutput(o->output);
  outputs.clear();
  if (layerShell != nullptr)
    zwlr_layer_shell_v1_destroy(layerShell);
  if (wmBase != nullptr)
    xdg_wm_base_destroy(wmBase);
  if (viewporter != nullptr)
    wp_viewporter_destroy(viewporter);
  if (subcompositor != nullptr)
    wl_subcompositor_destroy(subcompositor);
  if (shm != nullptr)
    wl_shm_destroy(shm);
  if (compositor != nullptr)
    wl_compositor_destroy(compositor);
  if (registry_ != nullptr)
    wl_registry_destroy(registry_);
}

}  // namespace poromeki
