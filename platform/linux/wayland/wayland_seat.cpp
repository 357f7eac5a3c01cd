// The Wayland saver's seat: its keyboard (the keymap through libxkbcommon), pointer and touch,
// mapped onto the shared run's closing rules.
#include "wayland_seat.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

#include "saver_rules.h"
#include "saver_run.h"

namespace poromeki {
namespace {

// Each path closes the descriptor, which is the client's to close once the event arrives. A keymap
// that can't be mapped or compiled leaves the earlier keymap and state in use, since both are
// replaced only after the new one has compiled.
void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto* seat = static_cast<WaylandSeat*>(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
    close(fd);
    return;
  }
  // The mapping outlives the descriptor, so the close can follow at once, whether or not mmap
  // succeeded. Newer versions of the protocol require a private mapping.
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED)
    return;
  // The size counts the terminating zero, which is not part of the keymap's text: 100 characters
  // arrive as size 101, and strnlen gives 100. It also stops at the end of the mapping when there
  // is no terminator.
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(
      seat->xkb_, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (keymap == nullptr)
    return;
  // On the first keymap both are still null, which the unref calls accept.
  xkb_state_unref(seat->xkbState_);
  xkb_keymap_unref(seat->keymap_);
  seat->keymap_ = keymap;
  seat->xkbState_ = xkb_state_new(keymap);
}
void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
// Only presses count, so letting go of a key that was already down does nothing. Every press
// reaches the run, even before a keymap has come; it then goes through as no symbol.
void OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  auto* seat = static_cast<WaylandSeat*>(data);
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED)
    return;
  // Wayland sends evdev key codes, and XKB's are 8 higher: Esc is 1 here and 9 in the keymap, q is
  // 16 and 24. The symbol depends on the modifiers and layout last set by OnModifiers.
  const xkb_keysym_t sym = seat->xkbState_ != nullptr
                               ? xkb_state_key_get_one_sym(seat->xkbState_, key + 8)
                               : XKB_KEY_NoSymbol;
  seat->run_.OnKey(KeyClosesOwnWindow(sym));
}
void OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                 uint32_t locked, uint32_t group) {
  auto* seat = static_cast<WaylandSeat*>(data);
  // The compositor sends the whole modifier state, not changes to it. Its group is the effective
  // layout and goes in as the locked one, with the depressed and latched layouts left at 0.
  if (seat->xkbState_ != nullptr)
    xkb_state_update_mask(seat->xkbState_, depressed, latched, locked, 0, 0, group);
}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

// The handlers stand in the order of the protocol's events. Those with nothing to do still need a
// function, because libwayland aborts on an event whose slot is null.
const wl_keyboard_listener kKeyboardListener = {&OnKeymap, &OnKeyboardEnter, &OnKeyboardLeave,
                                                &OnKey,    &OnModifiers,     &OnRepeatInfo};

// The pointer's place in the compositor's space: the surface's output position plus the
// surface-local position (a window: its own coordinates). False over no surface of the saver's
// (its surface has just gone).
bool PointerPlace(WaylandSeat* seat, wl_fixed_t sx, wl_fixed_t sy, int64_t* x, int64_t* y) {
  // With an origin of 1920,0 a surface-local 100.5,20 becomes 2020,20: the fraction is dropped.
  // The outputs x and y are written only on success, so callers must check the result first.
  int64_t left = 0, top = 0;
  if (seat->pointerOn_ == nullptr || !seat->surfaces_.SurfaceOrigin(seat->pointerOn_, &left, &top))
    return false;
  *x = left + wl_fixed_to_int(sx);
  *y = top + wl_fixed_to_int(sy);
  return true;
}

void OnPointerAt(WaylandSeat* seat, wl_fixed_t sx, wl_fixed_t sy) {
  int64_t x = 0, y = 0;
  if (PointerPlace(seat, sx, sy, &x, &y))
    seat->run_.OnPointer(x, y);
}

void OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                    wl_fixed_t sx, wl_fixed_t sy) {
  auto* seat = static_cast<WaylandSeat*>(data);
  seat->run_.verboseLog("pointer on a surface at %d,%d", wl_fixed_to_int(sx), wl_fixed_to_int(sy));
  // This has to be set before PointerPlace is called below, which looks up the origin of this
  // surface.
  seat->pointerOn_ = surface;
  // The cursor image is undefined after each enter, so it is hidden again every time, with this
  // enter's serial. A null surface means no cursor; a window keeps its cursor.
  if (seat->run_.fullscreen())
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);  // no cursor over the saver
  int64_t x = 0, y = 0;
  if (seat->pointerMoved_ && PointerPlace(seat, sx, sy, &x, &y)) {
    // The compositor put the pointer elsewhere when its output went: a new place to measure
    // from, not a move of the user's.
    seat->run_.SetPointerReference(x, y);
    // Cleared only once a place was found. If the lookup fails the flag stays for the next enter,
    // and OnPointerAt below reports nothing either.
    seat->pointerMoved_ = false;
    return;
  }
  OnPointerAt(seat, sx, sy);
}
void OnPointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
  static_cast<WaylandSeat*>(data)->run_.verboseLog("pointer left");
  // Motion is ignored from here until the next enter. A surface that goes after this no longer
  // matches in SurfaceGone, so it does not ask for a new reference.
  static_cast<WaylandSeat*>(data)->pointerOn_ = nullptr;
}
void OnPointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
  OnPointerAt(static_cast<WaylandSeat*>(data), sx, sy);
}
void OnPointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  static_cast<WaylandSeat*>(data)->run_.verboseLog("button %s", state ? "pressed" : "released");
  if (state == WL_POINTER_BUTTON_STATE_PRESSED)
    static_cast<WaylandSeat*>(data)->run_.OnButton();
}
// Scrolling is not passed to the run, so none of the axis events can close the saver.
void OnPointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void OnPointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener kPointerListener = {
    &OnPointerEnter,        &OnPointerLeave,       &OnPointerMotion,     &OnPointerButton,
    &OnPointerAxis,         &OnPointerFrame,       &OnPointerAxisSource, &OnPointerAxisStop,
    &OnPointerAxisDiscrete, &OnPointerAxisValue120};

// A touch counts wherever it lands, so its surface and position are not looked at; moving or
// lifting the finger adds nothing.
void OnTouchDown(void* data, wl_touch*, uint32_t, uint32_t, wl_surface*, int32_t, wl_fixed_t,
                 wl_fixed_t) {
  static_cast<WaylandSeat*>(data)->run_.OnTouch();
}
void OnTouchUp(void*, wl_touch*, uint32_t, uint32_t, int32_t) {}
void OnTouchMotion(void*, wl_touch*, uint32_t, int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchFrame(void*, wl_touch*) {}
void OnTouchCancel(void*, wl_touch*) {}
void OnTouchShape(void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchOrientation(void*, wl_touch*, int32_t, wl_fixed_t) {}

const wl_touch_listener kTouchListener = {&OnTouchDown,       &OnTouchUp,     &OnTouchMotion,
                                          &OnTouchFrame,      &OnTouchCancel, &OnTouchShape,
                                          &OnTouchOrientation};

void OnSeatName(void*, wl_seat*, const char*) {}

void LogSeat(WaylandSeat* seat) {
  seat->run_.verboseLog("seat: %s%s%s", seat->keyboard_ ? "keyboard " : "",
                        seat->pointer_ ? "pointer " : "", seat->touch_ ? "touch" : "");
}

// The mask is the full set of devices each time, not a change, so it is compared with what is
// held: devices that are new are fetched, those no longer listed are destroyed, and a repeated
// mask changes nothing. Going from 3 (pointer and keyboard) to 1 destroys only the keyboard.
void OnSeatCapabilities(void* data, wl_seat* wlSeat, uint32_t caps) {
  auto* seat = static_cast<WaylandSeat*>(data);
  const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool touch = (caps & WL_SEAT_CAPABILITY_TOUCH) != 0;
  if (keyboard && seat->keyboard_ == nullptr) {
    seat->keyboard_ = wl_seat_get_keyboard(wlSeat);
    wl_keyboard_add_listener(seat->keyboard_, &kKeyboardListener, seat);
  } else if (!keyboard && seat->keyboard_ != nullptr) {
    wl_keyboard_destroy(seat->keyboard_);
    // The null lets a keyboard that comes back be fetched anew. The keymap and its state stay
    // until the new keyboard's keymap replaces them.
    seat->keyboard_ = nullptr;
  }
  if (pointer && seat->pointer_ == nullptr) {
    seat->pointer_ = wl_seat_get_pointer(wlSeat);
    wl_pointer_add_listener(seat->pointer_, &kPointerListener, seat);
  } else if (!pointer && seat->pointer_ != nullptr) {
    wl_pointer_destroy(seat->pointer_);
    seat->pointer_ = nullptr;
  }
  if (touch && seat->touch_ == nullptr) {
    seat->touch_ = wl_seat_get_touch(wlSeat);
    wl_touch_add_listener(seat->touch_, &kTouchListener, seat);
  } else if (!touch && seat->touch_ != nullptr) {
    wl_touch_destroy(seat->touch_);
    seat->touch_ = nullptr;
  }
  LogSeat(seat);
}
const wl_seat_listener kSeatListener = {&OnSeatCapabilities, &OnSeatName};

}  // namespace

// The xkb context is made here because OnKeymap compiles in it; the seat and its devices stay null
// until Bind and the first capabilities event.
WaylandSeat::WaylandSeat(SaverRun& run, Surfaces& surfaces)
    : run_(run), surfaces_(surfaces), xkb_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

void WaylandSeat::Bind(wl_seat* seat) {
  seat_ = seat;
  // The listener keeps this object's address, so the object must stay where it is while events are
  // dispatched. The devices follow from the capabilities event, not from here.
  wl_seat_add_listener(seat_, &kSeatListener, this);
}

void WaylandSeat::SurfaceGone(wl_surface* surface) {
  // Only the surface under the pointer matters. Once it is forgotten, the next enter that finds a
  // place sets the reference instead of being measured as a move.
  if (pointerOn_ == surface) {
    pointerOn_ = nullptr;
    pointerMoved_ = true;
  }
}

// The devices go before the seat they came from, and the keymap's state and keymap before their
// context. Any of the devices, or the seat itself, may never have come.
WaylandSeat::~WaylandSeat() {
  if (keyboard_ != nullptr)
    wl_keyboard_destroy(keyboard_);
  if (pointer_ != nullptr)
    wl_pointer_destroy(pointer_);
  if (touch_ != nullptr)
    wl_touch_destroy(touch_);
  if (seat_ != nullptr)
    wl_seat_destroy(seat_);
  xkb_state_unref(xkbState_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(xkb_);
}

}  // namespace poromeki
