// The Wayland saver: one surface per clock (full screen: a layer-shell overlay per output, or
// where there is no layer shell a full-screen xdg-shell toplevel per output; -window: one toplevel
// framed by libdecor), each with its own scale, size and drawing (wayland_screen.h); the globals
// and outputs (wayland_globals.h), the seat (wayland_seat.h) and the shells (wayland_shells.h)
// put together; the display connection as the run's loop waits on it.
//
// Buffers: where the compositor offers the viewporter, a surface is a small black buffer stretched
// over it, with the clock's lit glyphs in subsurfaces of their own size (WaylandPiecesPlatform);
// elsewhere (or with POROMEKI_WAYLAND_NO_VIEWPORTER=1 in the environment, for the tests) it has
// buffers of its full size.
#include "wayland_saver.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>
#include <libdecor.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "saver_run.h"
#include "wayland_answer.h"
#include "wayland_globals.h"
#include "wayland_screen.h"
#include "wayland_seat.h"
#include "wayland_shells.h"

namespace poromeki {
namespace {

class WaylandSaver : public SaverDisplay,
                     public WaylandGlobals::Listener,
                     public WaylandSeat::Surfaces,
                     public WaylandScreen::Host {
 public:
  WaylandSaver(const SaverOptions& options, SaverRun& run, wl_display* display, int signalFd)
      : options_(options),
        run_(run),
        display_(display),
        signalFd_(signalFd),
        globals_(std::make_unique<WaylandGlobals>(display, options.noLayerShell, *this)),
        seat_(std::make_unique<WaylandSeat>(run, *this)) {}
  ~WaylandSaver() override;

  // Binds the globals and makes the surfaces; false when the saver cannot go on: the compositor
  // lacks what the options need, fails or does not answer in time (a line on standard error,
  // `status` 1), or a signal came meanwhile (`status` 0, as when the loop ends on one).
  bool Open(int* status);
  // A round trip: false (with `status` as for Open) when it did not come back.
  bool Answered(int* status);

  int Fd() override { return wl_display_get_fd(display_); }
  // POLLOUT is asked for only while requests are left over. A socket is nearly always writable, so
  // asking for it all the time would wake the loop without end.
  short Events() override { return unsent_ ? POLLIN | POLLOUT : POLLIN; }
  void DispatchPending() override;
  bool PrepareToWait() override;
  bool FinishWait(short revents) override;

  void SeatBound(wl_seat* seat) override { seat_->Bind(seat); }
  void OutputReady(WaylandOutput* output) override;
  void OutputGone(WaylandOutput* output) override;
  bool SurfaceOrigin(wl_surface* surface, int64_t* x, int64_t* y) override;
  void ScaleChanged(WaylandScreen* screen) override;
  void CloseScreen(WaylandScreen* screen) override { DestroyScreen(screen); }
  const std::vector<std::unique_ptr<WaylandOutput>>& Outputs() const override {
    return globals_->outputs;
  }
  void DestroyScreen(WaylandScreen* screen);

  const SaverOptions& options_;
  SaverRun& run_;
  wl_display* display_;
  int signalFd_;
  // Let go, with what they bound, after the screens and before the last flush.
  std::unique_ptr<WaylandGlobals> globals_;
  std::unique_ptr<WaylandSeat> seat_;
  libdecor* decor_ = nullptr;
  std::vector<std::unique_ptr<WaylandScreen>> screens_;
  int64_t goneCommits_ = 0, goneDamagedPixels_ = 0, goneSentPixels_ = 0;  // of screens gone
  bool unsent_ = false;     // requests the socket could not take yet
  bool started_ = false;    // the creation steps are done; screens go straight to the run
  bool perOutput_ = false;  // a full-screen surface per output
};

void WaylandSaver::ScaleChanged(WaylandScreen* screen) {
  screen->loader.SetScale(screen->scale);
  if (started_)
    run_.ReloadFrames(screen);
}

bool WaylandSaver::SurfaceOrigin(wl_surface* surface, int64_t* x, int64_t* y) {
  const auto on = std::find_if(screens_.begin(), screens_.end(),
                               [surface](const auto& s) { return s->surface == surface; });
  if (on == screens_.end())
    return false;
  *x = (*on)->output != nullptr ? (*on)->output->x : 0;
  *y = (*on)->output != nullptr ? (*on)->output->y : 0;
  return true;
}

void WaylandSaver::OutputReady(WaylandOutput* output) {
  bool covered = false;
  for (auto& s : screens_) {
    if (s->output == output ||
        std::find(s->entered.begin(), s->entered.end(), output) != s->entered.end()) {
      s->Layout();  // the scale may have changed
      covered = covered || s->output == output;
    }
  }
  if (!perOutput_ || covered)
    return;
  wl_surface* surface = wl_compositor_create_surface(globals_->compositor);
  auto screen = std::make_unique<WaylandScreen>(*this, run_, options_, surface, globals_->Pieces());
  screen->output = output;
  screen->bufferScale = output->scale;
  screen->scale = options_.scale.value_or(output->scale);
  screen->loader.SetScale(screen->scale);
  if (globals_->layerShell != nullptr)
    MakeOverlay(*screen, globals_->layerShell, *output);
  else
    MakeFullScreenToplevel(*screen, globals_->wmBase, *output);
  wl_surface_commit(surface);
  if (started_)
    run_.AddScreen(screen.get());
  run_.verboseLog("output at %d,%d, scale %d: %s", output->x, output->y, output->scale,
                  screen->layer != nullptr ? "an overlay" : "one full-screen toplevel (xdg-shell)");
  screens_.push_back(std::move(screen));
}

void WaylandSaver::OutputGone(WaylandOutput* output) {
  run_.verboseLog("output at %d,%d gone", output->x, output->y);
  for (size_t i = screens_.size(); i-- > 0;) {
    WaylandScreen* s = screens_[i].get();
    if (s->output == output) {
      DestroyScreen(s);
    } else {
      std::erase(s->entered, output);
    }
  }
}

void WaylandSaver::DestroyScreen(WaylandScreen* screen) {
  seat_->SurfaceGone(screen->surface);
  run_.RemoveScreen(screen);
  goneCommits_ += screen->platform->tickCommits();
  goneDamagedPixels_ += screen->platform->tickDamagedPixels();
  goneSentPixels_ += screen->platform->tickSentPixels();
  wl_surface* surface = screen->surface;
  const auto it = std::find_if(screens_.begin(), screens_.end(),
                               [screen](const auto& s) { return s.get() == screen; });
  if (it != screens_.end())
    screens_.erase(it);  // the screen, its role and its buffers
  wl_surface_destroy(surface);
}

bool WaylandSaver::Answered(int* status) {
  switch (RoundTrip(display_, signalFd_)) {
    case Answer::kAnswered:
      return true;
    case Answer::kSignal:
      run_.verboseLog("a signal before the saver was shown");
      *status = 0;
      return false;
    case Answer::kSilent:
      std::fprintf(stderr, "poromeki: %s\n", NotAnsweredText());
      break;
    case Answer::kFailed:
      std::fprintf(stderr, "poromeki: the Wayland connection failed\n");
      break;
  }
  *status = 1;
  return false;
}

bool WaylandSaver::Open(int* status) {
  *status = 1;
  globals_->Listen();
  if (!Answered(status))
    return false;
  if (globals_->compositor == nullptr || globals_->shm == nullptr) {
    std::fprintf(stderr, "poromeki: the Wayland compositor offers no wl_compositor or wl_shm\n");
    return false;
  }
  const bool fullscreen = options_.target == SaverTarget::kFullscreen;
  perOutput_ = fullscreen;
  run_.verboseLog(
      "buffers: %s",
      globals_->CanShowPieces()
          ? "the clock's glyphs in subsurfaces over a small black buffer (wp_viewporter)"
          : "full size (no wp_viewporter)");
  if (globals_->wmBase == nullptr && (!fullscreen || globals_->layerShell == nullptr)) {
    std::fprintf(stderr, "poromeki: the Wayland compositor offers %s\n",
                 fullscreen ? "neither the layer shell nor xdg-shell" : "no xdg-shell");
    return false;
  }
  if (fullscreen) {
    run_.verboseLog("full screen: a surface per output through the %s",
                    globals_->layerShell != nullptr ? "layer shell" : "xdg-shell");
  } else {
    {
      const AnswerWatch watch(signalFd_);  // libdecor waits for the compositor on its own
      decor_ = OpenDecorations(display_);
    }
    if (decor_ == nullptr) {
      std::fprintf(stderr, "poromeki: libdecor cannot frame a window on this compositor\n");
      return false;
    }
    wl_surface* surface = wl_compositor_create_surface(globals_->compositor);
    auto screen =
        std::make_unique<WaylandScreen>(*this, run_, options_, surface, globals_->Pieces());
    screen->FollowOutputs();
    screen->scale = options_.scale.value_or(1);
    screen->loader.SetScale(screen->scale);
    MakeWindow(*screen, decor_);
    run_.verboseLog("a window (xdg-shell), decorations: %s",
                    globals_->serverDecorations ? "the compositor's (xdg-decoration)"
                                                : "libdecor's own (no xdg-decoration)");
    screens_.push_back(std::move(screen));
  }
  // The outputs' scales and the first configures.
  return Answered(status);
}

// Runs the listeners for events already read; it does not read the socket, which is FinishWait's
// part.
void WaylandSaver::DispatchPending() {
  if (wl_display_dispatch_pending(display_) < 0)
    run_.Quit("the Wayland connection failed");
}

// True means that a read has been announced, and FinishWait must follow to carry it out or cancel
// it. False leaves none announced: either events are queued and must be dispatched first, or the
// connection failed.
bool WaylandSaver::PrepareToWait() {
  if (wl_display_prepare_read(display_) != 0)
    return false;
  unsent_ = false;
  // Requests must be out before the wait, or the loop could sleep waiting for answers to questions
  // not yet sent.
  if (wl_display_flush(display_) < 0) {
    if (errno == EAGAIN) {
      // The announced read stays in place; Events() now adds POLLOUT, and the next PrepareToWait
      // flushes again.
      unsent_ = true;  // the rest goes when the socket can take it
    } else {
      wl_display_cancel_read(display_);
      run_.Quit("the Wayland connection failed");
      return false;
    }
  }
  return true;
}

// Reading only queues the events; their listeners run at the next DispatchPending. When something
// else ended the wait, the announced read is cancelled, and the result is false only if the
// connection hung up or failed.
bool WaylandSaver::FinishWait(short revents) {
  if ((revents & POLLIN) != 0)
    return wl_display_read_events(display_) == 0;
  wl_display_cancel_read(display_);
  return (revents & (POLLHUP | POLLERR)) == 0;
}

WaylandSaver::~WaylandSaver() {
  while (!screens_.empty()) DestroyScreen(screens_.back().get());
  if (decor_ != nullptr)
    libdecor_unref(decor_);
  seat_.reset();
  globals_.reset();
  wl_display_flush(display_);
}

}  // namespace

int RunWaylandSaver(const SaverOptions& options) {
  const int signalFd = OpenSignalFd();
  if (signalFd < 0)
    return 1;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(
        stderr, "poromeki: cannot connect to the Wayland display %s\n",
        name != nullptr && *name != '\0' ? name : "wayland-0 (WAYLAND_DISPLAY is not set)");
    close(signalFd);
    return 1;
  }
  int status = 1;
  {
    SaverRun run(options, signalFd, options.target == SaverTarget::kFullscreen);
    WaylandSaver saver(options, run, display, signalFd);
    if (saver.Open(&status)) {
      run.LoadSettings();
      for (auto& s : saver.screens_) run.AddScreen(s.get());
      saver.started_ = true;
      run.Begin(false, 1);
      status = run.Loop(saver);
      int64_t damaged = saver.goneDamagedPixels_, commits = saver.goneCommits_, whole = 0;
      int64_t sent = saver.goneSentPixels_;
      size_t buffers = 0, bufferBytes = 0;
      for (auto& s : saver.screens_) {
        buffers += s->platform->bufferCount();
        bufferBytes += s->platform->bufferBytes();
        damaged += s->platform->tickDamagedPixels();
        sent += s->platform->tickSentPixels();
        commits += s->platform->tickCommits();
        whole += int64_t{s->platform->width()} * s->platform->height();
      }
      run.verboseLog(
          "%lld ticks, %lld commits, %lld bytes damaged; %zu surfaces of %lld bytes, %zu buffers "
          "of %zu bytes; %lld bytes of buffers damaged",
          static_cast<long long>(run.ticks()), static_cast<long long>(commits),
          static_cast<long long>(damaged * 4), saver.screens_.size(),
          static_cast<long long>(whole * 4), buffers, bufferBytes,
          static_cast<long long>(sent * 4));
    }
  }
  wl_display_disconnect(display);
  close(signalFd);
  return status;
}

}  // namespace poromeki
