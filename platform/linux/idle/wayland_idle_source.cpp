// The idle source of Wayland compositors: ext-idle-notify-v1 (KDE Plasma 5.27+, sway 1.8+,
// Hyprland, river) or, where only that is offered, KDE's older org_kde_kwin_idle (sway 1.7).
// Both are notifications on the seat, so the watcher sleeps until the compositor speaks; both
// already leave out the time an idle inhibitor (a video played full screen) holds.
#include <poll.h>
#include <wayland-client.h>

#include <cstring>

#include "ext-idle-notify-client.h"
#include "idle_source.h"
#include "kde-idle-client.h"
#include "translation.h"
#include "wayland_answer.h"

namespace poromeki {
namespace {

// The constructor only stores the listener; Open does the connecting and must have succeeded
// before the other methods are used. After that at most one of extNotification_ and kdeTimeout_ is
// set, and its events reach the listener from inside whichever call dispatches them, PrepareToWait
// included.
class WaylandIdleSource final : public IdleSource {
 public:
  WaylandIdleSource(IdleListener& listener) : listener_(listener) {}
  ~WaylandIdleSource() override;

  bool Open(uint64_t timeoutMs, int signalFd, std::string* why);
  // A new notification starts as from input now.
  void Restart() override {
    // The old object goes first, since Watch overwrites its pointer: otherwise it would leak and
    // keep reporting to the listener beside the new one.
    DropNotification();
    Watch();
    wl_display_flush(display_);
  }
  const char* Name() const override {
    return extNotifier_ ? "Wayland ext-idle-notify-v1" : "Wayland org_kde_kwin_idle";
  }
  int Fd() override { return wl_display_get_fd(display_); }
  int PrepareToWait() override {
    // Events that an earlier read already queued do not make the descriptor readable again, so
    // they are handled before the caller sleeps. The flush follows, to send also what their
    // handlers requested.
    wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    return -1;
  }
  bool Dispatch(short revents) override {
    if (revents & (POLLERR | POLLHUP))
      return false;
    // wl_display_dispatch blocks when nothing is queued or readable, hence the test of POLLIN.
    if ((revents & POLLIN) && wl_display_dispatch(display_) < 0)
      return false;
    return wl_display_get_error(display_) == 0;
  }

 private:
  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version);
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}
  static void Idled(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleSource*>(data)->listener_.OnIdle();
  }
  static void Resumed(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleSource*>(data)->listener_.OnActive();
  }
  static void KdeIdle(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdleSource*>(data)->listener_.OnIdle();
  }
  static void KdeResumed(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdleSource*>(data)->listener_.OnActive();
  }

  void Watch();
  void DropNotification();

  IdleListener& listener_;
  // Kept from Open so that Restart can ask for the same timeout again.
  uint32_t timeoutMs_ = 0;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* extNotifier_ = nullptr;
  org_kde_kwin_idle* kdeIdle_ = nullptr;
  ext_idle_notification_v1* extNotification_ = nullptr;
  org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
};

// Runs once per announced global while Open waits in RoundTrip. A second seat matches none of the
// branches and is ignored. Version 1 is bound because every global offers at least that; a version
// 1 seat has no release request, so the destructor uses wl_seat_destroy.
void WaylandIdleSource::Global(void* data, wl_registry* registry, uint32_t name,
                               const char* interface, uint32_t) {
  auto* self = static_cast<WaylandIdleSource*>(data);
  // The first seat: a session has one (seat0) wherever these protocols are offered.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr)
    self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
    self->extNotifier_ = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
    self->kdeIdle_ = static_cast<org_kde_kwin_idle*>(
        wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
}

// On failure, whatever was already connected or bound stays in the members for the destructor to
// free.
bool WaylandIdleSource::Open(uint64_t timeoutMs, int signalFd, std::string* why) {
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) {
    *why = Tr("cannot connect to the Wayland display");
    return false;
  }
  // Static because libwayland keeps the pointer to the listener table and does not copy it.
  static const wl_registry_listener registryListener = {Global, GlobalRemove};
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &registryListener, this);
  switch (RoundTrip(display_, signalFd)) {
    case Answer::kAnswered:
      break;
    case Answer::kSilent:
      *why = NotAnsweredText();
      return false;
    case Answer::kSignal:
      *why = "a signal came while the Wayland compositor was asked for its globals";
      return false;
    case Answer::kFailed:
      *why = Tr("the Wayland display closed the connection");
      return false;
  }
  // The globals arrive through Global during the round trip, so a null pointer means "not offered"
  // only from here on.
  if (seat_ == nullptr) {
    *why = Tr("the Wayland compositor offers no seat");
    return false;
  }
  if (extNotifier_ == nullptr && kdeIdle_ == nullptr) {
    *why = Tr("the Wayland compositor offers neither ext-idle-notify-v1 nor org_kde_kwin_idle");
    return false;
  }
  timeoutMs_ = static_cast<uint32_t>(timeoutMs);
  Watch();
  return wl_display_flush(display_) >= 0;
}

// Needs seat_ and at least one of the two managers, which Open has checked. With both offered,
// ext-idle-notify-v1 wins. The two requests take seat and timeout in opposite order.
void WaylandIdleSource::Watch() {
  if (extNotifier_ != nullptr) {
    static const ext_idle_notification_v1_listener listener = {Idled, Resumed};
    extNotification_ = ext_idle_notifier_v1_get_idle_notification(extNotifier_, timeoutMs_, seat_);
    ext_idle_notification_v1_add_listener(extNotification_, &listener, this);
  } else {
    static const org_kde_kwin_idle_timeout_listener listener = {KdeIdle, KdeResumed};
    kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, timeoutMs_);
    org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &listener, this);
  }
}

// Clearing the pointers makes a second call harmless, as when the destructor runs after a Restart.
void WaylandIdleSource::DropNotification() {
  if (extNotification_ != nullptr)
    ext_idle_notification_v1_destroy(extNotification_);
  if (kdeTimeout_ != nullptr)
    org_kde_kwin_idle_timeout_release(kdeTimeout_);
  extNotification_ = nullptr;
  kdeTimeout_ = nullptr;
}

// The null checks cover an Open that stopped halfway. The display goes last, because the other
// objects are proxies on its connection.
WaylandIdleSource::~WaylandIdleSource() {
  DropNotification();
  if (extNotifier_ != nullptr)
    ext_idle_notifier_v1_destroy(extNotifier_);
  if (kdeIdle_ != nullptr)
    org_kde_kwin_idle_destroy(kdeIdle_);
  if (seat_ != nullptr)
    wl_seat_destroy(seat_);
  if (registry_ != nullptr)
    wl_registry_destroy(registry_);
  if (display_ != nullptr)
    wl_display_disconnect(display_);
}

}  // namespace

std::unique_ptr<IdleSource> OpenWaylandIdleSource(uint64_t timeoutMs, int signalFd,
                                                  IdleListener& listener, std::string* why) {
  // On the heap, as the Wayland listeners hold the object's address, which must stay the same when
  // ownership passes to the caller.
  auto source = std::make_unique<WaylandIdleSource>(listener);
  if (!source->Open(timeoutMs, signalFd, why))
    return nullptr;
  return source;
}

}  // namespace poromeki
