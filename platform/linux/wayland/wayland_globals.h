// The compositor's globals as the Wayland saver binds them from the registry (the compositor,
// shared memory, subsurfaces, the viewporter, the seat, the shells), its
// outputs as they come and go.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wayland_shm_buffers.h"

struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;

namespace poromeki {

class WaylandGlobals;

// One output: where it stands in the compositor's space, and its scale.
struct WaylandOutput {
  WaylandGlobals* globals = nullptr;
  wl_output* output = nullptr;
  uint32_t name = 0;     // the registry's name
  int32_t x = 0, y = 0;  // position in the compositor's space
  int32_t scale = 1;
  bool done = false;
};

class WaylandGlobals {
 public:
  // What the saver hears of the globals as they come and go.
  class Listener {
   public:
    virtual ~Listener() = default;
    // The first seat, bound: its listener is added at once, so none of its events is missed.
    virtual void SeatBound(wl_seat* seat) = 0;
    // An output's description is complete (at first, and after each change).
    virtual void OutputReady(WaylandOutput* output) = 0;
    // An output goes; it is released after this.
    virtual void OutputGone(WaylandOutput* output) = 0;
  };

  // `noLayerShell`: the layer shell is not bound even where offered.
  WaylandGlobals(wl_display* display, bool noLayerShell, Listener& listener);
  ~WaylandGlobals();
  WaylandGlobals(const WaylandGlobals&) = delete;
  WaylandGlobals& operator=(const WaylandGlobals&) = delete;

  // Asks the registry for the globals: they are bound as the next round trip brings them.
  void Listen();
  PieceGlobals Pieces() const { return {shm, compositor, subcompositor, viewporter}; }
  // The clock can be shown in pieces (the compositor scales buffers, and has subsurfaces).
  bool CanShowPieces() const { return viewporter != nullptr && subcompositor != nullptr; }

  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wp_viewporter* viewporter = nullptr;
  xdg_wm_base* wmBase = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  bool serverDecorations = false;  // the compositor offers xdg-decoration
  std::vector<std::unique_ptr<WaylandOutput>> outputs;

 private:
  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
  static void OnGlobalRemove(void* data, wl_registry* registry, uint32_t name);
  static void OnOutputDone(void* data, wl_output* output);

  wl_display* display_;
  bool noLayerShell_;
  Listener& listener_;
  wl_registry* registry_ = nullptr;
  bool seatBound_ = false;
};

}  // namespace poromeki
