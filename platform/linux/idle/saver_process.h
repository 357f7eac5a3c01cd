// The idle watcher's saver process: fork and exec of one saver run at a time, watched and
// signalled through a pidfd, so that a signal never reaches another process that got the
// saver's pid after its end, and its end is seen whatever the watcher's starter did to SIGCHLD.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "idle_policy.h"

namespace poromeki {

// Puts SIGCHLD back to its default action without SA_NOCLDWAIT: a starter that ignored it (a
// launcher's signal(SIGCHLD, SIG_IGN) lasts through exec) would have the kernel reap the saver
// and lose its status. Call before any child is started.
void ResetChildSignals();

class SaverProcess final : public SaverLauncher {
 public:
  // `program` is executed with `args` (args[0] its name) in the child.
  SaverProcess(std::string program, std::vector<std::string> args);
  ~SaverProcess();  // forgets the process (it ends with the watcher, PR_SET_PDEATHSIG)
  SaverProcess(const SaverProcess&) = delete;
  SaverProcess& operator=(const SaverProcess&) = delete;

  int Start() override;
  bool Running() const override { return pidfd_ >= 0; }
  void Signal(int signal) override;

  // The descriptor that polls readable (POLLIN) once the running saver has ended; -1 when none
  // runs.
  int Fd() const { return pidfd_; }
  // Once the saver has ended: how (it is reaped, and Running() is false). Nothing while it runs.
  std::optional<SaverEnd> Reap();
  // Waits for the end of the running saver (one that has been made to end).
  std::optional<SaverEnd> WaitForEnd();

 private:
  std::string program_;
  std::vector<std::string> args_;
  int pidfd_ = -1;
};

}  // namespace poromeki
