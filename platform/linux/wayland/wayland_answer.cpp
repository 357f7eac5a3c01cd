// The Wayland display's round trips and the watch over a library's own, bounded in time and ended
// by a signal.
#include "wayland_answer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "monotonic_clock.h"

namespace poromeki {

const char* NotAnsweredText() {
  // Ties the wording to the constant: changing kAnswerMs stops the build until both lines here
  // agree with it again.
  static_assert(kAnswerMs == 5000, "the text names the time");
  return "the Wayland compositor did not answer within 5 s";
}

// The sync callback sets `done` once the compositor reaches it, and the loop dispatches, flushes,
// polls and reads until then. The deadline is fixed before the loop, so a stream of other events
// cannot stretch the wait.
Answer RoundTrip(wl_display* display, int signalFd) {
  bool done = false;
  wl_callback* sync = wl_display_sync(display);
  // Static because libwayland keeps the pointer to the listener, not a copy.
  static const wl_callback_listener kDone = {
      [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback_add_listener(sync, &kDone, &done);
  const int64_t deadline = static_cast<int64_t>(NowMsPrecise()) + kAnswerMs;
  Answer answer = Answer::kAnswered;
  while (!done) {
    if (wl_display_dispatch_pending(display) < 0) {
      answer = Answer::kFailed;
      break;
    }
    // Nonzero means events are already queued, so they are dispatched first. After a zero, every
    // path must either read or cancel.
    if (done || wl_display_prepare_read(display) != 0)
      continue;
    short events = POLLIN;
    if (wl_display_flush(display) < 0) {
      if (errno != EAGAIN) {
        wl_display_cancel_read(display);
        answer = Answer::kFailed;
        break;
      }
      events |= POLLOUT;  // the rest goes when the socket can take it
    }
    // With 3200 ms gone, 1800 remain for this poll; at zero or less poll is skipped and 0 stands
    // for the timeout.
    const int64_t left = deadline - static_cast<int64_t>(NowMsPrecise());
    pollfd fds[2] = {{wl_display_get_fd(display), events, 0}, {signalFd, POLLIN, 0}};
    const int ready = left > 0 ? poll(fds, 2, static_cast<int>(left)) : 0;
    // Saved at once, since cancelling the read may change errno.
    const int pollError = errno;
    if (ready <= 0 || (fds[1].revents & POLLIN) != 0 || (fds[0].revents & POLLIN) == 0) {
      wl_display_cancel_read(display);
      if (ready < 0 && pollError == EINTR)
        continue;  // a handled signal: its handler has done what it does
      if (ready == 0) {
        answer = Answer::kSilent;
        break;
      }
      if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
        answer = Answer::kSignal;
        break;
      }
      if (ready < 0 || (fds[0].revents & (POLLHUP | POLLERR)) != 0) {
        answer = Answer::kFailed;
        break;
      }
      continue;  // the socket can take more
    }
    if (wl_display_read_events(display) < 0) {
      answer = Answer::kFailed;
      break;
    }
  }
  wl_callback_destroy(sync);
  return answer;
}

AnswerWatch::AnswerWatch(int signalFd) : stopFd_(eventfd(0, EFD_CLOEXEC)) {
  if (stopFd_ < 0)
    return;  // unwatched: the call is still made
  // The descriptors are captured by value, so the thread never touches the object.
  watcher_ = std::thread([stopFd = stopFd_, signalFd] {
    const int64_t deadline = static_cast<int64_t>(NowMsPrecise()) + kAnswerMs;
    for (;;) {
      pollfd fds[2] = {{stopFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
      const int64_t left = deadline - static_cast<int64_t>(NowMsPrecise());
      const int ready = left > 0 ? poll(fds, 2, static_cast<int>(left)) : 0;
      if (ready < 0 && errno == EINTR)
        continue;
      // Looked at before the signal: when both are ready, the finished call wins and the process
      // goes on.
      if (ready > 0 && (fds[0].revents & POLLIN) != 0)
        return;
      // _exit runs no destructors or atexit handlers, as the watched call may still be running on
      // another thread.
      if (ready > 0 && (fds[1].revents & POLLIN) != 0)
        _exit(0);
      if (ready < 0)
        return;  // cannot watch
      char message[96];
      const int n = std::snprintf(message, sizeof message, "poromeki: %s\n", NotAnsweredText());
      [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, message, static_cast<size_t>(n));
      _exit(1);
    }
  });
}

AnswerWatch::~AnswerWatch() {
  if (stopFd_ < 0)
    return;
  const uint64_t one = 1;
  // Makes stopFd_ readable, which ends the thread's poll. The join must precede the close, or the
  // thread could poll a closed or reused descriptor.
  [[maybe_unused]] const ssize_t told = write(stopFd_, &one, sizeof one);
  if (watcher_.joinable())
    watcher_.join();
  close(stopFd_);
}

}  // namespace poromeki
