// The idle source of a bare X server (i3, Openbox, ...): the MIT-SCREEN-SAVER extension's idle
// time, the time since the last input of any device. The server sends no event when it passes a
// value, so the source asks when the timeout can first have passed and sleeps until then: while
// the user works that is one question per timeout, none in between. Once idle, it asks every
// second until input resets the idle time. A server that ends takes the source with it, not the
// watcher (Xlib would exit).
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "idle_source.h"
#include "translation.h"
#include "wayland_answer.h"  // kAnswerMs: how long a display server may take to answer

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
    XCloseDisplay(display_);  // (after an I/O error it only frees the display's memory)
  }

  const char* Name() const override { return "X11 MIT-SCREEN-SAVER"; }
  int Fd() override { return ConnectionNumber(display_); }
  int PrepareToWait() override {
    if (!gone_)
      XFlush(display_);
    return gone_ ? 0 : waitMs_;
  }
  bool Dispatch(short revents) override {
    if (gone_ || (revents & (POLLERR | POLLHUP)))
      return false;
    // Nothing is selected, but the server may still send something (an error, a mapping notice).
    while (!gone_ && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
    if (!gone_)
      Check();
    return !gone_;
  }

  // Instead of Xlib's exit when the connection breaks: the source has gone, which the watcher
  // sees at the next Dispatch (it empties its pid file and waits for the server to come back).
  // Xlib calls nothing more on this display after it.
  static void OnConnectionLost(Display*, void* data) {
    static_cast<X11IdleSource*>(data)->gone_ = true;
  }

  void Restart() override {
    idle_ = false;
    Check();
  }

  // Reads the idle time, reports what changed, and sets the next wait.
  void Check() {
    if (gone_ || !XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_) || gone_) {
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
  bool gone_ = false;
};

// Xlib's own handler says "XIO: fatal IO error" on stderr; the watcher says what it does instead.
int QuietIOError(Display*) {
  return 0;
}

// One open of the display, shared by the thread that makes it and the watcher that waits for it:
// whichever of the two is left last frees it, and a display the watcher gave up on is closed.
struct PendingOpen {
  ~PendingOpen() {
    if (doneFd >= 0)
      close(doneFd);
  }
  int doneFd = -1;  // readable once the open has returned
  std::atomic<Display*> display{nullptr};
  std::atomic<bool> abandoned{false};
};

// Opens given up on whose thread has not returned from Xlib (the process's own count).
std::atomic<int> abandonedOpens{0};

}  // namespace

bool X11OpenAbandoned() {
  return abandonedOpens.load() > 0;
}

Display* OpenX11Display(int signalFd, std::string* why) {
  auto pending = std::make_shared<PendingOpen>();
  pending->doneFd = eventfd(0, EFD_CLOEXEC);
  if (pending->doneFd < 0) {
    *why = Tr("cannot open the X display");
    return nullptr;
  }
  std::thread([pending] {
    Display* display = XOpenDisplay(nullptr);
    pending->display = display;
    if (pending->abandoned.exchange(true)) {
      if (display != nullptr)
        XCloseDisplay(display);
      --abandonedOpens;
      return;
    }
    const uint64_t one = 1;
    (void)!write(pending->doneFd, &one, sizeof one);
  }).detach();
  pollfd fds[2] = {{pending->doneFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
  int ready = 0;
  do {
    ready = poll(fds, signalFd >= 0 ? 2 : 1, kAnswerMs);
  } while (ready < 0 && errno == EINTR);
  if (fds[0].revents == 0) {
    ++abandonedOpens;  // counted before the thread can see the open given up
    if (!pending->abandoned.exchange(true)) {
      // Given up: the thread closes what it opens, if it ever does.
      static_assert(kAnswerMs == 5000, "the text names the time");
      *why = ready == 0 ? Tr("the X server did not answer within 5 s") : "ended by a signal";
      return nullptr;
    }
    --abandonedOpens;  // it returned meanwhile
  }
  Display* display = pending->display;
  if (display == nullptr)
    *why = Tr("cannot open the X display");
  return display;
}

std::unique_ptr<IdleSource> OpenX11IdleSource(uint64_t timeoutMs, int signalFd,
                                              IdleListener& listener, std::string* why) {
  Display* display = OpenX11Display(signalFd, why);
  if (display == nullptr)
    return nullptr;
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(display, &event, &error)) {
    XCloseDisplay(display);
    *why = Tr("the X server has no MIT-SCREEN-SAVER extension");
    return nullptr;
  }
  auto source = std::make_unique<X11IdleSource>(display, timeoutMs, listener);
  XSetIOErrorHandler(QuietIOError);
  XSetIOErrorExitHandler(display, X11IdleSource::OnConnectionLost, source.get());
  source->Check();
  return source;
}

}  // namespace poromeki
