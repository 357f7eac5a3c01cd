// The Wayland display's round trips, each bounded in time and ended by a signal: what the saver
// and the idle watcher wait on while a compositor answers (a socket that accepts the connection
// and never answers holds neither).
#pragma once

#include <thread>

struct wl_display;

namespace poromeki {

// How long a compositor may take to answer before the program gives up on it.
constexpr int kAnswerMs = 5000;

enum class Answer { kAnswered, kSilent, kSignal, kFailed };

// Waits until the compositor has answered every request sent so far (wl_display_sync),
// dispatching the events that come meanwhile, for at most kAnswerMs; a signal readable on
// `signalFd` ends the wait too (it is left there for the caller's loop to read).
Answer RoundTrip(wl_display* display, int signalFd);

// What is said when the compositor has not answered in time (without the "poromeki: ").
const char* NotAnsweredText();

// Bounds a call that may wait on the compositor inside a library (libdecor's own round trips):
// while the watch lives, a thread of its own waits; past kAnswerMs it says the compositor did not
// answer and ends the process with status 1, and a signal readable on `signalFd` ends it with
// status 0, as the loop ends on one.
class AnswerWatch {
 public:
  explicit AnswerWatch(int signalFd);
  ~AnswerWatch();
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;

 private:
  int stopFd_ = -1;  // readable once the call has returned
  std::thread watcher_;
};

}  // namespace poromeki
