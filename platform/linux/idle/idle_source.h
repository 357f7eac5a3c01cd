// The idle watcher's sources of idle time: what the session offers to learn that the user has
// been idle for the watcher's timeout and that the user is active again. One source runs per
// watcher, picked at start: GNOME's Mutter idle monitor (on the session bus), a Wayland
// compositor's idle notification, or X11's MIT-SCREEN-SAVER idle time.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <string>

namespace poromeki {

// What a source reports, in this order: OnIdle once the user has been idle for the timeout,
// then OnActive on the next input; then OnIdle again after the timeout, and so on.
class IdleListener {
 public:
  virtual void OnIdle() = 0;
  virtual void OnActive() = 0;

 protected:
  ~IdleListener() = default;
};

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // For --verbose: which source this is.
  virtual const char* Name() const = 0;
  // The descriptor the watcher waits on for POLLIN; -1 when the source's messages come on the
  // session bus, which the watcher waits on anyway.
  virtual int Fd() { return -1; }
  // Gets ready to wait (sends what is buffered); returns the longest wait in milliseconds
  // before Dispatch must run again, -1 for none.
  virtual int PrepareToWait() { return -1; }
  // After the wait (`revents` of Fd(), 0 when the wait ended for another reason): reads what
  // arrived and reports it. False when the source has gone (the compositor or server ended).
  virtual bool Dispatch(short revents) = 0;
  // The user is known to be active although the source may not have said so (the saver closed
  // on input it saw itself; a compositor that held an inhibitor meanwhile may never report it):
  // watches afresh, as from input now.
  virtual void Restart() = 0;
};

// Each returns null when the session does not offer the source; `why` then says why (for
// --verbose). `timeoutMs` is the idle time that counts as idle. A source that waits for an answer
// waits a bounded time, and a signal readable on `signalFd` ends the wait (it is left there).
std::unique_ptr<IdleSource> OpenMutterIdleSource(sd_bus* bus, uint64_t timeoutMs,
                                                 IdleListener& listener, std::string* why);
std::unique_ptr<IdleSource> OpenWaylandIdleSource(uint64_t timeoutMs, int signalFd,
                                                  IdleListener& listener, std::string* why);
std::unique_ptr<IdleSource> OpenX11IdleSource(uint64_t timeoutMs, int signalFd,
                                              IdleListener& listener, std::string* why);

// The X display of $DISPLAY, opened within the time a compositor is given to answer (a server
// that accepts the connection and never answers holds no one: Xlib's open then goes on, given
// up, on a thread of its own); a signal readable on `signalFd` ends the wait too (it is left
// there). Null when it did not open, `why` saying why.
struct _XDisplay* OpenX11Display(int signalFd, std::string* why);
// Whether an open was given up on and its thread may still be in Xlib.
bool X11OpenAbandoned();

}  // namespace poromeki
