// libxkbcommon and libdecor, loaded at run time: the functions the Wayland saver calls (the
// keyboard's keymap, a window's frame), forwarding to the libraries opened on first use. The X11
// saver and the idle watcher, which call none of them, map neither. libdecor is opened after
// the program's libwayland-client, whose objects it shares. Without a library: no keymap (the
// keys still end the saver) and no window frame (the window mode reports it).
#include <libdecor.h>
#include <xkbcommon/xkbcommon.h>

#include "run_time_library.h"

namespace {

// The library object is a function-local static: it is built on the first call and the same one is
// returned afterwards, so a program that calls none of the xkb functions below never constructs
// it. C++ guarantees that only one thread does the building.
const poromeki::RunTimeLibrary& Xkb() {
  static const poromeki::RunTimeLibrary library("libxkbcommon.so.0");
  return library;
}

// Kept apart from Xkb(), so that a missing libdecor costs the window mode its frame and leaves the
// keymap functions untouched, and the other way round.
const poromeki::RunTimeLibrary& Decor() {
  static const poromeki::RunTimeLibrary library("libdecor-0.so.0");
  return library;
}

}  // namespace

// These definitions have the names and signatures of the library's header, so callers are written
// as if linked against libxkbcommon. `fn` comes from the macro and is null where the function
// could not be had; the null context returned then is also how the real function reports failure.
xkb_context* xkb_context_new(xkb_context_flags flags) {
  POROMEKI_RUN_TIME_FUNCTION(Xkb(), xkb_context_new);
  return fn != nullptr ? fn(flags) : nullptr;
}
void xkb_context_unref(xkb_context* context) {
  POROMEKI_RUN_TIME_FUNCTION(Xkb(), xkb_context_unref);
  if (fn != nullptr)
    fn(context);
}
// Without the library the context handed in is null too, but it is not used: the null keymap
// returned makes OnKeymap keep whatever keymap it had.
xkb_keymap* xkb_keymap_new_from_buffer(xkb_context* context, const char* buffer, size_t length,
                                       xkb_keymap_format format, xkb_keymap_compile_flags flags) {
  POROMEKI_RUN_TIME_FUNCTION(Xkb(), xkb_keymap_new_from_buffer);
  return fn != nullptr ? fn(context, buffer, length, format, flags) : nullptr;
}
void xkb_keymap_unref(xkb_keymap* keymap) {
  POROMEKI_RUN_TIME_FUNCTION(Xkb(), xkb_keymap_unref);
  if (fn != nullptr)
    fn(keymap);
}
xkb_state* xkb_state_new(xkb_keymap* keymap) {
  POROMEKI_RUN_TIME_FUNCTION(Xkb(), xkb_state_new);
  return fn != nullptr ? fn(keymap) : nullptr;
}
// Quietly does nothing without the library; the saver's destructor calls the unref functions
// unconditionally and relies on that.
void xkb_state_unref(xkb_state* state) {
  POROMEKI_RUN_TIME_FUNCTION(Xkb(), xkb_state_unref);
  if (fn != nullptr)
    fn(state);
}
// The value-initialised result is zero, meaning that no component of the state changed.
xkb_state_component xkb_state_update_mask(xkb_state* state, xkb_mod_mask_t depressed_mods,
                                          xkb_mod_mask_t latched_mods, xkb_mod_mask_t locked_mods,
                                          xkb_layout_index_t depressed_layout,
                                          xkb_layout_index_t latched_layout,
                                          xkb_layout_index_t locked_layout) {
  POROMEKI_RUN_TIME_FUNCTION(Xkb(), xkb_state_update_mask);
  return fn != nullptr ? fn(state, depressed_mods, latched_mods, locked_mods, depressed_layout,
                            latched_layout, locked_layout)
                       : xkb_state_component{};
}
// XKB_KEY_NoSymbol matches none of the keys OnKey compares with, so a press is still reported to
// the run, only not as a quit key.
xkb_keysym_t xkb_state_key_get_one_sym(xkb_state* state, xkb_keycode_t key) {
  POROMEKI_RUN_TIME_FUNCTION(Xkb(), xkb_state_key_get_one_sym);
  return fn != nullptr ? fn(state, key) : XKB_KEY_NoSymbol;
}

// A null result is what WaylandSaver::Open tests. It gives up there, before a frame is asked for,
// so the frame functions below are not reached with a null context.
libdecor* libdecor_new(wl_display* display, libdecor_interface* iface) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_new);
  return fn != nullptr ? fn(display, iface) : nullptr;
}
void libdecor_unref(libdecor* context) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_unref);
  if (fn != nullptr)
    fn(context);
}
libdecor_frame* libdecor_decorate(libdecor* context, wl_surface* surface,
                                  libdecor_frame_interface* iface, void* user_data) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_decorate);
  return fn != nullptr ? fn(context, surface, iface, user_data) : nullptr;
}
void libdecor_frame_unref(libdecor_frame* frame) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_frame_unref);
  if (fn != nullptr)
    fn(frame);
}
void libdecor_frame_set_title(libdecor_frame* frame, const char* title) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_frame_set_title);
  if (fn != nullptr)
    fn(frame, title);
}
void libdecor_frame_set_app_id(libdecor_frame* frame, const char* app_id) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_frame_set_app_id);
  if (fn != nullptr)
    fn(frame, app_id);
}
void libdecor_frame_map(libdecor_frame* frame) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_frame_map);
  if (fn != nullptr)
    fn(frame);
}
void libdecor_frame_commit(libdecor_frame* frame, libdecor_state* state,
                           libdecor_configuration* configuration) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_frame_commit);
  if (fn != nullptr)
    fn(frame, state, configuration);
}
libdecor_state* libdecor_state_new(int width, int height) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_state_new);
  return fn != nullptr ? fn(width, height) : nullptr;
}
void libdecor_state_free(libdecor_state* state) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_state_free);
  if (fn != nullptr)
    fn(state);
}
// Without the library the && stops at false and leaves *width and *height unwritten, so a caller
// must set them beforehand, as OnFrameConfigure does with zeros, and choose a size itself.
bool libdecor_configuration_get_content_size(libdecor_configuration* configuration,
                                             libdecor_frame* frame, int* width, int* height) {
  POROMEKI_RUN_TIME_FUNCTION(Decor(), libdecor_configuration_get_content_size);
  return fn != nullptr && fn(configuration, frame, width, height);
}
