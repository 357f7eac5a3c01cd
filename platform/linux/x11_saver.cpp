// The X11 saver's run: what the Windows saver window does on creation, on each timer tick, on
// each music notice and on destruction, around a poll() loop over the X connection, the music's
// notices and the signals that end it.
#include "x11_saver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <time.h>
#include <memory>
#include <string>

#include "animation/animation.h"
#include "saver/saver_window.h"
#include "saver_rules.h"
#include "settings/settings_store.h"
#include "x11_drawing.h"
#include "text_encoding.h"
#include "x11_window.h"

#include "settings_store.h"
#include "fluid_sequencer.h"
#include "music/bgm_player.h"

namespace poromeki {
namespace {

// The monotonic clock in milliseconds (<chrono> cannot be compiled with the code page 932
// execution character set).
int64_t NowMs() {
  // Seconds are widened to 64 bits before the multiplication, and the nanoseconds are cut, not
  // rounded: 5 s and 999999999 ns give 5999.
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
double NowMsPrecise() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// X reports errors through one process-wide handler with no user data; it only notes that the
// window drawn on has gone (a foreign window can be destroyed at any moment).
struct XErrorRecord {
  Window watched = 0;
  bool windowGone = false;
};
// Points at the record on Run's stack and is null outside Run, so errors that arrive before or
// after the loop's lifetime are dropped.
XErrorRecord* gXErrors = nullptr;

// Xlib's default handler ends the process on a protocol error. This one returns, so errors about
// other resources are ignored and a lost window becomes a flag that Run reads.
int OnXError(Display* /*display*/, XErrorEvent* error) {
  if (gXErrors != nullptr && error->resourceid == gXErrors->watched &&
      (error->error_code == BadWindow || error->error_code == BadDrawable))
    gXErrors->windowGone = true;
  return 0;
}

class SaverRun {
 public:
  SaverRun(const SaverOptions& options, Display* display, SaverWindow& window, int signalFd)
      : options_(options),
        display_(display),
        window_(window),
        signalFd_(signalFd),
        started_(NowMsPrecise()),
        colours_(display, window.visual, window.colormap),
        platform_(display, window.window, colours_.Pixel(0x000000)),
        loader_(display, window.window, window.visual, window.depth, colours_, options.spritesDir) {
  }

  // The destructor's body runs before the members are destroyed, so loader_ and its colours still
  // exist while the frames are freed.
  ~SaverRun() { FreeFrames(frames_, loader_); }

  int Run();

 private:
  // The numbers are 2 and 3 because the implicit this counts as the first argument.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void OnCreate();
  void StartMusic();
  void OnTimer();
  void OnXEvent(XEvent& event);
  void OnConfigure(const XConfigureEvent& event);
  void OnKey(XKeyEvent& event);
  void OnMotion(const XMotionEvent& event);
  void OnMusicNotices();
  void OnSignal();

  const SaverOptions& options_;
  Display* display_;
  SaverWindow& window_;
  int signalFd_;
  double started_;
  ClockSettings settings_{};
  // Members are initialised in the order declared here: colours_ must stay ahead of platform_ and
  // loader_, whose constructors use it.
  X11Colours colours_;
  X11TickPlatform platform_;
  X11FrameLoader loader_;
  SpriteFrames frames_;
  AnimationState state_;
  int64_t periodMs_ = 0;
  int64_t ticks_ = 0;
  // Handlers only ever set this. Run tests it between steps and leaves through its common ending.
  bool quit_ = false;
  bool grabbed_ = false;
  // Separate from grabbed_ because a pointer motion may supply the reference before the window is
  // mapped; the grab then overwrites it.
  bool haveReference_ = false;
  int referenceX_ = 0, referenceY_ = 0;
  std::unique_ptr<FluidSequencer> sequencer_;
  // Built on *sequencer_, so it is declared after it and thereby destroyed first.
  std::unique_ptr<BgmPlayer> player_;
};

void SaverRun::Log(const char* format, ...) {
  if (!options_.verbose)
    return;
  std::va_list args;
  va_start(args, format);
  std::fputs("poromeki: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

// The creation steps: settings, frames, timer, random seed, music.
void SaverRun::OnCreate() {
  platform_.SetClientSize(window_.width, window_.height);
  if (!window_.own) {
    // Setting the background changes no pixels by itself; the clear paints the foreign window
    // black at once.
    XSetWindowBackground(display_, window_.window, colours_.Pixel(0x000000));
    XClearWindow(display_, window_.window);
  }
  Log("window 0x%lx, %dx%d, depth %d, %s%s", window_.window, window_.width, window_.height,
      window_.depth, window_.own ? "own" : "foreign", window_.preview ? ", preview" : "");

  const std::string path = options_.settingsFile ? *options_.settingsFile : DefaultSettingsPath();
  FileProfileStore store(path);
  LoadSettings(settings_, store);
  SaverOptions overrides = options_;
  if (overrides.bgmFile)
    overrides.bgmFile =  // typed in UTF-8; kept as typed when it has no code page 932 form
        ConvertText(*overrides.bgmFile, "CP932", "UTF-8").value_or(*overrides.bgmFile);
  // Applied after LoadSettings so that the options win over the file, and before the timer period
  // and the music are derived from settings_.
  ApplySettingOverrides(overrides, settings_);
  Log("settings from %s: mode %d, interval %d, step %d, music %d, fire %d", path.c_str(),
      settings_.displayMode, settings_.interval, settings_.horizontalStep, settings_.bgmEnabled,
      settings_.fireOnTheHour);

  LoadFrames(frames_, loader_);
  periodMs_ = SaverTimerPeriodMs(settings_.interval);
  Log("timer period %lld ms", static_cast<long long>(periodMs_));
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  StartMusic();
}

void SaverRun::StartMusic() {
  // When music is not wanted, both pointers stay null; OnMusicNotices and Run test sequencer_ for
  // that.
  if (!MusicWanted(settings_, window_.preview)) {
    Log("music: off");
    return;
  }
  FluidSequencer::Options sequencerOptions;
  if (options_.soundFont)
    sequencerOptions.soundFont = *options_.soundFont;
  sequencer_ = std::make_unique<FluidSequencer>(sequencerOptions);
  player_ = std::make_unique<BgmPlayer>(*sequencer_);
  player_->notifyWindow = static_cast<uintptr_t>(window_.window);
  // Taken before Play and logged after it, so the figure leaves out the time Play itself takes.
  const double playAt = NowMsPrecise() - started_;
  player_->Play(settings_.bgmFile.data(), 1);
  Log("music: Play %.1f ms after the start", playAt);
  Log("music: sequencer started with %s, %s", sequencerOptions.soundFont.c_str(),
      player_->deviceId != 0 ? "playing" : "not playing (no file, SoundFont or sound device)");
}

void SaverRun::OnTimer() {
  ClockTick(state_, settings_, frames_, platform_);
  ++ticks_;
  if (ticks_ == 1)
    Log("first tick after %.1f ms", NowMsPrecise() - started_);
  // A limit of 0 or less means no limit. With 3, the third tick still draws and then sets quit_.
  if (options_.ticks > 0 && ticks_ >= options_.ticks)
    quit_ = true;
}

void SaverRun::OnXEvent(XEvent& event) {
  switch (event.type) {
    case ConfigureNotify:
      OnConfigure(event.xconfigure);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_.window) {
        Log("the window was destroyed");
        quit_ = true;
      }
      break;
    case MapNotify:
      // X refuses to grab for a window that is not viewable, so the grab waits for the map notice.
      // grabbed_ keeps a later remapping from grabbing again.
      if (window_.fullscreen && !grabbed_) {
        GrabForFullscreen(display_, window_, &referenceX_, &referenceY_);
        grabbed_ = haveReference_ = true;
        Log("full screen: keyboard and pointer taken, pointer at %d,%d", referenceX_, referenceY_);
      }
      break;
    case ClientMessage:
      // A window manager's close request carries the protocol atom in the first data element.
      if (window_.own && static_cast<Atom>(event.xclient.data.l[0]) == window_.wmDeleteWindow)
        quit_ = true;
      break;
    case KeyPress:
      OnKey(event.xkey);
      break;
    case ButtonPress:
      if (window_.fullscreen)
        quit_ = true;
      break;
    case MotionNotify:
      OnMotion(event.xmotion);
      break;
    default:
      break;
  }
}

void SaverRun::OnConfigure(const XConfigureEvent& event) {
  if (event.window != window_.window)
    return;
  platform_.SetClientSize(event.width, event.height);
}

void SaverRun::OnKey(XKeyEvent& event) {
  if (window_.fullscreen) {
    quit_ = true;
    return;
  }
  // Index 0 is the key's unshifted symbol, so Shift+Q also arrives as XK_q.
  const KeySym key = XLookupKeysym(&event, 0);
  if (window_.own && (key == XK_q || key == XK_Q || key == XK_Escape))
    quit_ = true;
}

void SaverRun::OnMotion(const XMotionEvent& event) {
  if (!window_.fullscreen)
    return;
  // Without a reference from the grab, the first motion only sets one, so it cannot end the saver
  // by itself.
  if (!haveReference_) {
    referenceX_ = event.x_root;
    referenceY_ = event.y_root;
    haveReference_ = true;
    return;
  }
  // The distance runs from the fixed reference, not the previous event, so slow drift adds up:
  // five moves of 2 pixels right count as 10. Widening to 64 bits first keeps the subtraction from
  // overflowing.
  if (PointerMovedFar(int64_t{event.x_root} - referenceX_, int64_t{event.y_root} - referenceY_))
    quit_ = true;
}

void SaverRun::OnMusicNotices() {
  if (!sequencer_)
    return;
  sequencer_->DispatchNotices([this](uint32_t code, uint32_t device) {
    // Asked for each notice. player_ needs no null test, since StartMusic creates it together with
    // sequencer_.
    if (MusicWanted(settings_, window_.preview))
      player_->OnNotify(code, device);
  });
}

void SaverRun::OnSignal() {
  signalfd_siginfo info{};
  // The descriptor is non-blocking, so this cannot stall the loop; the run ends whether or not a
  // record was read.
  if (read(signalFd_, &info, sizeof info) > 0)
    Log("signal %u", info.ssi_signo);
  quit_ = true;
}

int SaverRun::Run() {
  XErrorRecord errors{window_.window, false};
  // Set before OnCreate, so that a window lost during the creation steps is noticed too.
  gXErrors = &errors;
  OnCreate();
  const int64_t period = periodMs_;
  // The first tick comes one full period after creation, not at once.
  int64_t next = NowMs() + period;
  while (!quit_) {
    while (!quit_ && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      OnXEvent(event);
    }
    // Xlib calls the error handler while it reads from the connection, so the flag is tested after
    // the events are drained.
    if (errors.windowGone) {
      Log("the window is gone");
      quit_ = true;
    }
    if (quit_)
      break;
    const int64_t now = NowMs();
    if (now >= next) {
      OnTimer();
      // With a period of 100 and a tick due at 1000, running at 1030 keeps the rhythm and sets
      // 1100. Running at 1250 would leave 1100 in the past, so the next is 1350.
      next += period;
      if (next <= now)
        next = now + period;  // a late tick is not made up for
      continue;
    }
    XFlush(display_);
    // Flushing may have read events into Xlib's own queue. The socket would no longer show them as
    // readable, and poll would sleep over them.
    if (XPending(display_) > 0)
      continue;
    const int64_t waitMs = next - now;
    // The third entry's descriptor of -1 is a placeholder, replaced only when the sequencer offers
    // one.
    pollfd fds[3] = {{ConnectionNumber(display_), POLLIN, 0}, {signalFd_, POLLIN, 0}, {-1, 0, 0}};
    nfds_t count = 2;
    if (sequencer_ && sequencer_->NotifyFd() >= 0) {
      fds[2] = {sequencer_->NotifyFd(), POLLIN, 0};
      count = 3;
    }
    // A timeout (0) or an interrupted wait (-1) goes back to the top, where the clock decides
    // whether a tick is due. The clamp keeps a long wait within poll's int.
    if (poll(fds, count, static_cast<int>(waitMs < INT_MAX ? waitMs : INT_MAX)) <= 0)
      continue;
    if (fds[1].revents != 0)
      OnSignal();
    if (count == 3 && fds[2].revents != 0)
      OnMusicNotices();
    if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
      Log("the X connection was closed");
      quit_ = true;
    }
  }
  // Waits until the server has handled every request, so late errors from drawing still find the
  // record before the pointer is cleared.
  XSync(display_, False);
  gXErrors = nullptr;
  return 0;
}

}  // namespace

int RunX11Saver(const SaverOptions& options) {
  // SIGTERM (XScreenSaver's way of ending a hack) and SIGINT arrive as readable data for the
  // loop; blocked before any thread starts, so every thread leaves them to the loop.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd < 0) {
    std::perror("poromeki: signalfd");
    return 1;
  }

  // A null name makes Xlib use the DISPLAY variable, which is why the failure message looks it up.
  Display* display = XOpenDisplay(options.display ? options.display->c_str() : nullptr);
  if (display == nullptr) {
    const char* name = options.display ? options.display->c_str() : std::getenv("DISPLAY");
    std::fprintf(stderr, "poromeki: cannot open the X display %s\n",
                 name != nullptr && *name != '\0' ? name : "(DISPLAY is not set)");
    close(signalFd);
    return 1;
  }
  XSetErrorHandler(&OnXError);
  SaverWindow window;
  std::string error;
  // Stays 1 unless the window opens and Run returns its own status.
  int status = 1;
  if (OpenSaverWindow(display, options, &window, &error)) {
    {
      // The inner block destroys the run, and with it the frames and the music, while the window
      // and the display are still open.
      SaverRun run(options, display, window, signalFd);
      status = run.Run();
    }
    CloseSaverWindow(display, window);
  } else {
    std::fprintf(stderr, "poromeki: %s\n", error.c_str());
  }
  XCloseDisplay(display);
  close(signalFd);
  return status;
}

}  // namespace poromeki
