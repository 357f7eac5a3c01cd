// The idle watcher's policy (see idle_policy.h).
#include "idle_policy.h"

#include <signal.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace poromeki {

// Turns queued idle, active and recheck reports into starting and signalling the saver. Reports
// only enter the queue; HandleEvents plays them in order against the idle flags. killAt_ is both
// the kill deadline and the mark that an end was requested, -1 meaning neither. The owning loop
// has to wait no longer than TimeoutMs, call OnTime, and pass a finished process to OnSaverEnded.
IdlePolicy::IdlePolicy(SaverLauncher& saver, const VerboseLog& log, int seconds,
                       std::function<std::string()> inhibited)
    : saver_(saver), log_(log), seconds_(seconds), inhibited_(std::move(inhibited)) {}

bool IdlePolicy::Inhibited() {
  const std::string by = inhibited_ ? inhibited_() : std::string();
  if (by.empty())
    return false;
  if (!inhibitedSaid_)
    log_("idle, but inhibited (%s)", by.c_str());
  inhibitedSaid_ = true;
  return true;
}

void IdlePolicy::TryToShow() {
  // shown_ stays set after a saver fails, which blocks a second start in the same idle period.
  // Inhibited comes last because it calls out and may log.
  if (!idle_ || shown_ || saver_.Running() || Inhibited())
    return;
  const int pid = saver_.Start();
  if (pid < 0)
    return;  // tried again at the next report
  shown_ = true;
  log_("idle for %d s: showing the saver (pid %d)", seconds_, pid);
}

void IdlePolicy::EndSaver(const char* reason, int64_t nowMs) {
  // A repeated request leaves the first deadline in place rather than extending it.
  if (!saver_.Running() || killAt_ >= 0)
    return;
  log_("%s: ending the saver", reason);
  saver_.Signal(SIGTERM);
  killAt_ = nowMs + kSaverEndWaitMs;
}

void IdlePolicy::HandleEvents(int64_t nowMs) {
  while (!events_.empty()) {
    const Event event = events_.front();
    events_.pop_front();
    switch (event) {
      case Event::kIdle:
        idle_ = true;
        TryToShow();
        break;
      case Event::kActive:
        log_("user active");
        idle_ = shown_ = inhibitedSaid_ = false;
        EndSaver("user active", nowMs);
        break;
      case Event::kRecheck:
        TryToShow();
        break;
    }
  }
}

void IdlePolicy::ReplaceSource(IdleSource* source) {
  source_ = source;
  events_.clear();
  idle_ = shown_ = inhibitedSaid_ = false;
}

void IdlePolicy::OnSaverEnded(const SaverEnd& end) {
  if (!end.known)
    log_("the saver ended (its status was lost)");
  else if (end.exited)
    log_("the saver ended (status %d)", end.code);
  else
    log_("the saver ended (signal %d)", end.signal);
  // Read before killAt_ is reset: status 0 after a requested end says nothing about input.
  const bool closedOnInput = killAt_ < 0 && end.known && end.exited && end.code == 0;
  killAt_ = -1;
  // A saver that closed by itself saw input: the user is active, whatever the source said. A
  // saver that failed (or whose end says nothing) is not started again before the user has come
  // back.
  if (closedOnInput && idle_) {
    idle_ = shown_ = inhibitedSaid_ = false;
    if (source_ != nullptr)
      source_->Restart();
  }
}

int IdlePolicy::TimeoutMs(int64_t nowMs) const {
  if (killAt_ < 0)
    return -1;
  // With killAt_ at 12000, a call at 9500 gives 2500; a passed deadline gives 0, not a negative,
  // endless wait.
  return static_cast<int>(std::clamp<int64_t>(killAt_ - nowMs, 0, INT_MAX));
}

void IdlePolicy::OnTime(int64_t nowMs) {
  if (killAt_ < 0 || nowMs < killAt_)
    return;
  killAt_ = -1;
  if (saver_.Running()) {
    log_("the saver did not end: killing it");
    saver_.Signal(SIGKILL);
  }
}

void IdlePolicy::End(int64_t nowMs) {
  // Keeps a later recheck from starting the saver again.
  idle_ = false;
  EndSaver("ending", nowMs);
}

}  // namespace poromeki
