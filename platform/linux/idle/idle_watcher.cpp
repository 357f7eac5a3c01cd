// The idle watcher's command line, its one-per-session lock, the screen savers it does not
// fight, its choice of idle source, and its loop: one poll() over the idle source, the session
// bus and the signals (the end of the saver it runs among them), with no timer of its own.
#include "idle_watcher.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#include "idle_source.h"
#include "monotonic_clock.h"
#include "saver_options.h"
#include "session_bus.h"
#include "translation.h"

namespace poromeki {
namespace {

// How long an ended watcher or saver may take to go before it is made to.
constexpr int kEndWaitMs = 5000;

// "--name" and "-name" are the same option; "--name=value" carries its value.
std::string OptionName(const std::string& arg, std::string* value, bool* hasValue) {
  std::string name = arg;
  if (name.rfind("--", 0) == 0)
    name.erase(0, 1);
  *hasValue = false;
  const auto eq = name.find('=');
  if (eq != std::string::npos && name[0] == '-') {
    *value = name.substr(eq + 1);
    *hasValue = true;
    name.erase(eq);
  }
  return name;
}

void Verbose(bool on, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Verbose(bool on, const char* format, ...) {
  if (!on)
    return;
  std::va_list ap;
  va_start(ap, format);
  std::fputs("poromeki: idle: ", stderr);
  std::vfprintf(stderr, format, ap);
  std::fputc('\n', stderr);
  va_end(ap);
}

// --- One watcher per session -------------------------------------------------------------------

std::string LockPath(std::string* error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') {
    *error = Tr("XDG_RUNTIME_DIR is not set: no place for the session's watcher");
    return {};
  }
  return std::string(runtime) + "/poromeki/idle.pid";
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

// The lock is held by another watcher: ends it (it ends its saver) and takes the lock.
bool EndRunningWatcher(int fd, bool verbose, std::string* error) {
  pid_t pid = 0;
  // The holder writes its pid just after taking the lock.
  for (int64_t deadline = NowMs() + 1000; pid <= 0 && NowMs() < deadline;) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n > 0 && std::from_chars(text, text + n, pid).ec == std::errc() && pid > 0)
      break;
    pid = 0;
    if (Locked(fd))
      return true;  // it ended meanwhile
    usleep(20 * 1000);
  }
  if (pid > 0) {
    Verbose(verbose, "ending the running watcher (pid %d)", static_cast<int>(pid));
    kill(pid, SIGTERM);
  }
  if (!WaitForLock(fd)) {
    *error = pid > 0 ? Format(Tr("the running watcher (pid %d) did not end"), static_cast<int>(pid))
                     : Tr("the running watcher did not end");
    return false;
  }
  return true;
}

// Opens the lock file (making its directory); -1 with `error` on failure.
int OpenLock(const std::string& path, bool create, std::string* error) {
  if (create) {
    const std::string dir = path.substr(0, path.rfind('/'));
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = dir + ": " + std::strerror(errno);
      return -1;
    }
  }
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0 && (create || errno != ENOENT))
    *error = path + ": " + std::strerror(errno);
  return fd;
}

int StopCommand(bool verbose) {
  std::string error;
  const std::string path = LockPath(&error);
  if (path.empty()) {
    std::fprintf(stderr, "poromeki: --idle-stop: %s\n", error.c_str());
    return 1;
  }
  const int fd = OpenLock(path, false, &error);
  if (fd < 0) {
    if (error.empty())
      return 0;  // no watcher ever ran
    std::fprintf(stderr, "poromeki: --idle-stop: %s\n", error.c_str());
    return 1;
  }
  const bool ok = Locked(fd) || EndRunningWatcher(fd, verbose, &error);
  close(fd);
  if (!ok)
    std::fprintf(stderr, "poromeki: --idle-stop: %s\n", error.c_str());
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
bool XScreenSaverDaemonRuns() {
  const char* name = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || name[0] == '\0' || (wayland != nullptr && wayland[0] != '\0'))
    return false;
  Display* display = XOpenDisplay(nullptr);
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
const char* RunningScreenSaver(SessionBus& bus) {
  if (bus.connected()) {
    if (bus.HasOwner("org.mate.ScreenSaver"))
      return Tr("MATE's screen saver (org.mate.ScreenSaver)");
    if (bus.HasOwner("org.xfce.ScreenSaver"))
      return Tr("Xfce's screen saver (org.xfce.ScreenSaver)");
  }
  if (XScreenSaverDaemonRuns())
    return Tr("the XScreenSaver daemon");
  return nullptr;
}

// --- The watcher -------------------------------------------------------------------------------

class IdleWatcher final : public IdleListener {
 public:
  IdleWatcher(const IdleCommand& command, bool verbose) : command_(command), verbose_(verbose) {}

  int Run(SessionBus& bus, int signalFd);
  // Whether an idle source opens (saying why not), for --check.
  bool CanRun(SessionBus& bus) { return OpenSource(bus); }
  void OnIdle() override { events_.push_back(true); }
  void OnActive() override { events_.push_back(false); }

 private:
  bool OpenSource(SessionBus& bus);
  void HandleEvents();
  bool Inhibited();
  void TryToShow();
  void Show();
  void EndSaver(const char* reason);
  void Reap();
  bool OnSignals(int signalFd);
  void Shutdown(int signalFd);

  const IdleCommand& command_;
  bool verbose_;
  std::unique_ptr<IdleSource> source_;
  std::unique_ptr<GnomeSessionInhibitors> gnome_;
  std::unique_ptr<ScreenSaverInhibitors> screenSaver_;
  std::deque<bool> events_;  // true: idle, false: active
  bool recheck_ = false;     // an inhibitor came or went
  bool idle_ = false;
  bool shown_ = false;  // the saver was shown in this idle period
  bool inhibitedSaid_ = false;
  pid_t saver_ = 0;
  int64_t killAt_ = -1;  // when a saver that was asked to end is made to
};

bool IdleWatcher::OpenSource(SessionBus& bus) {
  const uint64_t timeoutMs = static_cast<uint64_t>(command_.seconds) * 1000;
  std::string why;
  if (bus.connected()) {
    if (bus.HasOwner("org.gnome.Mutter.IdleMonitor"))
      source_ = OpenMutterIdleSource(bus.bus(), timeoutMs, *this, &why);
    else
      why = "no GNOME idle monitor on the session bus";
  } else {
    why = "no session bus";
  }
  if (!source_)
    Verbose(verbose_, "not GNOME's idle monitor: %s", why.c_str());
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!source_ && wayland != nullptr && wayland[0] != '\0') {
    // In a Wayland session X11's idle time (Xwayland's) misses the input of Wayland clients.
    source_ = OpenWaylandIdleSource(timeoutMs, *this, &why);
    if (!source_) {
      std::fprintf(stderr, "poromeki: --idle: %s\n", why.c_str());
      return false;
    }
  }
  if (!source_) {
    source_ = OpenX11IdleSource(timeoutMs, *this, &why);
    if (!source_) {
      std::fprintf(stderr, "poromeki: --idle: %s\n",
                   Format(Tr("no idle source in this session: %s"), why.c_str()).c_str());
      return false;
    }
    if (bus.connected() && !command_.check) {  // (a check, ending at once, offers nothing)
      // Programs inhibit X11 screen savers through org.freedesktop.ScreenSaver.
      screenSaver_ =
          std::make_unique<ScreenSaverInhibitors>(bus.bus(), [this] { recheck_ = true; });
      if (screenSaver_->Offer(&why)) {
        Verbose(verbose_, "offering org.freedesktop.ScreenSaver's inhibitors");
      } else {
        Verbose(verbose_, "%s: its inhibitors are not seen here", why.c_str());
        screenSaver_.reset();
      }
    }
  }
  if (bus.connected() && !command_.check)
    gnome_ = std::make_unique<GnomeSessionInhibitors>(bus.bus(), [this] { recheck_ = true; });
  Verbose(verbose_, "idle source: %s, %d s", source_->Name(), command_.seconds);
  return true;
}

bool IdleWatcher::Inhibited() {
  if (screenSaver_ && screenSaver_->Inhibited()) {
    if (!inhibitedSaid_)
      Verbose(verbose_, "idle, but inhibited (org.freedesktop.ScreenSaver, by %s)",
              screenSaver_->Holder().c_str());
    return inhibitedSaid_ = true;
  }
  if (gnome_ && gnome_->Inhibited()) {
    if (!inhibitedSaid_)
      Verbose(verbose_, "idle, but inhibited (org.gnome.SessionManager)");
    return inhibitedSaid_ = true;
  }
  return false;
}

void IdleWatcher::TryToShow() {
  if (!idle_ || shown_ || saver_ > 0 || Inhibited())
    return;
  Show();
}

void IdleWatcher::Show() {
  std::vector<std::string> args = {"poromeki", "-fullscreen"};
  args.insert(args.end(), command_.saverArgs.begin(), command_.saverArgs.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("poromeki: --idle: fork");
    return;
  }
  if (pid == 0) {
    // The saver: the watcher's signals unblocked, and its end when the watcher goes.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
      _exit(0);
    execv("/proc/self/exe", argv.data());
    std::perror("poromeki: --idle: /proc/self/exe");
    _exit(127);
  }
  saver_ = pid;
  shown_ = true;
  Verbose(verbose_, "idle for %d s: showing the saver (pid %d)", command_.seconds,
          static_cast<int>(pid));
}

void IdleWatcher::EndSaver(const char* reason) {
  if (saver_ <= 0 || killAt_ >= 0)
    return;
  Verbose(verbose_, "%s: ending the saver", reason);
  kill(saver_, SIGTERM);
  killAt_ = NowMs() + kEndWaitMs;
}

// What the source and the inhibitors reported while the loop dispatched (handled here, so that
// no call on the bus is made from within the bus's own dispatch).
void IdleWatcher::HandleEvents() {
  if (recheck_) {
    recheck_ = false;
    TryToShow();
  }
  while (!events_.empty()) {
    const bool idle = events_.front();
    events_.pop_front();
    if (idle) {
      idle_ = true;
      TryToShow();
    } else {
      Verbose(verbose_, "user active");
      idle_ = shown_ = inhibitedSaid_ = false;
      EndSaver("user active");
    }
  }
}

void IdleWatcher::Reap() {
  int status = 0;
  if (saver_ <= 0 || waitpid(saver_, &status, WNOHANG) != saver_)
    return;
  if (WIFEXITED(status))
    Verbose(verbose_, "the saver ended (status %d)", WEXITSTATUS(status));
  else
    Verbose(verbose_, "the saver ended (signal %d)", WTERMSIG(status));
  const bool closedOnInput = killAt_ < 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  saver_ = 0;
  killAt_ = -1;
  // A saver that closed by itself saw input: the user is active, whatever the source said. A
  // saver that failed is not started again before the user has come back.
  if (closedOnInput && idle_) {
    idle_ = shown_ = inhibitedSaid_ = false;
    source_->Restart();
  }
}

// Reads the signals that arrived; false when one of them ends the watcher.
bool IdleWatcher::OnSignals(int signalFd) {
  bool end = false;
  signalfd_siginfo info{};
  while (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGCHLD)
      Reap();
    else
      end = true;
  }
  Reap();
  return !end;
}

void IdleWatcher::Shutdown(int signalFd) {
  if (saver_ <= 0)
    return;
  kill(saver_, SIGTERM);
  const int64_t deadline = NowMs() + kEndWaitMs;
  while (saver_ > 0 && NowMs() < deadline) {
    pollfd fd = {signalFd, POLLIN, 0};
    poll(&fd, 1, 50);
    OnSignals(signalFd);
  }
  if (saver_ > 0) {
    kill(saver_, SIGKILL);
    waitpid(saver_, nullptr, 0);
    saver_ = 0;
  }
}

int IdleWatcher::Run(SessionBus& bus, int signalFd) {
  if (!OpenSource(bus))
    return 1;
  bool busUp = bus.connected();
  for (;;) {
    HandleEvents();
    int timeout = source_->PrepareToWait();
    const auto shorter = [&timeout](int ms) {
      if (ms >= 0 && (timeout < 0 || ms < timeout))
        timeout = ms;
    };
    if (busUp)
      shorter(bus.TimeoutMs());
    if (killAt_ >= 0)
      shorter(static_cast<int>(std::max<int64_t>(0, killAt_ - NowMs())));
    pollfd fds[3] = {{signalFd, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    if (busUp)
      fds[1] = {bus.Fd(), bus.Events(), 0};
    fds[2] = {source_->Fd(), POLLIN, 0};
    if (poll(fds, 3, timeout) < 0 && errno != EINTR) {
      std::perror("poromeki: --idle: poll");
      Shutdown(signalFd);
      return 1;
    }
    if (fds[0].revents != 0 && !OnSignals(signalFd)) {
      Verbose(verbose_, "ending");
      Shutdown(signalFd);
      return 0;
    }
    if (busUp && !bus.Process()) {
      busUp = false;
      Verbose(verbose_, "the session bus has gone");
    }
    if (!source_->Dispatch(fds[2].revents) || (!busUp && source_->Fd() < 0)) {
      std::fprintf(stderr, "poromeki: --idle: %s\n",
                   Format(Tr("the idle source (%s) has gone"), source_->Name()).c_str());
      Shutdown(signalFd);
      return 1;
    }
    if (killAt_ >= 0 && NowMs() >= killAt_ && saver_ > 0) {
      Verbose(verbose_, "the saver did not end: killing it");
      kill(saver_, SIGKILL);
      killAt_ = -1;
    }
  }
}

int WatchCommand(const IdleCommand& command) {
  const bool verbose = command.verbose;
  std::string error;
  const std::string path = LockPath(&error);
  if (path.empty()) {
    std::fprintf(stderr, "poromeki: --idle: %s\n", error.c_str());
    return 1;
  }
  // SIGTERM and SIGINT end the watcher, SIGCHLD tells of the saver's end: all read by the loop.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGCHLD);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd < 0) {
    std::perror("poromeki: --idle: signalfd");
    return 1;
  }
  SessionBus bus;
  if (const char* other = RunningScreenSaver(bus)) {
    std::fprintf(stderr, "poromeki: --idle: %s\n",
                 Format(Tr("%s already manages this session's screen saver; choose poromeki in "
                           "its settings instead"),
                        other)
                     .c_str());
    return 1;
  }
  if (command.check) {
    // The lock file opens (it is not taken: a running watcher keeps it), and so does a source.
    const int lock = OpenLock(path, true, &error);
    if (lock < 0) {
      std::fprintf(stderr, "poromeki: --idle: %s\n", error.c_str());
      return 1;
    }
    close(lock);
    return IdleWatcher(command, verbose).CanRun(bus) ? 0 : 1;
  }
  const int lock = OpenLock(path, true, &error);
  if (lock < 0 || (!Locked(lock) && !EndRunningWatcher(lock, verbose, &error))) {
    std::fprintf(stderr, "poromeki: --idle: %s\n", error.c_str());
    return 1;
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(lock, 0) != 0 || pwrite(lock, pid.data(), pid.size(), 0) < 0)
    std::fprintf(stderr, "poromeki: --idle: %s: %s\n", path.c_str(), std::strerror(errno));
  int status = 0;
  {
    IdleWatcher watcher(command, verbose);
    status = watcher.Run(bus, signalFd);
  }
  // Off the bus (and rid of its names) before the lock lets a new watcher in.
  bus.Close();
  close(signalFd);
  close(lock);
  return status;
}

}  // namespace

bool IsIdleCommand(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    std::string value;
    bool hasValue = false;
    const std::string name = OptionName(arg, &value, &hasValue);
    if (name == "-idle" || name == "-idle-stop")
      return true;
  }
  return false;
}

IdleCommand ParseIdleCommand(const std::vector<std::string>& args) {
  IdleCommand c;
  bool idle = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string value;
    bool hasValue = false;
    const std::string name = OptionName(args[i], &value, &hasValue);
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
  return WatchCommand(command);
}

}  // namespace poromeki
