// sd-bus, loaded at run time: the session bus's functions the watcher calls, each forwarding to
// libsystemd.so.0 opened on first use. Only the watcher talks to the session bus, so the savers,
// the previews and the settings window map neither libsystemd nor what it brings (gcrypt, zstd,
// lzma, lz4, cap). Without the library every call fails with -ENOSYS (no session bus).
#include <errno.h>
#include <systemd/sd-bus.h>

#include <cstdarg>

#include "run_time_library.h"

namespace {

// Defines functions of sd-bus.h under their own names, so callers such as SessionBus are written
// as for the real library and link to these definitions. Each one asks the single shared library
// object for its target and passes its arguments on unchanged. When there is no target, int
// functions return -ENOSYS, pointer functions return nullptr and the void one does nothing; output
// parameters then keep what the caller put in them. Functions with "..." go through the library's
// va_list forms instead.
const poromeki::RunTimeLibrary& Systemd() {
  // Built by the first wrapper that runs, once even if threads race for it, and shared by all the
  // later calls.
  static const poromeki::RunTimeLibrary library("libsystemd.so.0");
  return library;
}

}  // namespace

// SD_BUS_VTABLE_START's reference to the vtable format (libsystemd's own is 242, the format of
// the vtables this header builds); libsystemd reads the vtable's size and features, not this.
const unsigned sd_bus_object_vtable_format = 242;

// Leaves a local `fn` in the calling function, null when the symbol cannot be had. The wrappers
// must call through `fn`: inside them the plain sd-bus name means the wrapper itself and would
// recurse. The name given may differ from the wrapper's, as the variadic ones show.
#define POROMEKI_SD_BUS(name) POROMEKI_RUN_TIME_FUNCTION(Systemd(), name)

// Without the library *ret is not written; SessionBus sees the negative result and keeps its
// pointer null.
int sd_bus_open_user(sd_bus** ret) {
  POROMEKI_SD_BUS(sd_bus_open_user);
  return fn != nullptr ? fn(ret) : -ENOSYS;
}
// The real function returns null as well, so the result does not tell whether the library was
// there.
sd_bus* sd_bus_flush_close_unref(sd_bus* bus) {
  POROMEKI_SD_BUS(sd_bus_flush_close_unref);
  return fn != nullptr ? fn(bus) : nullptr;
}
int sd_bus_get_fd(sd_bus* bus) {
  POROMEKI_SD_BUS(sd_bus_get_fd);
  return fn != nullptr ? fn(bus) : -ENOSYS;
}
// SessionBus::Events turns a result of zero or below into POLLIN, so the -ENOSYS never reaches
// poll as an event mask.
int sd_bus_get_events(sd_bus* bus) {
  POROMEKI_SD_BUS(sd_bus_get_events);
  return fn != nullptr ? fn(bus) : -ENOSYS;
}
// On failure *timeout_usec stays as it was, so the result has to be tested before the value is
// used, as TimeoutMs does.
int sd_bus_get_timeout(sd_bus* bus, uint64_t* timeout_usec) {
  POROMEKI_SD_BUS(sd_bus_get_timeout);
  return fn != nullptr ? fn(bus, timeout_usec) : -ENOSYS;
}
// A negative result ends the loop in SessionBus::Process, which then reports the bus as gone.
int sd_bus_process(sd_bus* bus, sd_bus_message** r) {
  POROMEKI_SD_BUS(sd_bus_process);
  return fn != nullptr ? fn(bus, r) : -ENOSYS;
}
// Callers tell -EEXIST (the name is taken) from other errors; -ENOSYS falls among the others in
// ScreenSaverInhibitors::Offer.
int sd_bus_request_name(sd_bus* bus, const char* name, uint64_t flags) {
  POROMEKI_SD_BUS(sd_bus_request_name);
  return fn != nullptr ? fn(bus, name, flags) : -ENOSYS;
}
int sd_bus_release_name(sd_bus* bus, const char* name) {
  POROMEKI_SD_BUS(sd_bus_release_name);
  return fn != nullptr ? fn(bus, name) : -ENOSYS;
}
int sd_bus_add_match(sd_bus* bus, sd_bus_slot** slot, const char* match,
                     sd_bus_message_handler_t callback, void* userdata) {
  POROMEKI_SD_BUS(sd_bus_add_match);
  return fn != nullptr ? fn(bus, slot, match, callback, userdata) : -ENOSYS;
}
int sd_bus_match_signal(sd_bus* bus, sd_bus_slot** ret, const char* sender, const char* path,
                        const char* interface, const char* member,
                        sd_bus_message_handler_t callback, void* userdata) {
  POROMEKI_SD_BUS(sd_bus_match_signal);
  return fn != nullptr ? fn(bus, ret, sender, path, interface, member, callback, userdata)
                       : -ENOSYS;
}
int sd_bus_add_object_vtable(sd_bus* bus, sd_bus_slot** slot, const char* path,
                             const char* interface, const sd_bus_vtable* vtable, void* userdata) {
  POROMEKI_SD_BUS(sd_bus_add_object_vtable);
  return fn != nullptr ? fn(bus, slot, path, interface, vtable, userdata) : -ENOSYS;
}
sd_bus_slot* sd_bus_slot_unref(sd_bus_slot* slot) {
  POROMEKI_SD_BUS(sd_bus_slot_unref);
  return fn != nullptr ? fn(slot) : nullptr;
}
int sd_bus_call(sd_bus* bus, sd_bus_message* m, uint64_t usec, sd_bus_error* ret_error,
                sd_bus_message** reply) {
  POROMEKI_SD_BUS(sd_bus_call);
  return fn != nullptr ? fn(bus, m, usec, ret_error, reply) : -ENOSYS;
}
// C++ cannot hand "..." on to another variadic function, so the values are gathered in a va_list
// and given to sd_bus_call_methodv.
int sd_bus_call_method(sd_bus* bus, const char* destination, const char* path,
                       const char* interface, const char* member, sd_bus_error* ret_error,
                       sd_bus_message** reply, const char* types, ...) {
  POROMEKI_SD_BUS(sd_bus_call_methodv);
  // Tested before va_start, so that this early return has no va_list to end.
  if (fn == nullptr)
    return -ENOSYS;
  va_list ap;
  // `types` is the last named parameter, so the list begins at the first value it describes: for
  // HasOwner's "s", that is `name`.
  va_start(ap, types);
  // The result is kept in a variable because va_end must run before the function returns.
  const int r = fn(bus, destination, path, interface, member, ret_error, reply, types, ap);
  va_end(ap);
  return r;
}
int sd_bus_call_method_async(sd_bus* bus, sd_bus_slot** slot, const char* destination,
                             const char* path, const char* interface, const char* member,
                             sd_bus_message_handler_t callback, void* userdata, const char* types,
                             ...) {
  POROMEKI_SD_BUS(sd_bus_call_method_asyncv);
  if (fn == nullptr)
    return -ENOSYS;
  va_list ap;
  va_start(ap, types);
  const int r = fn(bus, slot, destination, path, interface, member, callback, userdata, types, ap);
  va_end(ap);
  return r;
}
int sd_bus_message_new_method_call(sd_bus* bus, sd_bus_message** m, const char* destination,
                                   const char* path, const char* interface, const char* member) {
  POROMEKI_SD_BUS(sd_bus_message_new_method_call);
  return fn != nullptr ? fn(bus, m, destination, path, interface, member) : -ENOSYS;
}
int sd_bus_message_set_auto_start(sd_bus_message* m, int b) {
  POROMEKI_SD_BUS(sd_bus_message_set_auto_start);
  return fn != nullptr ? fn(m, b) : -ENOSYS;
}
int sd_bus_message_append(sd_bus_message* m, const char* types, ...) {
  POROMEKI_SD_BUS(sd_bus_message_appendv);
  if (fn == nullptr)
    return -ENOSYS;
  va_list ap;
  va_start(ap, types);
  const int r = fn(m, types, ap);
  va_end(ap);
  return r;
}
// The values here are addresses to fill. Without the library nothing is stored, so a caller that
// starts from a default, as HasOwner does with `has` = 0, still holds it afterwards.
int sd_bus_message_read(sd_bus_message* m, const char* types, ...) {
  POROMEKI_SD_BUS(sd_bus_message_readv);
  if (fn == nullptr)
    return -ENOSYS;
  va_list ap;
  va_start(ap, types);
  const int r = fn(m, types, ap);
  va_end(ap);
  return r;
}
const char* sd_bus_message_get_sender(sd_bus_message* m) {
  POROMEKI_SD_BUS(sd_bus_message_get_sender);
  return fn != nullptr ? fn(m) : nullptr;
}
// The failure value is non-zero, so only a result above 0 means that the error matches.
int sd_bus_message_is_method_error(sd_bus_message* m, const char* name) {
  POROMEKI_SD_BUS(sd_bus_message_is_method_error);
  return fn != nullptr ? fn(m, name) : -ENOSYS;
}
sd_bus_message* sd_bus_message_unref(sd_bus_message* m) {
  POROMEKI_SD_BUS(sd_bus_message_unref);
  return fn != nullptr ? fn(m) : nullptr;
}
// With empty `types`, as in OnUnInhibit's reply, the list is started but holds no values to read.
int sd_bus_reply_method_return(sd_bus_message* call, const char* types, ...) {
  POROMEKI_SD_BUS(sd_bus_reply_method_returnv);
  if (fn == nullptr)
    return -ENOSYS;
  va_list ap;
  va_start(ap, types);
  const int r = fn(call, types, ap);
  va_end(ap);
  return r;
}
// With no library to fill it, an error begun as SD_BUS_ERROR_NULL owns nothing, so doing nothing
// leaks nothing.
void sd_bus_error_free(sd_bus_error* e) {
  POROMEKI_SD_BUS(sd_bus_error_free);
  if (fn != nullptr)
    fn(e);
}
int sd_bus_error_set(sd_bus_error* e, const char* name, const char* message) {
  POROMEKI_SD_BUS(sd_bus_error_set);
  return fn != nullptr ? fn(e, name, message) : -ENOSYS;
}
// Here the list starts after `format`, and the values are printf-style: "no inhibitor %u of this
// client" takes one cookie.
int sd_bus_error_setf(sd_bus_error* e, const char* name, const char* format, ...) {
  POROMEKI_SD_BUS(sd_bus_error_setfv);
  if (fn == nullptr)
    return -ENOSYS;
  va_list ap;
  va_start(ap, format);
  const int r = fn(e, name, format, ap);
  va_end(ap);
  return r;
}
// On failure *track is untouched; OnInhibit relies on having set it to null before it unrefs it.
int sd_bus_track_new(sd_bus* bus, sd_bus_track** track, sd_bus_track_handler_t handler,
                     void* userdata) {
  POROMEKI_SD_BUS(sd_bus_track_new);
  return fn != nullptr ? fn(bus, track, handler, userdata) : -ENOSYS;
}
int sd_bus_track_add_sender(sd_bus_track* track, sd_bus_message* m) {
  POROMEKI_SD_BUS(sd_bus_track_add_sender);
  return fn != nullptr ? fn(track, m) : -ENOSYS;
}
sd_bus_track* sd_bus_track_unref(sd_bus_track* track) {
  POROMEKI_SD_BUS(sd_bus_track_unref);
  return fn != nullptr ? fn(track) : nullptr;
}
