// The Linux saver's run, shared by its window systems (X11 and Wayland): the saver window's
// steps (settings with the command line's overrides, frame loading, timer, random seed, music and
// its notices), the closing rules of a full-screen run, and the poll() loop over the window
// system's connection, the timer, the music's notices and the signals that end it. Each screen
// shows its first picture as soon as it can be drawn, and a picture it lost at once again; the
// ticks follow one per period.
//
// A window system supplies a SaverDisplay (its connection and its events) and one SaverScreen per
// clock it shows (its drawing and its frames); it maps its events onto the calls of SaverRun.
#pragma once

#include <poll.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/animation.h"
#include "saver/host_input.h"
#include "saver/saver_window.h"
#include "settings/clock_settings.h"
#include "saver_options.h"

namespace poromeki {

class BgmPlayer;
class MusicSequencer;
class SessionMusicLock;

// One clock: its own animation state and frames, drawn through its own platform.
class SaverScreen {
 public:
  virtual ~SaverScreen() = default;
  virtual TickPlatform& Platform() = 0;
  virtual FrameLoader& Loader() = 0;
  // False while the screen cannot be drawn on (not shown yet, no size known, no free buffer);
  // its clock then waits.
  virtual bool ReadyToDraw() { return true; }

  AnimationState state;
  SpriteFrames frames;
  bool drawn = false;  // a tick has drawn on it
  bool lost = false;   // its picture was lost since (Redraw): drawn again once it can be
};

// The monotonic clock the run keeps its time by, in milliseconds: the system's, or a test's.
class RunClock {
 public:
  virtual ~RunClock() = default;
  virtual int64_t NowMs() = 0;
};

// The window system's connection as the loop waits on it.
class SaverDisplay {
 public:
  virtual ~SaverDisplay() = default;
  // The descriptor to wait on, and for what (POLLIN; also POLLOUT while requests wait to be sent).
  virtual int Fd() = 0;
  virtual short Events() { return POLLIN; }
  // Handles every event already read or queued (it may call the run's closing rules).
  virtual void DispatchPending() = 0;
  // Gets ready to wait: sends what is buffered. False when events arrived meanwhile (the loop
  // then dispatches them instead of waiting).
  virtual bool PrepareToWait() = 0;
  // After the wait: `revents` of Fd() (0 when the wait ended for another reason). False when the
  // connection has gone.
  virtual bool FinishWait(short revents) = 0;
};

// The local time of the wall clock, as every Linux screen's tick reads it.
LocalTime ReadWallClockLocalTime();

// The signals that end the saver: SIGTERM (XScreenSaver's and swayidle's way of ending a hack)
// and SIGINT. From the start of main (InstallEndingSignals) they end the process at once, whatever
// it waits for (a display or a sound server that does not answer, a long upload); while a run's
// loop runs they are handed to it instead, through OpenSignalFd's descriptor, so that it ends in
// its own way; a loop held up that long by a wait of its own is ended a few seconds later all
// the same. Whichever thread a signal reaches, the outcome is the same: the end, status 0.
void InstallEndingSignals();
// A descriptor (close it when done) that is readable once an ending signal has come while a loop
// runs; installs the signals' handling too where main has not. -1 with a message when none can
// be made.
int OpenSignalFd();

class SaverRun {
 public:
  // `signalFd` from OpenSignalFd(); `fullscreen`: input ends the run (the closing rules below);
  // `clock` (kept by the caller) replaces the system's monotonic clock.
  SaverRun(const SaverOptions& options, int signalFd, bool fullscreen, RunClock* clock = nullptr);
  ~SaverRun();
  SaverRun(const SaverRun&) = delete;
  SaverRun& operator=(const SaverRun&) = delete;

  // The run's verbose log, which front-ends write to as well: one line on standard error with
  // --verbose, verboseLog("format", ...).
  const VerboseLog verboseLog;

  // The creation steps, in their order: LoadSettings (the file, then the command line's
  // overrides), the frames of each screen (AddScreen), then Begin: the timer period, the random
  // seed, and the music unless `preview`. `notifyTarget` is the window the music's notices are
  // meant for. The music itself starts in the loop, once the first picture has been sent. Of the
  // full-size runs of a user session only the first plays the music; another takes it over when
  // that one ends.
  void LoadSettings();
  void Begin(bool preview, uintptr_t notifyTarget);
  const ClockSettings& settings() const { return settings_; }
  int64_t periodMs() const { return periodMs_; }
  bool musicStarted() const { return player_ != nullptr; }

  // A clock to draw: its frames are loaded now, and freed by RemoveScreen or, for a screen still
  // added then, by the run's end (so a screen is removed before it goes, or outlives the run).
  void AddScreen(SaverScreen* screen);
  void RemoveScreen(SaverScreen* screen);
  // Frees and loads the frames of a screen again (after its scale changed).
  void ReloadFrames(SaverScreen* screen);
  size_t screenCount() const { return screens_.size(); }

  // Closing rules of a full-screen run: a key, a button or a touch ends it; a pointer move ends
  // it once the pointer is more than the slack away from where it was first seen. Positions in
  // one coordinate space per run (the caller says when a position starts afresh). In a window of
  // its own only the keys that close it end the run: the window system says whether the key
  // is one of them (q or Esc).
  void OnKey(bool closesOwnWindow = false);
  void OnButton();
  void OnTouch();
  void OnPointer(int64_t x, int64_t y);
  // Takes the pointer's first known position as the reference a move is measured from.
  void SetPointerReference(int64_t x, int64_t y);
  bool fullscreen() const { return fullscreen_; }

  // Ends the loop (a close request, the window gone, an own window's q or Esc).
  void Quit(const char* reason);
  bool quitting() const { return quit_; }

  // The loop, until something ends it; returns the exit status. The first tick comes as soon as
  // a screen can be drawn, the next ones one period apart from it; a screen that can be drawn
  // only later (shown later, or added) gets its first picture at once, on its own.
  int Loop(SaverDisplay& display);

  // The screen's picture was lost (its window exposed or mapped again, its surface resized or
  // rescaled): the loop draws it again before it waits, or as soon as the screen can be drawn,
  // as the last tick left it (ClockRedraw: no step), with the time as it is now. A screen not
  // drawn yet gets its first picture instead; the run's rhythm is the same either way.
  void Redraw(SaverScreen* screen);

  // The run's ticks (a screen's own first picture, or a picture drawn again, is not one).
  int64_t ticks() const { return ticks_; }

 private:
  int64_t Now();
  bool AnyScreenReady();
  void Tick();
  void DrawWaitingPictures();
  void StartMusic();
  void TryTakeMusic();
  void OnMusicNotices();
  void OnSignal();

  const SaverOptions& options_;
  int signalFd_;
  bool fullscreen_;
  RunClock* clock_;
  bool preview_ = false;
  double started_;
  ClockSettings settings_{};
  int64_t periodMs_ = 0;
  int64_t ticks_ = 0;
  bool quit_ = false;
  PointerStart pointerStart_;
  std::vector<SaverScreen*> screens_;
  uintptr_t notifyTarget_ = 0;
  std::unique_ptr<SessionMusicLock> musicLock_;
  int64_t nextMusicTryMs_ = -1;  // while waiting for the session's music: the next try
  int64_t musicDueMs_ = -1;      // the music, not started yet: the latest time to start it
  std::unique_ptr<MusicSequencer> sequencer_;
  std::unique_ptr<BgmPlayer> player_;
};

}  // namespace poromeki
