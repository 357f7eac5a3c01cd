// The idle watcher's saver process (see saver_process.h).
#include "saver_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "program_log.h"

namespace poromeki {

void ResetChildSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_NOCLDWAIT
  sigaction(SIGCHLD, &action, nullptr);
}

SaverProcess::SaverProcess(std::string program, std::vector<std::string> args)
    : program_(std::move(program)), args_(std::move(args)) {}

SaverProcess::~SaverProcess() {
  if (pidfd_ >= 0)
    close(pidfd_);
}

int SaverProcess::Start() {
  if (pidfd_ >= 0)
    return -1;
  std::vector<char*> argv;
  for (std::string& arg : args_) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    Say(stderr, "--idle: fork: %s", std::strerror(errno));
    return -1;
  }
  if (pid == 0) {
    // The saver: the watcher's signals unblocked, and its end when the watcher goes.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
      _exit(0);
    execv(program_.c_str(), argv.data());
    Say(stderr, "--idle: %s: %s", program_.c_str(), std::strerror(errno));
    _exit(127);
  }
  // The child is not reaped before its pidfd is open (SIGCHLD is not ignored): the pid is its.
  // The pidfd is close-on-exec.
  pidfd_ = pidfd_open(pid, 0);
  if (pidfd_ < 0) {
    const int error = errno;
    Say(stderr, "--idle: pidfd_open: %s", std::strerror(error));
    if (error != ESRCH) {  // the child runs, unreaped: its pid is still its own
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return -1;
  }
  return static_cast<int>(pid);
}

void SaverProcess::Signal(int signal) {
  if (pidfd_ >= 0)
    pidfd_send_signal(pidfd_, signal, nullptr, 0);
}

std::optional<SaverEnd> SaverProcess::Reap() {
  if (pidfd_ < 0)
    return std::nullopt;
  pollfd ended = {pidfd_, POLLIN, 0};
  if (poll(&ended, 1, 0) <= 0 || (ended.revents & POLLIN) == 0)
    return std::nullopt;
  siginfo_t info{};
  SaverEnd end;
  int r = 0;
  while ((r = waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG)) < 0 &&
         errno == EINTR) {
  }
  if (r < 0) {
    end.known = false;  // reaped already, by the kernel
  } else if (info.si_pid == 0) {
    return std::nullopt;  // not yet waitable
  } else {
    end.exited = info.si_code == CLD_EXITED;
    (end.exited ? end.code : end.signal) = info.si_status;
  }
  close(pidfd_);
  pidfd_ = -1;
  return end;
}

std::optional<SaverEnd> SaverProcess::WaitForEnd() {
  while (pidfd_ >= 0) {
    pollfd ended = {pidfd_, POLLIN, 0};
    poll(&ended, 1, -1);
    if (std::optional<SaverEnd> end = Reap())
      return end;
  }
  return std::nullopt;
}

}  // namespace poromeki
