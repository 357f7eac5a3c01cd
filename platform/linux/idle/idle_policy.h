// The idle watcher's policy: when the saver is shown (the user idle for the idle time, no
// inhibitor), when it is asked to end (the user back, the watcher ending) and when it is made to
// (5 s later), and what a saver's own end means (one that closed on input saw the user back; one
// that failed is not started again before the user has come back). It sees the saver's process
// and the idle source only through the interfaces below, so that it runs over fakes in tests;
// the plumbing (the loop, the lock, fork and exec) is idle_watcher.cpp's and saver_process.h's.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "idle_source.h"
#include "program_log.h"

namespace poromeki {

// How long a saver that was asked to end may take before it is made to.
constexpr int kSaverEndWaitMs = 5000;

// The saver's process, as the policy starts and signals it.
class SaverLauncher {
 public:
  // Starts a saver run; its pid (for --verbose), or -1 when it could not start (said why).
  virtual int Start() = 0;
  virtual bool Running() const = 0;
  // Sends a signal to the running saver, and never to another process.
  virtual void Signal(int signal) = 0;

 protected:
  ~SaverLauncher() = default;
};

// How a saver run ended.
struct SaverEnd {
  bool known = true;  // false: the status was lost (the process was reaped by the kernel)
  bool exited = true;
  int code = 0;    // the exit status when `exited`
  int signal = 0;  // the signal that ended it otherwise
};

class IdlePolicy final : public IdleListener {
 public:
  // `inhibited` names what inhibits the saver now ("org.gnome.SessionManager"), empty for none.
  IdlePolicy(SaverLauncher& saver, const VerboseLog& log, int seconds,
             std::function<std::string()> inhibited);

  // The source told of at a saver's own end after input (Restart).
  void SetSource(IdleSource* source) { source_ = source; }
  // The source has gone (null: its compositor or X server ended) or was opened again after
  // that: a new one watches from now, as from input. What the old one reported is forgotten,
  // and a saver that failed with the old display may be shown again.
  void ReplaceSource(IdleSource* source);

  // The source's reports and an inhibitor's coming or going, kept until HandleEvents (they
  // arrive within the session bus's dispatch, where no call on the bus may be made).
  void OnIdle() override { events_.push_back(Event::kIdle); }
  void OnActive() override { events_.push_back(Event::kActive); }
  void OnInhibitorsChanged() { events_.push_back(Event::kRecheck); }
  void HandleEvents(int64_t nowMs);

  // The saver's process has ended (and was reaped).
  void OnSaverEnded(const SaverEnd& end);
  // The longest wait before OnTime must run (the saver's kill), -1 for none.
  int TimeoutMs(int64_t nowMs) const;
  void OnTime(int64_t nowMs);
  // The watcher ends: the saver is asked to end, and made to after kSaverEndWaitMs.
  void End(int64_t nowMs);

 private:
  enum class Event { kIdle, kActive, kRecheck };
  bool Inhibited();
  void TryToShow();
  void EndSaver(const char* reason, int64_t nowMs);

  SaverLauncher& saver_;
  const VerboseLog& log_;
  int seconds_;
  std::function<std::string()> inhibited_;
  IdleSource* source_ = nullptr;
  std::deque<Event> events_;
  bool idle_ = false;
  bool shown_ = false;  // the saver was shown in this idle period
  bool inhibitedSaid_ = false;
  int64_t killAt_ = -1;  // when a saver that was asked to end is made to
};

}  // namespace poromeki
