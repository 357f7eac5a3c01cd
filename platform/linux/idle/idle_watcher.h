// The idle watcher: `poromeki --idle SECONDS [saver options]` lives in the user's session and,
// after SECONDS without input, shows the saver full screen on every monitor as a child process
// (`poromeki -fullscreen [saver options]`); the user's return ends it, and the watcher waits
// for the next idle period. `poromeki --idle-stop` ends the session's running watcher. One
// watcher runs per session: it holds a lock on $XDG_RUNTIME_DIR/poromeki/idle.pid, which names
// it, and a new one ends the old one first. Its idle source going (the compositor or X server
// ended) does not end it: it waits up to a minute for the same display to come back. Its
// program's file removed or replaced ends it. `poromeki --idle SECONDS --check` makes the
// watcher's checks of the session (its runtime directory, a screen saver already in charge, an
// idle source) and answers at once: status 0 where the watcher can run, else 1 and the reason on
// stderr.
#pragma once

#include <string>
#include <vector>

namespace poromeki {

struct IdleCommand {
  bool stop = false;                   // --idle-stop
  bool check = false;                  // --check: only whether the watcher can run here
  int seconds = 0;                     // --idle SECONDS
  std::vector<std::string> saverArgs;  // the other options, for each saver run
  bool verbose = false;                // --verbose: the watcher says what it does
  std::string error;                   // one line; empty on success
};

constexpr int kMaxIdleSeconds = 86400;

// Whether the command line asks for the watcher (--idle) or its end (--idle-stop).
bool IsIdleCommand(const std::vector<std::string>& args);
// Parses such a command line (without the program name); the saver options are checked as a
// full-screen run's.
IdleCommand ParseIdleCommand(const std::vector<std::string>& args);

// Runs the command; returns the exit status.
int RunIdleCommand(const std::vector<std::string>& args);

}  // namespace poromeki
