// The idle watcher's plumbing: its command line, its one-per-session lock, the screen savers it
// does not fight, its choice of idle source, and its loop: one poll() over the idle source, the
// session bus, the signals and the saver's end, with no timer of its own. What it does on each
// report is the policy's (idle_policy.h).
#include "idle_watcher.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/pidfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "idle_policy.h"
#include "idle_source.h"
#include "monotonic_clock.h"
#include "own_program.h"
#include "program_log.h"
#include "runtime_file.h"
#include "saver_options.h"
#include "saver_process.h"
#include "session_bus.h"
#include "translation.h"

namespace poromeki {
namespace {

// How long an ended watcher may take to go.
constexpr int kEndWaitMs = 5000;
// How long the watcher waits for its idle source to come back after it has gone (its compositor
// or X server restarted), and how often it looks.
constexpr int kSourceReturnWaitMs = 60000;
constexpr int kSourceRetryMs = 1000;

// --- One watcher per session -------------------------------------------------------------------

std::string LockPath(std::string* error) {
  const std::string dir = RuntimeDir();
  if (dir.empty()) {
    *error = Tr("XDG_RUNTIME_DIR is not set: no place for the session's watcher");
    return {};
  }
  return dir + "/idle.pid";
}

bool Locked(int fd) {
  return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Waits up to kEndWaitMs for the lock on `fd`.
bool WaitForLock(int fd) {
  for (int64_t deadline = NowMs() + kEndWaitMs;;) {
    if (Locked(fd))
      return true;
    if (NowMs() >= deadline)
      return false;
    usleep(20 * 1000);
  }
}

// The program file a /proc/PID/exe names, without the " (deleted)" the kernel adds once it is
// gone.
std::string ProgramFile(const std::string& exeLink) {
  std::string path = LinkTarget(exeLink);
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
    path.resize(path.size() - kDeleted.size());
  return path;
}

// Whether process `pid` is a watcher of this user's: its program file has this program's name
// (another build or an older install of it is fine) and its command line asks for --idle. Its
// process name says nothing: the saver runs, and a -window run or any program may be called so.
bool IsWatcher(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat info {};
  if (stat(proc.c_str(), &info) != 0 || info.st_uid != geteuid())
    return false;
  const std::string theirs = ProgramFile(proc + "/exe");
  const std::string ours = ProgramFile("/proc/self/exe");
  const auto baseName = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  if (theirs.empty() || ours.empty() || baseName(theirs) != baseName(ours))
    return false;
  int error = 0;
  const std::optional<std::string> line = ReadWholeFile(proc + "/cmdline", &error, 1 << 20);
  if (!line)
    return false;
  // NUL-separated arguments, the program's name first.
  size_t at = line->find('\0');
  while (at != std::string::npos && at + 1 < line->size()) {
    const size_t end = line->find('\0', at + 1);
    if (NormalizeOption(line->substr(at + 1, end - at - 1)).name == "-idle")
      return true;
    at = end;
  }
  return false;
}

// The pid the lock's holder wrote, once it has (a watcher writes it just after taking the lock);
// 0 when the lock came free meanwhile (taken then), -1 when no pid came within kEndWaitMs.
pid_t HolderPid(int fd) {
  for (int64_t deadline = NowMs() + kEndWaitMs;;) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    pid_t pid = 0;
    if (n > 1 && text[n - 1] == '\n' &&
        std::from_chars(text, text + n - 1, pid).ec == std::errc() && pid > 0)
      return pid;
    if (Locked(fd))
      return 0;
    if (NowMs() >= deadline)
      return -1;
    usleep(20 * 1000);
  }
}

// Waits up to kEndWaitMs for the process of `pidfd` to end.
bool WaitForEnd(int pidfd) {
  pollfd ended = {pidfd, POLLIN, 0};
  for (int64_t deadline = NowMs() + kEndWaitMs;;) {
    const int r = poll(&ended, 1, static_cast<int>(std::max<int64_t>(deadline - NowMs(), 0)));
    if (r > 0)
      return true;
    if ((r < 0 && errno != EINTR) || NowMs() >= deadline)
      return false;
  }
}

enum class Takeover {
  kTaken,         // the lock is this process's
  kOtherStarted,  // the watcher that held it ended, and another new one took it first
  kFailed,        // `error` says why
};

// The lock is held by another watcher: ends it (it ends its saver) and takes the lock. With
// `endNewcomers` (--idle-stop) a watcher that took the lock meanwhile is ended too; else its pid
// is in `*newcomer`.
Takeover EndRunningWatcher(int fd, bool endNewcomers, const VerboseLog& log, pid_t* newcomer,
                           std::string* error) {
  pid_t ended = 0;  // the watcher this process saw end
  for (int64_t deadline = NowMs() + 3 * kEndWaitMs;;) {
    const pid_t pid = HolderPid(fd);
    if (pid == 0)
      return Takeover::kTaken;
    if (pid < 0) {
      *error = Tr("the running watcher did not end");
      return Takeover::kFailed;
    }
    if (ended != 0 && pid != ended && !endNewcomers) {
      *newcomer = pid;
      return Takeover::kOtherStarted;
    }
    // The pidfd is taken before the look: what is checked and signalled is that one process.
    const int pidfd = pid == ended ? -1 : pidfd_open(pid, 0);
    if (pidfd < 0) {
      // The file names the watcher that ended, or a process that has gone: a stale pid, about to
      // be emptied or rewritten by the lock's new holder (or left by one that was killed, with
      // its lock gone).
      if (Locked(fd))
        return Takeover::kTaken;
      if (NowMs() >= deadline) {
        *error = Tr("the running watcher did not end");
        return Takeover::kFailed;
      }
      usleep(20 * 1000);
      continue;
    }
    pollfd running = {pidfd, POLLIN, 0};
    const bool watcher = IsWatcher(pid) && poll(&running, 1, 0) == 0;
    if (watcher) {
      log("ending the running watcher (pid %d)", static_cast<int>(pid));
      pidfd_send_signal(pidfd, SIGTERM, nullptr, 0);
    } else {
      log("pid %d is not a watcher of this user's: not signalled", static_cast<int>(pid));
    }
    const bool gone = watcher ? WaitForEnd(pidfd) : false;
    close(pidfd);
    if (!gone) {
      // Not a watcher, or one that did not end: the lock is taken if it comes free meanwhile.
      if (!watcher && WaitForLock(fd))
        return Takeover::kTaken;
      *error = Format(Tr("the running watcher (pid %d) did not end"), static_cast<int>(pid));
      return Takeover::kFailed;
    }
    ended = pid;
    if (Locked(fd))
      return Takeover::kTaken;
  }
}

// Opens the lock file in the private runtime directory (making both), never through a link;
// -1 with `error` on failure, -1 with an empty `error` when it is missing and not `create`.
int OpenLock(const std::string& path, bool create, std::string* error) {
  return OpenPrivateFile(path, O_RDWR | (create ? O_CREAT : 0), error);
}

int StopCommand(bool verbose) {
  const VerboseLog log(verbose, "idle: ");
  std::string error;
  const std::string path = LockPath(&error);
  if (path.empty()) {
    Say(stderr, "--idle-stop: %s", error.c_str());
    return 1;
  }
  const int fd = OpenLock(path, false, &error);
  if (fd < 0) {
    if (error.empty())
      return 0;  // no watcher ever ran
    Say(stderr, "--idle-stop: %s", error.c_str());
    return 1;
  }
  pid_t newcomer = 0;
  const bool ok =
      Locked(fd) || EndRunningWatcher(fd, true, log, &newcomer, &error) == Takeover::kTaken;
  close(fd);
  if (!ok)
    Say(stderr, "--idle-stop: %s", error.c_str());
  return ok ? 0 : 1;
}

// --- Screen savers that already manage the session ---------------------------------------------

bool HasProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int r = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type,
                                   &format, &count, &after, &data);
  if (data != nullptr)
    XFree(data);
  return r == Success && type != None;
}

// The XScreenSaver daemon names itself with _SCREENSAVER_VERSION on its window below the root.
// Asked in X11 sessions only: in a Wayland session the X display may be an Xwayland that the
// compositor starts on the first connection, and the daemon would see no Wayland input anyway.
bool XScreenSaverDaemonRuns(int signalFd) {
  const char* name = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || name[0] == '\0' || (wayland != nullptr && wayland[0] != '\0'))
    return false;
  std::string why;  // (the idle source's open says it, if the display does not open for it either)
  Display* display = OpenX11Display(signalFd, &why);
  if (display == nullptr)
    return false;
  bool found = false;
  const Atom version = XInternAtom(display, "_SCREENSAVER_VERSION", True);
  if (version != None) {
    for (int s = 0; s < ScreenCount(display) && !found; ++s) {
      const Window root = RootWindow(display, s);
      found = HasProperty(display, root, version);
      Window rootReturn = 0, parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (!found && XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
          found = HasProperty(display, children[i], version);
      }
      if (children != nullptr)
        XFree(children);
    }
  }
  XCloseDisplay(display);
  return found;
}

// Which screen saver already manages the session, or null.
const char* RunningScreenSaver(SessionBus& bus, int signalFd) {
  if (bus.connected()) {
    if (bus.HasOwner("org.mate.ScreenSaver"))
      return Tr("MATE's screen saver (org.mate.ScreenSaver)");
    if (bus.HasOwner("org.xfce.ScreenSaver"))
      return Tr("Xfce's screen saver (org.xfce.ScreenSaver)");
  }
  if (XScreenSaverDaemonRuns(signalFd))
    return Tr("the XScreenSaver daemon");
  return nullptr;
}

// --- The watcher -------------------------------------------------------------------------------

// Why the watcher cannot run in this session, in the user's language, or empty: no runtime
// directory, a runtime directory that is not private, another screen saver that manages the
// session. The checks --idle makes before it takes the lock.
std::string WatcherRefusal(SessionBus& bus, int signalFd) {
  std::string error;
  if (LockPath(&error).empty())
    return error;
  const int dir = OpenPrivateDirectory(RuntimeDir(), false, &error);
  if (dir >= 0)
    close(dir);
  else if (!error.empty())
    return error;
  if (const char* other = RunningScreenSaver(bus, signalFd))
    return Format(Tr("%s already manages this session's screen saver; choose poromeki in its "
                     "settings instead"),
                  other);
  return {};
}

// Whether this program's file can no longer be started: removed with its package, renamed or
// replaced under the running watcher. Once its file is removed or renamed, the kernel names it
// anew (" (deleted)" after a removal).
bool ProgramGone(const std::string& program) {
  struct stat running {
  }, there{};
  return LinkTarget("/proc/self/exe") != program || stat("/proc/self/exe", &running) != 0 ||
         stat(program.c_str(), &there) != 0 || there.st_dev != running.st_dev ||
         there.st_ino != running.st_ino;
}

class IdleWatcher {
 public:
  // `signalFd`: SIGTERM and SIGINT, which end the watcher (and any wait of a source's).
  IdleWatcher(const IdleCommand& command, int signalFd)
      : command_(command),
        signalFd_(signalFd),
        log_(command.verbose, "idle: "),
        program_(OwnProgram()),
        saver_(program_, SaverArgs(command)),
        policy_(saver_, log_, command.seconds, [this] { return InhibitedBy(); }) {}

  int Run(SessionBus& bus);
  // Whether an idle source opens (saying why not), for --check; a signal ends the check, failed.
  bool CanRun(SessionBus& bus) { return OpenSource(bus); }

 private:
  enum class Kind { kMutter, kWayland, kX11 };

  // The program's file by its path, so that the saver's process is named after it (an exec of
  // /proc/self/exe would name it "exe").
  static std::string OwnProgram() {
    const std::string path = OwnProgramPath();
    return path.empty() ? std::string("/proc/self/exe") : path;
  }
  static std::vector<std::string> SaverArgs(const IdleCommand& command) {
    std::vector<std::string> args = {"poromeki", "-fullscreen"};
    args.insert(args.end(), command.saverArgs.begin(), command.saverArgs.end());
    return args;
  }
  std::unique_ptr<IdleSource> Open(Kind kind, SessionBus& bus, std::string* why);
  bool OpenSource(SessionBus& bus);
  void LoseSource();
  // While the source is gone: tries to open it again; false once it has been gone too long.
  bool Reopen(SessionBus& bus, bool busUp);
  std::string InhibitedBy();
  void ReapSaver();
  // Reads the signals that arrived; false when one of them ends the watcher.
  bool OnSignals();
  // A signal has arrived and is still to be read.
  bool Signalled() const;
  void Shutdown();

  const IdleCommand& command_;
  const int signalFd_;
  const VerboseLog log_;
  const std::string program_;
  SaverProcess saver_;
  IdlePolicy policy_;
  Kind kind_ = Kind::kX11;
  std::unique_ptr<IdleSource> source_;
  std::string goneName_;    // the source that has gone, while it is
  int64_t goneAtMs_ = -1;   // when it went
  int64_t nextTryMs_ = -1;  // when it is looked for again
  std::unique_ptr<GnomeSessionInhibitors> gnome_;
  std::unique_ptr<ScreenSaverInhibitors> screenSaver_;
};

std::unique_ptr<IdleSource> IdleWatcher::Open(Kind kind, SessionBus& bus, std::string* why) {
  const uint64_t timeoutMs = static_cast<uint64_t>(command_.seconds) * 1000;
  switch (kind) {
    case Kind::kMutter:
      if (!bus.connected()) {
        *why = "no session bus";
        return nullptr;
      }
      if (!bus.HasOwner("org.gnome.Mutter.IdleMonitor")) {
        *why = "no GNOME idle monitor on the session bus";
        return nullptr;
      }
      return OpenMutterIdleSource(bus.bus(), timeoutMs, policy_, why);
    case Kind::kWayland:
      return OpenWaylandIdleSource(timeoutMs, signalFd_, policy_, why);
    case Kind::kX11:
      return OpenX11IdleSource(timeoutMs, signalFd_, policy_, why);
  }
  return nullptr;
}

bool IdleWatcher::OpenSource(SessionBus& bus) {
  std::string why;
  kind_ = Kind::kMutter;
  source_ = Open(kind_, bus, &why);
  if (!source_)
    log_("not GNOME's idle monitor: %s", why.c_str());
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!source_ && wayland != nullptr && wayland[0] != '\0') {
    // In a Wayland session X11's idle time (Xwayland's) misses the input of Wayland clients.
    kind_ = Kind::kWayland;
    source_ = Open(kind_, bus, &why);
    if (!source_) {
      if (Signalled())
        log_("%s", why.c_str());  // the run ends on it, as it would in its loop
      else
        Say(stderr, "--idle: %s", why.c_str());
      return false;
    }
  }
  if (!source_) {
    kind_ = Kind::kX11;
    source_ = Open(kind_, bus, &why);
    if (!source_) {
      if (Signalled())
        log_("%s", why.c_str());  // the run ends on it, as it would in its loop
      else
        Say(stderr, "--idle: %s",
            Format(Tr("no idle source in this session: %s"), why.c_str()).c_str());
      return false;
    }
    if (bus.connected() && !command_.check) {  // (a check, ending at once, offers nothing)
      // Programs inhibit X11 screen savers through org.freedesktop.ScreenSaver.
      screenSaver_ = std::make_unique<ScreenSaverInhibitors>(
          bus.bus(), [this] { policy_.OnInhibitorsChanged(); });
      if (screenSaver_->Offer(&why)) {
        log_("offering org.freedesktop.ScreenSaver's inhibitors");
      } else {
        log_("%s: its inhibitors are not seen here", why.c_str());
        screenSaver_.reset();
      }
    }
  }
  if (bus.connected() && !command_.check)
    gnome_ = std::make_unique<GnomeSessionInhibitors>(bus.bus(),
                                                      [this] { policy_.OnInhibitorsChanged(); });
  policy_.SetSource(source_.get());
  log_("idle source: %s, %d s", source_->Name(), command_.seconds);
  return true;
}

// The compositor or X server has ended; in a session that outlives it (a compositor restarted
// after a crash, GNOME Shell restarted on Xorg) it comes back on the same display.
void IdleWatcher::LoseSource() {
  goneName_ = source_->Name();
  Say(stderr, "--idle: %s",
      Format(Tr("the idle source (%s) has gone: waiting up to %d s for it to come back"),
             goneName_.c_str(), kSourceReturnWaitMs / 1000)
          .c_str());
  policy_.ReplaceSource(nullptr);
  source_.reset();
  goneAtMs_ = NowMs();
  nextTryMs_ = goneAtMs_ + kSourceRetryMs;
}

bool IdleWatcher::Reopen(SessionBus& bus, bool busUp) {
  std::string why = "the session bus has gone";
  // Mutter's name comes back on the same bus; without the bus the session is over.
  if (kind_ != Kind::kMutter || busUp)
    source_ = Open(kind_, bus, &why);
  if (source_) {
    Say(stderr, "--idle: %s", Format(Tr("the idle source (%s) is back"), source_->Name()).c_str());
    policy_.ReplaceSource(source_.get());
    goneAtMs_ = nextTryMs_ = -1;
    return true;
  }
  log_("the idle source is not back: %s", why.c_str());
  if (Signalled()) {
    nextTryMs_ = NowMs();  // the loop reads the signal at once and ends
    return true;
  }
  if (NowMs() - goneAtMs_ >= kSourceReturnWaitMs || (kind_ == Kind::kMutter && !busUp)) {
    Say(stderr, "--idle: %s",
        Format(Tr("the idle source (%s) has gone and did not come back: the watcher ends"),
               goneName_.c_str())
            .c_str());
    return false;
  }
  nextTryMs_ = NowMs() + kSourceRetryMs;
  return true;
}

std::string IdleWatcher::InhibitedBy() {
  if (screenSaver_ && screenSaver_->Inhibited())
    return "org.freedesktop.ScreenSaver, by " + screenSaver_->Holder();
  if (gnome_ && gnome_->Inhibited())
    return "org.gnome.SessionManager";
  return {};
}

void IdleWatcher::ReapSaver() {
  if (const std::optional<SaverEnd> end = saver_.Reap())
    policy_.OnSaverEnded(*end);
}

bool IdleWatcher::OnSignals() {
  bool end = false;
  signalfd_siginfo info{};
  while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) end = true;
  return !end;
}

bool IdleWatcher::Signalled() const {
  pollfd fd = {signalFd_, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

void IdleWatcher::Shutdown() {
  policy_.End(NowMs());
  while (saver_.Running()) {
    pollfd fd = {saver_.Fd(), POLLIN, 0};
    poll(&fd, 1, policy_.TimeoutMs(NowMs()));
    ReapSaver();
    policy_.OnTime(NowMs());
  }
}

int IdleWatcher::Run(SessionBus& bus) {
  if (!OpenSource(bus)) {
    if (!Signalled())
      return 1;
    log_("ending");
    return 0;
  }
  bool busUp = bus.connected();
  for (;;) {
    // Before a saver can be started: a program removed with its package (or replaced by its
    // upgrade) is not started again.
    if (ProgramGone(program_)) {
      Say(stderr, "--idle: %s",
          Format(Tr("this program (%s) has been removed, renamed or replaced: the watcher ends"),
                 program_.c_str())
              .c_str());
      Shutdown();
      return 1;
    }
    policy_.HandleEvents(NowMs());
    int timeout = source_ ? source_->PrepareToWait() : -1;
    const auto shorter = [&timeout](int64_t ms) {
      ms = std::clamp<int64_t>(ms, -1, INT_MAX);
      if (ms >= 0 && (timeout < 0 || ms < timeout))
        timeout = static_cast<int>(ms);
    };
    if (busUp)
      shorter(bus.TimeoutMs());
    shorter(policy_.TimeoutMs(NowMs()));
    if (!source_)
      shorter(std::max<int64_t>(nextTryMs_ - NowMs(), 0));
    pollfd fds[4] = {{signalFd_, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}, {saver_.Fd(), POLLIN, 0}};
    if (busUp)
      fds[1] = {bus.Fd(), bus.Events(), 0};
    if (source_)
      fds[2] = {source_->Fd(), POLLIN, 0};
    if (poll(fds, 4, timeout) < 0 && errno != EINTR) {
      Say(stderr, "--idle: poll: %s", std::strerror(errno));
      Shutdown();
      return 1;
    }
    if (fds[0].revents != 0 && !OnSignals()) {
      log_("ending");
      Shutdown();
      return 0;
    }
    if (fds[3].revents != 0)
      ReapSaver();
    if (busUp && !bus.Process()) {
      busUp = false;
      log_("the session bus has gone");
    }
    if (source_ && !busUp && source_->Fd() < 0) {
      // A source on the session bus, which does not come back: the session is over.
      Say(stderr, "--idle: %s",
          Format(Tr("the idle source (%s) has gone"), source_->Name()).c_str());
      Shutdown();
      return 1;
    }
    if (source_ && !source_->Dispatch(fds[2].revents))
      LoseSource();
    if (!source_ && NowMs() >= nextTryMs_ && !Reopen(bus, busUp)) {
      Shutdown();
      return 1;
    }
    policy_.OnTime(NowMs());
  }
}

int WatchCommand(const IdleCommand& command) {
  const VerboseLog log(command.verbose, "idle: ");
  std::string error;
  const std::string path = LockPath(&error);
  if (path.empty()) {
    Say(stderr, "--idle: %s", error.c_str());
    return 1;
  }
  // The saver's end is seen and its status kept whatever the starter did to SIGCHLD. SIGTERM and
  // SIGINT end the watcher: read by the loop.
  ResetChildSignals();
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd < 0) {
    Say(stderr, "--idle: signalfd: %s", std::strerror(errno));
    return 1;
  }
  SessionBus bus;
  const std::string refusal = WatcherRefusal(bus, signalFd);
  if (!refusal.empty()) {
    Say(stderr, "--idle: %s", refusal.c_str());
    return 1;
  }
  if (command.check) {
    // The lock file opens (it is not taken: a running watcher keeps it), and so does a source.
    const int lock = OpenLock(path, true, &error);
    if (lock < 0) {
      Say(stderr, "--idle: %s", error.c_str());
      return 1;
    }
    close(lock);
    return IdleWatcher(command, signalFd).CanRun(bus) ? 0 : 1;
  }
  const int lock = OpenLock(path, true, &error);
  if (lock < 0) {
    Say(stderr, "--idle: %s", error.c_str());
    return 1;
  }
  if (!Locked(lock)) {
    pid_t newcomer = 0;
    const Takeover takeover = EndRunningWatcher(lock, false, log, &newcomer, &error);
    if (takeover != Takeover::kTaken) {
      close(lock);
      if (takeover == Takeover::kFailed) {
        Say(stderr, "--idle: %s", error.c_str());
        return 1;
      }
      // Started at the same moment as this one, it replaced the same watcher first.
      Say(stderr, "--idle: %s",
          Format(Tr("another watcher (pid %d), started at the same time, runs in this session "
                    "instead"),
                 static_cast<int>(newcomer))
              .c_str());
      return 0;
    }
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(lock, 0) != 0 || pwrite(lock, pid.data(), pid.size(), 0) < 0)
    Say(stderr, "--idle: %s: %s", path.c_str(), std::strerror(errno));
  int status = 0;
  {
    IdleWatcher watcher(command, signalFd);
    status = watcher.Run(bus);
  }
  // Off the bus (and rid of its names) before the lock lets a new watcher in, and the pid gone
  // from the file: it names no process that may get this pid later.
  bus.Close();
  close(signalFd);
  (void)!ftruncate(lock, 0);
  close(lock);
  return status;
}

}  // namespace

bool IsIdleCommand(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    const std::string name = NormalizeOption(arg).name;
    if (name == "-idle" || name == "-idle-stop")
      return true;
  }
  return false;
}

IdleCommand ParseIdleCommand(const std::vector<std::string>& args) {
  IdleCommand c;
  bool idle = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const NormalizedOption option = NormalizeOption(args[i]);
    const std::string& name = option.name;
    const bool hasValue = option.value.has_value();
    std::string value = option.value.value_or("");
    if (name == "-idle-stop" && !hasValue) {
      c.stop = true;
    } else if (name == "-check" && !hasValue) {
      c.check = true;
    } else if (name == "-idle") {
      if (!hasValue) {
        if (i + 1 >= args.size()) {
          c.error = Tr("--idle needs the idle time in seconds");
          return c;
        }
        value = args[++i];
      }
      int seconds = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || seconds < 1 ||
          seconds > kMaxIdleSeconds) {
        c.error = Format(Tr("--idle takes the idle time in seconds, 1 to %d, not %s"),
                         kMaxIdleSeconds, value.c_str());
        return c;
      }
      c.seconds = seconds;
      idle = true;
    } else {
      if (name == "-root" || name == "-window" || name == "-window-id") {
        c.error =
            Format(Tr("--idle shows the saver full screen: %s does not apply"), args[i].c_str());
        return c;
      }
      c.saverArgs.push_back(args[i]);
    }
  }
  if (c.check && (c.stop || !idle)) {
    c.error = Tr("--check goes with --idle SECONDS");
    return c;
  }
  if (c.stop) {
    bool verboseOnly = !idle;
    for (const std::string& arg : c.saverArgs)
      verboseOnly = verboseOnly && (arg == "--verbose" || arg == "-verbose");
    if (!verboseOnly)
      c.error = Tr("--idle-stop takes no other options than --verbose");
    c.verbose = !c.saverArgs.empty();
    return c;
  }
  std::vector<std::string> saverArgs = {"-fullscreen"};
  saverArgs.insert(saverArgs.end(), c.saverArgs.begin(), c.saverArgs.end());
  const ParsedSaverOptions saver = ParseSaverOptions(saverArgs, nullptr);
  c.verbose = saver.options.verbose;
  if (!saver.error.empty())
    c.error = saver.error;
  else if (saver.options.help || saver.options.version || saver.options.configure)
    c.error = Tr("--idle takes the saver's options, not --help, --version or --configure");
  return c;
}

int RunIdleCommand(const std::vector<std::string>& args) {
  const IdleCommand command = ParseIdleCommand(args);
  if (!command.error.empty()) {
    std::fprintf(stderr, "poromeki: %s\n%s", command.error.c_str(), Tr(kSaverUsage));
    return 2;
  }
  if (command.stop)
    return StopCommand(command.verbose);
  const int status = WatchCommand(command);
  if (X11OpenAbandoned()) {
    // A thread still waits in Xlib's open of a server that never answered: the process ends
    // without the exit-time teardown of the libraries under it.
    std::fflush(nullptr);
    _exit(status);
  }
  return status;
}

}  // namespace poromeki
