// The idle source of GNOME: Mutter's idle monitor on the session bus. An idle watch fires each
// time the idle time passes the timeout; a user-active watch, added once it has, fires on the
// next input. Both come as WatchFired signals, so the watcher sleeps on the bus.
#include "idle_source.h"

namespace poromeki {
namespace {

constexpr const char kName[] = "org.gnome.Mutter.IdleMonitor";
constexpr const char kPath[] = "/org/gnome/Mutter/IdleMonitor/Core";

class MutterIdleSource final : public IdleSource {
 public:
  MutterIdleSource(sd_bus* bus, IdleListener& listener) : bus_(bus), listener_(listener) {}
  ~MutterIdleSource() override {
    sd_bus_slot_unref(firedSlot_);
    sd_bus_slot_unref(ownerSlot_);
    sd_bus_slot_unref(activeCall_);
  }

  bool Open(uint64_t timeoutMs, std::string* why) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // No sender in the match: sd-bus compares a signal's sender with the match's by unique name
    // only, and Mutter sends WatchFired to the watch's owner alone anyway.
    const bool subscribed =
        sd_bus_match_signal(bus_, &firedSlot_, nullptr, kPath, kName, "WatchFired", OnFired,
                            this) >= 0 &&
        sd_bus_add_match(bus_, &ownerSlot_,
                         "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
                         "arg0='org.gnome.Mutter.IdleMonitor'",
                         OnOwnerChanged, this) >= 0;
    const bool added = subscribed &&
                       sd_bus_call_method(bus_, kName, kPath, kName, "AddIdleWatch", &error, &reply,
                                          "t", timeoutMs) >= 0 &&
                       sd_bus_message_read(reply, "u", &idleWatch_) > 0;
    if (!added)
      *why = std::string("cannot add an idle watch to GNOME's idle monitor: ") +
             (error.message != nullptr ? error.message : "no answer");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return added;
  }

  const char* Name() const override { return "GNOME Mutter IdleMonitor"; }
  // The idle watch fires at every crossing of the timeout; only the wait for input is dropped.
  void Restart() override {
    if (activeWatch_ != 0)
      sd_bus_call_method_async(bus_, nullptr, kName, kPath, kName, "RemoveWatch", nullptr, nullptr,
                               "u", activeWatch_);
    sd_bus_slot_unref(activeCall_);
    activeCall_ = nullptr;
    activeWatch_ = 0;
    idle_ = false;
  }
  bool Dispatch(short) override { return !gone_; }

 private:
  static int OnFired(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<MutterIdleSource*>(data);
    uint32_t id = 0;
    if (sd_bus_message_read(m, "u", &id) <= 0)
      return 0;
    if (id == self->idleWatch_ && !self->idle_) {
      self->idle_ = true;
      // The next input, whenever it comes.
      sd_bus_slot_unref(self->activeCall_);
      self->activeCall_ = nullptr;
      sd_bus_call_method_async(self->bus_, &self->activeCall_, kName, kPath, kName,
                               "AddUserActiveWatch", OnActiveWatchAdded, self, "");
      self->listener_.OnIdle();
    } else if (id != 0 && id == self->activeWatch_) {
      self->activeWatch_ = 0;
      self->idle_ = false;
      self->listener_.OnActive();
    }
    return 0;
  }
  static int OnActiveWatchAdded(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<MutterIdleSource*>(data);
    if (sd_bus_message_is_method_error(m, nullptr) ||
        sd_bus_message_read(m, "u", &self->activeWatch_) <= 0) {
      // Without the watch the user's return is not seen: take the idle period as over.
      self->idle_ = false;
      self->listener_.OnActive();
    }
    return 0;
  }
  static int OnOwnerChanged(sd_bus_message* m, void* data, sd_bus_error*) {
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &before, &after) > 0 && after[0] == '\0')
      static_cast<MutterIdleSource*>(data)->gone_ = true;
    return 0;
  }

  sd_bus* bus_;
  IdleListener& listener_;
  sd_bus_slot* firedSlot_ = nullptr;
  sd_bus_slot* ownerSlot_ = nullptr;
  sd_bus_slot* activeCall_ = nullptr;
  uint32_t idleWatch_ = 0;
  uint32_t activeWatch_ = 0;
  bool idle_ = false;
  bool gone_ = false;
};

}  // namespace

std::unique_ptr<IdleSource> OpenMutterIdleSource(sd_bus* bus, uint64_t timeoutMs,
                                                 IdleListener& listener, std::string* why) {
  auto source = std::make_unique<MutterIdleSource>(bus, listener);
  if (!source->Open(timeoutMs, why))
    return nullptr;
  return source;
}

}  // namespace poromeki
