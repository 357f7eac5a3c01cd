// The idle watcher's session bus: connection, name owners, GNOME's session inhibitors and the
// org.freedesktop.ScreenSaver inhibitors it keeps itself on X11.
#include "session_bus.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <climits>

namespace poromeki {
namespace {

constexpr const char kScreenSaverName[] = "org.freedesktop.ScreenSaver";
// Where programs call it: the path of the freedesktop.org interface, and the short one KDE
// also offers and some players use.
constexpr const char* kScreenSaverPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
// GsmInhibitorFlag's "idle": inhibits the session from being marked idle.
constexpr uint32_t kInhibitIdle = 8;
// The inhibitors kept at once, of one bus client and of all: a program that calls Inhibit in a
// loop gets an error, not the watcher's memory.
constexpr size_t kMaxHoldsPerClient = 16;
constexpr size_t kMaxHolds = 256;

}  // namespace

SessionBus::SessionBus() {
  if (sd_bus_open_user(&bus_) < 0)
    bus_ = nullptr;
}

SessionBus::~SessionBus() {
  Close();
}

void SessionBus::Close() {
  if (bus_ != nullptr)
    sd_bus_flush_close_unref(bus_);
  bus_ = nullptr;
}

bool SessionBus::HasOwner(const char* name) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int has = 0;
  if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name) >= 0)
    sd_bus_message_read(reply, "b", &has);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return has != 0;
}

int SessionBus::Fd() {
  return sd_bus_get_fd(bus_);
}

short SessionBus::Events() {
  const int events = sd_bus_get_events(bus_);
  return static_cast<short>(events > 0 ? events : POLLIN);
}

int SessionBus::TimeoutMs() {
  uint64_t until = 0;
  if (sd_bus_get_timeout(bus_, &until) < 0 || until == UINT64_MAX)
    return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t nowUs = static_cast<uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  if (until <= nowUs)
    return 0;
  const uint64_t ms = (until - nowUs + 999) / 1000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

bool SessionBus::Process() {
  int r = 0;
  while ((r = sd_bus_process(bus_, nullptr)) > 0) {
  }
  return r >= 0;
}

GnomeSessionInhibitors::GnomeSessionInhibitors(sd_bus* bus, std::function<void()> changed)
    : bus_(bus), changed_(std::move(changed)) {
  // Matched by path and interface (sd-bus matches senders by unique name only).
  sd_bus_match_signal(bus_, &slot_, nullptr, "/org/gnome/SessionManager",
                      "org.gnome.SessionManager", "InhibitorRemoved", OnRemoved, this);
}

GnomeSessionInhibitors::~GnomeSessionInhibitors() {
  sd_bus_slot_unref(slot_);
}

int GnomeSessionInhibitors::OnRemoved(sd_bus_message*, void* data, sd_bus_error*) {
  static_cast<GnomeSessionInhibitors*>(data)->changed_();
  return 0;
}

bool GnomeSessionInhibitors::Inhibited() {
  // Asked without starting a session manager that does not run (the bus could activate one).
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int inhibited = 0;
  if (sd_bus_message_new_method_call(bus_, &call, "org.gnome.SessionManager",
                                     "/org/gnome/SessionManager", "org.gnome.SessionManager",
                                     "IsInhibited") >= 0 &&
      sd_bus_message_set_auto_start(call, 0) >= 0 &&
      sd_bus_message_append(call, "u", kInhibitIdle) >= 0 &&
      sd_bus_call(bus_, call, 5 * 1000000, &error, &reply) >= 0)
    sd_bus_message_read(reply, "b", &inhibited);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_error_free(&error);
  return inhibited != 0;
}

ScreenSaverInhibitors::ScreenSaverInhibitors(sd_bus* bus, std::function<void()> changed)
    : bus_(bus), changed_(std::move(changed)) {}

ScreenSaverInhibitors::~ScreenSaverInhibitors() {
  for (auto& [cookie, hold] : held_) sd_bus_track_unref(hold.track);
  for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
  if (owned_)
    sd_bus_release_name(bus_, kScreenSaverName);
}

bool ScreenSaverInhibitors::Offer(std::string* why) {
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ss", "u", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("UnInhibit", "u", "", OnUnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  for (int i = 0; i < 2; ++i) {
    if (sd_bus_add_object_vtable(bus_, &slots_[i], kScreenSaverPaths[i], kScreenSaverName, kVtable,
                                 this) < 0) {
      *why = "cannot offer org.freedesktop.ScreenSaver";
      return false;
    }
  }
  const int r = sd_bus_request_name(bus_, kScreenSaverName, 0);
  if (r < 0) {
    *why = r == -EEXIST ? "another program owns org.freedesktop.ScreenSaver"
                        : "cannot own org.freedesktop.ScreenSaver";
    return false;
  }
  owned_ = true;
  return true;
}

const std::string& ScreenSaverInhibitors::Holder() const {
  static const std::string none;
  return held_.empty() ? none : held_.begin()->second.application;
}

int ScreenSaverInhibitors::OnInhibit(sd_bus_message* m, void* data, sd_bus_error* error) {
  auto* self = static_cast<ScreenSaverInhibitors*>(data);
  const char* application = nullptr;
  const char* reason = nullptr;
  int r = sd_bus_message_read(m, "ss", &application, &reason);
  if (r < 0)
    return r;
  const char* sender = sd_bus_message_get_sender(m);
  if (sender == nullptr)
    return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "no sender");
  size_t ofSender = 0;
  for (const auto& [cookie, hold] : self->held_) ofSender += hold.sender == sender ? 1 : 0;
  if (ofSender >= kMaxHoldsPerClient || self->held_.size() >= kMaxHolds)
    return sd_bus_error_set(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "too many inhibitors");
  uint32_t cookie = ++self->nextCookie_;
  while (cookie == 0 || self->held_.count(cookie) != 0) cookie = ++self->nextCookie_;
  Hold hold{application, sender, nullptr};
  // The inhibitor ends when its program leaves the bus.
  r = sd_bus_track_new(self->bus_, &hold.track, OnHolderGone, self);
  if (r < 0 || (r = sd_bus_track_add_sender(hold.track, m)) < 0) {
    sd_bus_track_unref(hold.track);
    return r;
  }
  self->held_[cookie] = hold;
  self->changed_();
  return sd_bus_reply_method_return(m, "u", cookie);
}

int ScreenSaverInhibitors::OnUnInhibit(sd_bus_message* m, void* data, sd_bus_error* error) {
  auto* self = static_cast<ScreenSaverInhibitors*>(data);
  uint32_t cookie = 0;
  const int r = sd_bus_message_read(m, "u", &cookie);
  if (r < 0)
    return r;
  // Only the client that took an inhibitor ends it: another program's cookie (a guess, a stale
  // one of its own) leaves it in place.
  const char* sender = sd_bus_message_get_sender(m);
  const auto it = self->held_.find(cookie);
  if (it == self->held_.end() || sender == nullptr || it->second.sender != sender)
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no inhibitor %u of this client",
                             cookie);
  self->Release(cookie);
  return sd_bus_reply_method_return(m, "");
}

int ScreenSaverInhibitors::OnHolderGone(sd_bus_track* track, void* data) {
  auto* self = static_cast<ScreenSaverInhibitors*>(data);
  for (auto& [cookie, hold] : self->held_) {
    if (hold.track == track) {
      self->Release(cookie);
      break;
    }
  }
  return 0;
}

void ScreenSaverInhibitors::Release(uint32_t cookie) {
  const auto it = held_.find(cookie);
  if (it == held_.end())
    return;
  sd_bus_track_unref(it->second.track);
  held_.erase(it);
  changed_();
}

}  // namespace poromeki
