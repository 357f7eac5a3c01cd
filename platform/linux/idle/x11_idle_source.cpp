// The idle source of a bare X server (i3, Openbox, ...): the MIT-SCREEN-SAVER extension's idle
// time, the time since the last input of any device. The server sends no event when it passes a
// value, so the source asks when the timeout can first have passed and sleeps until then: while
// the user works that is one question per timeout, none in between. Once idle, it asks every
// second until input resets the idle time.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>

#include <algorithm>

#include "idle_source.h"
#include "translation.h"

namespace poromeki {
namespace {

constexpr int kActivityCheckMs = 1000;

class X11IdleSource final : public IdleSource {
 public:
  X11IdleSource(Display* display, uint64_t timeoutMs, IdleListener& listener)
      : display_(display),
        timeoutMs_(timeoutMs),
        listener_(listener),
        info_(XScreenSaverAllocInfo()) {}
  ~X11IdleSource() override {
    XFree(info_);
    XCloseDisplay(display_);
  }

  const char* Name() const override { return "X11 MIT-SCREEN-SAVER"; }
  int Fd() override { return ConnectionNumber(display_); }
  int PrepareToWait() override {
    XFlush(display_);
    return waitMs_;
  }
  bool Dispatch(short revents) override {
    if (revents & (POLLERR | POLLHUP))
      return false;
    // Nothing is selected, but the server may still send something (an error, a mapping notice).
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
    Check();
    return true;
  }

  void Restart() override {
    idle_ = false;
    Check();
  }

  // Reads the idle time, reports what changed, and sets the next wait.
  void Check() {
    if (!XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_)) {
      waitMs_ = kActivityCheckMs;
      return;
    }
    const uint64_t idleMs = info_->idle;
    if (!idle_) {
      if (idleMs >= timeoutMs_) {
        idle_ = true;
        lastIdleMs_ = idleMs;
        listener_.OnIdle();
        waitMs_ = kActivityCheckMs;
      } else {
        waitMs_ = static_cast<int>(std::min<uint64_t>(timeoutMs_ - idleMs, INT32_MAX));
      }
      return;
    }
    // Idle: input since the last question makes the idle time smaller than it was.
    if (idleMs < lastIdleMs_) {
      idle_ = false;
      listener_.OnActive();
      waitMs_ = static_cast<int>(
          std::min<uint64_t>(timeoutMs_ - std::min(idleMs, timeoutMs_), INT32_MAX));
      return;
    }
    lastIdleMs_ = idleMs;
    waitMs_ = kActivityCheckMs;
  }

 private:
  Display* display_;
  uint64_t timeoutMs_;
  IdleListener& listener_;
  XScreenSaverInfo* info_;
  bool idle_ = false;
  uint64_t lastIdleMs_ = 0;
  int waitMs_ = 0;
};

}  // namespace

std::unique_ptr<IdleSource> OpenX11IdleSource(uint64_t timeoutMs, IdleListener& listener,
                                              std::string* why) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    *why = Tr("cannot open the X display");
    return nullptr;
  }
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(display, &event, &error)) {
    XCloseDisplay(display);
    *why = Tr("the X server has no MIT-SCREEN-SAVER extension");
    return nullptr;
  }
  auto source = std::make_unique<X11IdleSource>(display, timeoutMs, listener);
  source->Check();
  return source;
}

}  // namespace poromeki
