// The saver window's procedure: settings, sprite bitmaps (scaled for the window's DPI), the clock
// timer and the music on creation; the first clock tick as soon as the window is painted (its
// black background laid), then one per timer message, and at every later paint the clock drawn
// again where it stands; the music's notices to the player; bitmaps and timer released on
// destruction. Every message then goes on to the host's DefScreenSaverProc.
//
// The process-wide records of a saver run live here, once per process, from program start to end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bitmap_frame_loader.h"
#include "gdi_tick_platform.h"
#include "host.h"
#include "mci_sequencer.h"
#include "music/bgm_player.h"
#include "profile_store.h"
#include "saver/host_input.h"
#include "saver/saver_window.h"
#include "settings/settings_store.h"
#include "window_dpi.h"

namespace poromeki {
namespace {

struct SaverRecords {
  ClockSettings settings;
  SpriteFrames frames;
  AnimationState animation;
  uint16_t clockTimer = 0;
  int32_t isPreview = 0;
  uint8_t clockDrawn = 0;  // a tick has run
  MciSequencer sequencer;
  BgmPlayer bgmPlayer{sequencer};
#ifdef POROMEKI_GDI_COUNT
  GdiTickStats stats;
  uint64_t repaints = 0;  // paints after the first tick that drew the clock again
#endif
};

// Set up when the program is loaded: no code runs to make it.
constinit SaverRecords saver;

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
  BITMAP cell{};
  if (saver.frames.danceFrames[0] != nullptr)
    GetObjectA(static_cast<HGDIOBJ>(const_cast<void*>(saver.frames.danceFrames[0])), sizeof cell,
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
                 static_cast<long>(saver.animation.x),
                 static_cast<long>(saver.animation.frameIndex));
    std::fclose(file);
    MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING);
  }
}
#endif

void OnCreate(HWND window) {
  const HWND parent = GetParent(window);
  if (parent != nullptr && IsWindow(parent))
    saver.isPreview = 1;

  WinSettingsStore store;
  LoadSettings(saver.settings, store.Store());

  // The sprites are enlarged once, here, for this window's DPI; the cell size follows them.
  BitmapFrameLoader loader(hMainInstance, window, SpriteScaleForDpi(WindowDpi(window)));
  LoadFrames(saver.frames, loader);
  static_assert(USER_TIMER_MINIMUM == kShortestTimerPeriodMs &&
                USER_TIMER_MAXIMUM == kLongestTimerPeriodMs);
  const UINT period = ClockTimerPeriodMs(saver.settings.interval);
  saver.clockTimer = LOWORD(SetTimer(window, kClockTimerId, period, nullptr));
  srand(static_cast<unsigned>(time(nullptr)));

  if (MusicWanted(saver.settings, saver.isPreview != 0)) {
    saver.bgmPlayer.notifyWindow = reinterpret_cast<uintptr_t>(window);
    saver.bgmPlayer.Play(saver.settings.bgmFile.data(), 1);
  }
}

void OnTimer(HWND window) {
  saver.clockDrawn = 1;
#ifdef POROMEKI_GDI_COUNT
  GdiTickPlatform platform(window, &saver.stats);
  ClockTick(saver.animation, saver.settings, saver.frames, platform);
  WriteGdiCounts();
#else
  GdiTickPlatform platform(window);
  ClockTick(saver.animation, saver.settings, saver.frames, platform);
#endif
}

// A paint: the window's first (it is on the screen, so the clock is drawn now rather than one
// whole period later, ten seconds at the slowest interval the dialog offers) and every later one
// (the preview uncovered, the window repainted: the background laid over the clock, which is
// drawn again at once where the last tick left it, without a step). The paint is taken here (its
// background laid, its area validated), so that nothing erases the clock after it; the default
// handling that follows finds nothing left to paint. Without a running timer the window stays
// black, as a failed SetTimer leaves it.
void OnPaint(HWND window) {
  if (saver.clockTimer == 0)
    return;
  PAINTSTRUCT paint;
  if (BeginPaint(window, &paint) != nullptr)
    EndPaint(window, &paint);
  if (saver.clockDrawn == 0) {
    OnTimer(window);
    return;
  }
#ifdef POROMEKI_GDI_COUNT
  GdiTickPlatform platform(window, &saver.stats);
  ClockRedraw(saver.animation, saver.settings, saver.frames, platform);
  ++saver.repaints;
  WriteGdiCounts(true);
#else
  GdiTickPlatform platform(window);
  ClockRedraw(saver.animation, saver.settings, saver.frames, platform);
#endif
}

void OnMciNotify(WPARAM notifyFlags, LPARAM deviceParam) {
  if (MusicWanted(saver.settings, saver.isPreview != 0))
    saver.bgmPlayer.OnNotify(static_cast<uint32_t>(notifyFlags),
                             static_cast<uint32_t>(deviceParam));
}

void OnDestroy(HWND window) {
  BitmapFrameLoader loader(hMainInstance, window);
  FreeFrames(saver.frames, loader);
  if (saver.clockTimer != 0)
    KillTimer(window, kClockTimerId);
}

}  // namespace
}  // namespace poromeki

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      poromeki::OnCreate(window);
      break;
    case WM_DESTROY:
      poromeki::OnDestroy(window);
      break;
    case WM_TIMER:
      poromeki::OnTimer(window);
      break;
    case WM_PAINT:
      poromeki::OnPaint(window);
      break;
    case MM_MCINOTIFY:
      poromeki::OnMciNotify(wParam, lParam);
      break;
    default:
      break;
  }
  return DefScreenSaverProc(window, message, wParam, lParam);
}
