// The saver windows' procedure: the settings and the music with the first window; for each window
// with a clock, its sprite bitmaps (scaled for its monitor's DPI, again when that changes), its
// clock timer and its own clock; the first clock tick as soon as the window is painted (its black
// background laid), then one per timer message, and at every later paint the clock drawn again
// where it stands; bitmaps and timer released on destruction. The music's notices go to the
// player through a message-only window of the music's own, made with the first window.
// A window without a clock (a monitor left black) only shows its background. Every message then
// goes on to the host's DefScreenSaverProc.
//
// The process-wide records of a saver run live here, once per process, from program start to end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "bitmap_frame_loader.h"
#include "gdi_tick_platform.h"
#include "host.h"
#include "mci_sequencer.h"
#include "music/bgm_player.h"
#include "profile_store.h"
#include "saver/host_input.h"
#include "saver/monitor_layout.h"
#include "saver/saver_window.h"
#include "settings/settings_store.h"
#include "window_dpi.h"

namespace poromeki {
namespace {

// One saver window's clock: its bitmaps at its scale, where it stands, its timer.
// A clock's table entry is all zero bytes until its window is made: the animation state (whose
// start is not all zero) is made with the window.
struct WindowClock {
  HWND window;  // null: a free entry
  SpriteFrames frames;
  alignas(AnimationState) unsigned char animationBytes[sizeof(AnimationState)];
  int32_t spriteScale;
  uint16_t clockTimer;
  uint8_t clockDrawn;  // a tick has run

  AnimationState& Animation() {
    return *std::launder(reinterpret_cast<AnimationState*>(animationBytes));
  }
  void StartAnimation() { new (animationBytes) AnimationState{}; }
};

struct SaverRecords {
  ClockSettings settings;
  bool settingsLoaded = false;
  int32_t isPreview = 0;
  MciSequencer sequencer;
  BgmPlayer bgmPlayer{sequencer};
#ifdef POROMEKI_GDI_COUNT
  GdiTickStats stats;
  uint64_t repaints = 0;  // paints after the first tick that drew the clock again
#endif
};

// Set up when the program is loaded: no code runs to make it. The table of clocks is taken from
// the process heap with the first window (all zero): the compiler would put a table of zero bytes
// in the program's file.
constinit SaverRecords saver;
WindowClock* clocks = nullptr;

// The clock of a window, or null for a window without one.
WindowClock* ClockOf(HWND window) {
  for (size_t i = 0; clocks != nullptr && i < kMaxSaverMonitors; ++i) {
    if (clocks[i].window == window)
      return &clocks[i];
  }
  return nullptr;
}

// A frame loader that tells the user of a failure only for the first window: every window loads
// the same bitmaps.
class QuietFrameLoader : public BitmapFrameLoader {
 public:
  QuietFrameLoader(HWND owner, int32_t scale, bool report)
      : BitmapFrameLoader(hMainInstance, owner, scale), report_(report) {}
  void ReportLoadFailure(const char* name) override {
    if (report_)
      BitmapFrameLoader::ReportLoadFailure(name);
  }

 private:
  bool report_;
};

#ifdef POROMEKI_GDI_COUNT
// The leak-watching test build: after the first tick, every 10 ticks and every repaint, the
// counts (and the cell width, the first frame's) go to the file named by the environment
// variable POROMEKI_GDI_COUNT_FILE. (A repaint's drawing counts as a tick there.)
void WriteGdiCounts(bool now = false) {
  if (!now && saver.stats.ticks % 10 != 0 && saver.stats.ticks != 1)
    return;
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("POROMEKI_GDI_COUNT_FILE", path, sizeof path);
  if (length == 0 || length >= sizeof path)
    return;
  if (clocks == nullptr)
    return;
  WindowClock& first = clocks[0];
  BITMAP cell{};
  if (first.frames.danceFrames[0] != nullptr)
    GetObjectA(static_cast<HGDIOBJ>(const_cast<void*>(first.frames.danceFrames[0])), sizeof cell,
               &cell);
  // Written beside the file and moved over it, so that a reader never finds it half written.
  char temporary[MAX_PATH + 4];
  lstrcatA(lstrcpyA(temporary, path), ".new");
  if (FILE* file = std::fopen(temporary, "w")) {
    std::fprintf(file,
                 "ticks %llu drawn %llu acquired %llu released %llu failed %llu cell %ld "
                 "repaints %llu x %ld frame %ld\n",
                 static_cast<unsigned long long>(saver.stats.ticks),
                 static_cast<unsigned long long>(saver.stats.drawn),
                 static_cast<unsigned long long>(saver.stats.acquired),
                 static_cast<unsigned long long>(saver.stats.released),
                 static_cast<unsigned long long>(saver.stats.failedReleases), cell.bmWidth,
                 static_cast<unsigned long long>(saver.repaints),
                 static_cast<long>(first.Animation().x),
                 static_cast<long>(first.Animation().frameIndex));
    std::fclose(file);
    MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING);
  }
}
#endif

// The music's notices go to a window of their own that lives as long as the process: the saver
// windows may go and come with the monitors while the tune plays on.
constexpr const char* kMusicClassName = "PoromekiMusic";

LRESULT CALLBACK MusicWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == MM_MCINOTIFY)
    saver.bgmPlayer.OnNotify(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

// A message-only window for the notices (none shown, none activated); null when it cannot be
// made, and the tune then plays once.
HWND CreateMusicWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = MusicWindowProc;
  windowClass.hInstance = hMainInstance;
  windowClass.lpszClassName = kMusicClassName;
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, kMusicClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         hMainInstance, nullptr);
}

// The plan the host made the window from (its clock and scale), or null for a window of its own
// DPI with a clock (the preview, and the one window across all monitors).
void OnCreate(HWND window, const ClockWindowPlan* plan) {
  const HWND parent = GetParent(window);
  if (parent != nullptr && IsWindow(parent))
    saver.isPreview = 1;

  const bool first = !saver.settingsLoaded;
  if (first) {
    WinSettingsStore store;
    LoadSettings(saver.settings, store.Store());
    saver.settingsLoaded = true;
    // Without it no window shows a clock: each stays black.
    clocks = static_cast<WindowClock*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kMaxSaverMonitors * sizeof(WindowClock)));
    srand(static_cast<unsigned>(time(nullptr)));
  }

  if (plan == nullptr || plan->clock) {
    if (WindowClock* clock = ClockOf(nullptr)) {
      clock->window = window;
      clock->StartAnimation();
      // The sprites are enlarged once, here, for this window's DPI; the cell size follows them.
      clock->spriteScale =
          plan != nullptr ? plan->spriteScale : SpriteScaleForDpi(WindowDpi(window));
      QuietFrameLoader loader(window, clock->spriteScale, first);
      LoadFrames(clock->frames, loader);
      static_assert(USER_TIMER_MINIMUM == kShortestTimerPeriodMs &&
                    USER_TIMER_MAXIMUM == kLongestTimerPeriodMs);
      const UINT period = ClockTimerPeriodMs(saver.settings.interval);
      clock->clockTimer = LOWORD(SetTimer(window, kClockTimerId, period, nullptr));
    }
  }

  if (first && MusicWanted(saver.settings, saver.isPreview != 0)) {
    saver.bgmPlayer.notifyWindow = reinterpret_cast<uintptr_t>(CreateMusicWindow());
    saver.bgmPlayer.Play(saver.settings.bgmFile.data(), 1);
  }
}

void OnTimer(WindowClock& clock) {
  clock.clockDrawn = 1;
#ifdef POROMEKI_GDI_COUNT
  GdiTickPlatform platform(clock.window, &saver.stats);
  ClockTick(clock.Animation(), saver.settings, clock.frames, platform);
  if (&clock == &clocks[0])
    WriteGdiCounts();
#else
  GdiTickPlatform platform(clock.window);
  ClockTick(clock.Animation(), saver.settings, clock.frames, platform);
#endif
}

// A paint: the window's first (it is on the screen, so the clock is drawn now rather than one
// whole period later, ten seconds at the slowest interval the dialog offers) and every later one
// (the preview uncovered, the window repainted: the background laid over the clock, which is
// drawn again at once where the last tick left it, without a step). The paint is taken here (its
// background laid, its area validated), so that nothing erases the clock after it; the default
// handling that follows finds nothing left to paint. Without a running timer (a window without a
// clock, or a failed SetTimer) the window stays black.
void OnPaint(WindowClock& clock) {
  if (clock.clockTimer == 0)
    return;
  PAINTSTRUCT paint;
  if (BeginPaint(clock.window, &paint) != nullptr)
    EndPaint(clock.window, &paint);
  if (clock.clockDrawn == 0) {
    OnTimer(clock);
    return;
  }
#ifdef POROMEKI_GDI_COUNT
  GdiTickPlatform platform(clock.window, &saver.stats);
  ClockRedraw(clock.Animation(), saver.settings, clock.frames, platform);
  ++saver.repaints;
  WriteGdiCounts(true);
#else
  GdiTickPlatform platform(clock.window);
  ClockRedraw(clock.Animation(), saver.settings, clock.frames, platform);
#endif
}

// The window now stands on a monitor of another density (moved, or the monitor's scale changed):
// its sprites are made again at the new scale, and the clock starts afresh in the window.
void OnDpiChanged(WindowClock& clock, int32_t dpi) {
  const int32_t scale = SpriteScaleForDpi(dpi);
  if (scale == clock.spriteScale)
    return;
  QuietFrameLoader loader(clock.window, scale, false);
  FreeFrames(clock.frames, loader);
  clock.spriteScale = scale;
  LoadFrames(clock.frames, loader);
  clock.StartAnimation();
  clock.clockDrawn = 0;
  InvalidateRect(clock.window, nullptr, TRUE);
}

void OnDestroy(HWND window) {
  WindowClock* clock = ClockOf(window);
  if (clock == nullptr)
    return;
  QuietFrameLoader loader(window, clock->spriteScale, false);
  FreeFrames(clock->frames, loader);
  if (clock->clockTimer != 0)
    KillTimer(window, kClockTimerId);
  clock->window = nullptr;
  clock->clockTimer = 0;
  clock->clockDrawn = 0;
}

}  // namespace
}  // namespace poromeki

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      poromeki::OnCreate(window,
                         static_cast<const poromeki::ClockWindowPlan*>(
                             reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams));
      break;
    case WM_DESTROY:
      poromeki::OnDestroy(window);
      break;
    case WM_TIMER:
      if (poromeki::WindowClock* clock = poromeki::ClockOf(window))
        poromeki::OnTimer(*clock);
      break;
    case WM_PAINT:
      if (poromeki::WindowClock* clock = poromeki::ClockOf(window))
        poromeki::OnPaint(*clock);
      break;
    case WM_DPICHANGED:
      if (poromeki::WindowClock* clock = poromeki::ClockOf(window))
        poromeki::OnDpiChanged(*clock, LOWORD(wParam));
      break;
    default:
      break;
  }
  return DefScreenSaverProc(window, message, wParam, lParam);
}
