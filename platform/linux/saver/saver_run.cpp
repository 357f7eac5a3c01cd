// The Linux saver's run: what the Windows saver window does on creation, on each timer tick, on
// each music notice and on destruction, and the closing rules of its full-screen host, around one
// poll() over the window system's connection, the music's notices and the signals that end it.
// The clock is drawn as soon as a screen can show it, not one period after the start, and again
// at once when a screen loses its picture.
#include "saver_run.h"

#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "monotonic_clock.h"
#include "music/bgm_player.h"
#include "music_sequencer.h"
#include "session_music.h"
#include "saver/host_input.h"
#include "settings/settings_store.h"
#include "settings_store.h"
#include "text_encoding.h"

namespace poromeki {
namespace {

// How often a saver that waits for the session's music tries to take it over.
constexpr int64_t kMusicRetryMs = 1000;
// The music starts once the first picture has gone to the display, or after this long where no
// screen can be drawn yet: loading it never holds the clock up.
constexpr int64_t kMusicWithoutPictureMs = 1000;

}  // namespace

LocalTime ReadWallClockLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_hour, t.tm_min, t.tm_sec};
}

namespace {

// The pipe the handler writes an ending signal's number to while a loop runs: made once, never
// closed (a handler on any thread may still write to it).
int gSignalPipe[2] = {-1, -1};
std::atomic<bool> gLoopTakesSignals{false};

// How long a loop that has been handed an ending signal may take to end before the signal
// ends the process itself.
constexpr unsigned kSignalGraceSeconds = 3;

void OnEndingSignal(int signo) {
  const int saved = errno;
  if (!gLoopTakesSignals.load()) {
    _exit(0);  // as the loop ends on one: asked to, nothing of the run's own to finish
  } else {
    const unsigned char number = static_cast<unsigned char>(signo);
    const ssize_t n = write(gSignalPipe[1], &number, 1);
    (void)n;  // a full pipe has signals enough to read
    alarm(kSignalGraceSeconds);
  }
  errno = saved;
}

void OnGraceOver(int) {
  _exit(0);
}

// While a run's loop runs it reads the ending signals itself.
class LoopTakesSignals {
 public:
  LoopTakesSignals() { gLoopTakesSignals = true; }
  ~LoopTakesSignals() {
    gLoopTakesSignals = false;  // from here on a signal ends the process at once again
    alarm(0);
  }
};

}  // namespace

void InstallEndingSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
      gSignalPipe[0] = gSignalPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = &OnEndingSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = &OnGraceOver;
    sigaction(SIGALRM, &action, nullptr);
    // A parent that held them blocked (a launcher's own signal handling) passes its mask on.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
  });
}

int OpenSignalFd() {
  InstallEndingSignals();
  const int fd = gSignalPipe[0] >= 0 ? fcntl(gSignalPipe[0], F_DUPFD_CLOEXEC, 0) : -1;
  if (fd < 0)
    std::perror("poromeki: the signals' pipe");
  return fd;
}

SaverRun::SaverRun(const SaverOptions& options, int signalFd, bool fullscreen, RunClock* clock)
    : verboseLog(options.verbose),
      options_(options),
      signalFd_(signalFd),
      fullscreen_(fullscreen),
      clock_(clock),
      started_(NowMsPrecise()) {}

SaverRun::~SaverRun() {
  while (!screens_.empty()) RemoveScreen(screens_.back());
}

void SaverRun::LoadSettings() {
  const std::string path = options_.settingsFile ? *options_.settingsFile : DefaultSettingsPath();
  FileProfileStore store(path);
  poromeki::LoadSettings(settings_, store);
  SaverOptions overrides = options_;
  if (overrides.bgmFile)
    overrides.bgmFile =  // typed in UTF-8; kept as typed when it has no code page 932 form
        ConvertText(*overrides.bgmFile, "CP932", "UTF-8").value_or(*overrides.bgmFile);
  ApplySettingOverrides(overrides, settings_);
  verboseLog("settings file %s: %s", path.c_str(), store.file().EncodingRead());
  verboseLog("settings from %s: mode %d, interval %d, step %d, music %d, fire %d", path.c_str(),
             settings_.displayMode, settings_.interval, settings_.horizontalStep,
             settings_.bgmEnabled, settings_.fireOnTheHour);
}

void SaverRun::Begin(bool preview, uintptr_t notifyTarget) {
  preview_ = preview;
  notifyTarget_ = notifyTarget;
  periodMs_ = ClockTimerPeriodMs(settings_.interval);
  verboseLog("timer period %lld ms", static_cast<long long>(periodMs_));
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  if (!MusicWanted(settings_, preview_)) {
    verboseLog("music: off");
    return;
  }
  // One tune per session: the first full-size saver plays it, the others wait for the lock.
  musicLock_ = std::make_unique<SessionMusicLock>(MusicLockPath());
  if (!musicLock_->error().empty())
    verboseLog("music: no session lock (%s): this saver plays the tune",
               musicLock_->error().c_str());
  if (musicLock_->TryTake()) {
    musicDueMs_ = Now() + kMusicWithoutPictureMs;
    return;
  }
  verboseLog("music: another saver of this session plays the tune (%s); this one waits for it",
             musicLock_->path().c_str());
  nextMusicTryMs_ = Now() + kMusicRetryMs;
}

void SaverRun::StartMusic() {
  // A file size limit then fails the kept pass's write (the tune is synthesised on every pass
  // instead) rather than ending the saver.
  signal(SIGXFSZ, SIG_IGN);
  // The music's libraries are loaded now, by the saver that plays the tune, and by no other.
  MusicSettings music;
  if (options_.soundFont)
    music.soundFont = *options_.soundFont;
  music.keptPassDir = MusicCacheDir();
  music.log = [this](const std::string& line) { verboseLog("music: %s", line.c_str()); };
  std::string error;
  sequencer_ = LoadMusicSequencer(music, error);
  if (!sequencer_) {
    std::fprintf(stderr, "poromeki: %s; the music stays off\n", error.c_str());
    return;
  }
  player_ = std::make_unique<BgmPlayer>(*sequencer_);
  player_->notifyWindow = notifyTarget_;
  const double playAt = NowMsPrecise() - started_;
  player_->Play(settings_.bgmFile.data(), 1);
  verboseLog("music: Play %.1f ms after the start", playAt);
  char found[kSearchBufferSize] = {};
  if (player_->deviceId == 0 &&
      sequencer_->SearchFile(settings_.bgmFile.data(), kSearchOffered, found) == 0) {
    const std::string name = settings_.bgmFile.data();
    std::fprintf(stderr, "poromeki: the tune %s is not found%s; the music stays off\n",
                 ConvertText(name, "UTF-8", "CP932").value_or(name).c_str(),
                 name.starts_with('/') ? ""
                                       : " (beside the program, in the current directory or "
                                         "among the installed data)");
  }
  verboseLog(
      "music: sequencer started with %s, %s", music.soundFont.c_str(),
      player_->deviceId != 0 ? "playing" : "not playing (no file, SoundFont or sound device)");
}

void SaverRun::TryTakeMusic() {
  if (!musicLock_->TryTake()) {
    nextMusicTryMs_ = Now() + kMusicRetryMs;
    return;
  }
  nextMusicTryMs_ = -1;
  verboseLog("music: the saver that played the tune has ended; this one takes it over");
  StartMusic();
}

void SaverRun::AddScreen(SaverScreen* screen) {
  LoadFrames(screen->frames, screen->Loader());
  screens_.push_back(screen);
}

void SaverRun::RemoveScreen(SaverScreen* screen) {
  const auto it = std::find(screens_.begin(), screens_.end(), screen);
  if (it == screens_.end())
    return;
  FreeFrames(screen->frames, screen->Loader());
  screens_.erase(it);
}

void SaverRun::ReloadFrames(SaverScreen* screen) {
  FreeFrames(screen->frames, screen->Loader());
  LoadFrames(screen->frames, screen->Loader());
}

void SaverRun::OnKey(bool closesOwnWindow) {
  if (fullscreen_)
    Quit("a key");
  else if (closesOwnWindow)
    Quit("q or Esc");
}

void SaverRun::OnButton() {
  if (fullscreen_)
    Quit("a button");
}

void SaverRun::OnTouch() {
  if (fullscreen_)
    Quit("a touch");
}

void SaverRun::SetPointerReference(int64_t x, int64_t y) {
  pointerStart_.Restart(x, y);
}

void SaverRun::OnPointer(int64_t x, int64_t y) {
  if (fullscreen_ && pointerStart_.MovedAway(x, y))
    Quit("a pointer move");
}

void SaverRun::Quit(const char* reason) {
  if (!quit_)
    verboseLog("ending: %s", reason);
  quit_ = true;
}

int64_t SaverRun::Now() {
  return clock_ != nullptr ? clock_->NowMs() : NowMs();
}

bool SaverRun::AnyScreenReady() {
  return std::any_of(screens_.begin(), screens_.end(),
                     [](SaverScreen* screen) { return screen->ReadyToDraw(); });
}

void SaverRun::Tick() {
  for (SaverScreen* screen : screens_) {
    if (screen->ReadyToDraw()) {
      ClockTick(screen->state, settings_, screen->frames, screen->Platform());
      screen->drawn = true;
      screen->lost = false;  // the tick drew it whole
    }
  }
  ++ticks_;
  if (ticks_ == 1)
    verboseLog("first tick after %.1f ms", NowMsPrecise() - started_);
  if (options_.ticks > 0 && ticks_ >= options_.ticks)
    quit_ = true;
}

void SaverRun::Redraw(SaverScreen* screen) {
  screen->lost = true;
}

void SaverRun::DrawWaitingPictures() {
  for (SaverScreen* screen : screens_) {
    if ((screen->drawn && !screen->lost) || !screen->ReadyToDraw())
      continue;
    screen->lost = false;
    if (screen->drawn) {
      ClockRedraw(screen->state, settings_, screen->frames, screen->Platform());
      verboseLog("a screen's picture drawn again after %.1f ms", NowMsPrecise() - started_);
      continue;
    }
    ClockTick(screen->state, settings_, screen->frames, screen->Platform());
    screen->drawn = true;
    verboseLog("a screen's first picture after %.1f ms", NowMsPrecise() - started_);
  }
}

void SaverRun::OnMusicNotices() {
  if (!sequencer_)
    return;
  sequencer_->DispatchNotices([this](uint32_t code, uint32_t device) {
    if (code == MCI_NOTIFY_FAILURE)
      verboseLog("music: the sound output failed; the music comes back with it");
    if (MusicWanted(settings_, preview_))
      player_->OnNotify(code, device);
  });
  // The failure closed the player's device: once the output is open again, the tune starts
  // again from its start.
  if (sequencer_->TakeOutputReturned() && player_->deviceId == 0) {
    player_->Play(settings_.bgmFile.data(), 1);
    verboseLog("music: the sound output is back; the tune %s",
               player_->deviceId != 0 ? "starts again" : "cannot be played");
  }
}

void SaverRun::OnSignal() {
  unsigned char number = 0;
  if (read(signalFd_, &number, 1) > 0)
    verboseLog("signal %u", number);
  quit_ = true;
}

int SaverRun::Loop(SaverDisplay& display) {
  const LoopTakesSignals takesSignals;
  const int64_t period = periodMs_;
  int64_t next = -1;  // the next tick; none before a screen can show the first
  while (!quit_) {
    display.DispatchPending();
    if (quit_)
      break;
    const int64_t now = Now();
    if (nextMusicTryMs_ >= 0 && now >= nextMusicTryMs_) {
      TryTakeMusic();
      continue;
    }
    if (next < 0 ? AnyScreenReady() : now >= next) {
      Tick();
      next = (next < 0 ? now : next) + period;
      if (next <= now)
        next = now + period;  // a late tick is not made up for
      continue;
    }
    if (next >= 0)
      DrawWaitingPictures();  // screens shown, or that lost their picture, since the last tick
    if (!display.PrepareToWait())
      continue;
    int64_t waitMs = next >= 0 ? next - now : -1;  // -1: until an event
    if (nextMusicTryMs_ >= 0)
      waitMs = waitMs >= 0 ? std::min(waitMs, nextMusicTryMs_ - now) : nextMusicTryMs_ - now;
    if (musicDueMs_ >= 0) {  // the first picture, sent by now, is not held up by the music
      const int64_t due = ticks_ > 0 ? 0 : std::max<int64_t>(0, musicDueMs_ - now);
      waitMs = waitMs >= 0 ? std::min(waitMs, due) : due;
    }
    pollfd fds[3] = {{display.Fd(), display.Events(), 0}, {signalFd_, POLLIN, 0}, {-1, 0, 0}};
    nfds_t count = 2;
    if (sequencer_ && sequencer_->NotifyFd() >= 0) {
      fds[2] = {sequencer_->NotifyFd(), POLLIN, 0};
      count = 3;
    }
    if (poll(fds, count, waitMs < 0 ? -1 : static_cast<int>(std::min<int64_t>(waitMs, INT_MAX))) <
        0)
      fds[0].revents = fds[1].revents = fds[2].revents = 0;
    if (!display.FinishWait(fds[0].revents)) {
      verboseLog("the connection to the display was closed");
      quit_ = true;
    }
    if (fds[1].revents != 0)
      OnSignal();
    if (count == 3 && fds[2].revents != 0)
      OnMusicNotices();
    if (musicDueMs_ >= 0 && !quit_ && (ticks_ > 0 || Now() >= musicDueMs_)) {
      musicDueMs_ = -1;
      StartMusic();
    }
  }
  return 0;
}

}  // namespace poromeki
