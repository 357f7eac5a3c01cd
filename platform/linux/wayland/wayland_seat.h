// The Wayland saver's seat: its keyboard, pointer and touch, mapped onto the shared run's closing
// rules (a key, a button, a touch, a pointer moved far; in a window of its own, q and Esc).
#pragma once

#include <cstdint>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct wl_touch;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace poromeki {

class SaverRun;

class WaylandSeat {
 public:
  // Where the saver's surfaces stand.
  class Surfaces {
   public:
    virtual ~Surfaces() = default;
    // Whether `surface` is one of the saver's, and its top left in the compositor's space (a
    // window: its own coordinates, 0,0).
    virtual bool SurfaceOrigin(wl_surface* surface, int64_t* x, int64_t* y) = 0;
  };

  WaylandSeat(SaverRun& run, Surfaces& surfaces);
  ~WaylandSeat();
  WaylandSeat(const WaylandSeat&) = delete;
  WaylandSeat& operator=(const WaylandSeat&) = delete;

  // The seat bound from the registry (owned from now on).
  void Bind(wl_seat* seat);
  // A surface of the saver's goes: the pointer on it is put somewhere new by the compositor.
  void SurfaceGone(wl_surface* surface);

  // For the listeners.
  SaverRun& run_;
  Surfaces& surfaces_;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_touch* touch_ = nullptr;
  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* xkbState_ = nullptr;
  // The surface the pointer is on, looked up among the saver's at each move, so a surface that
  // went (with its output) is never reached through it.
  wl_surface* pointerOn_ = nullptr;
  bool pointerMoved_ = false;  // the pointer's surface went: its next place is a new start
};

}  // namespace poromeki
