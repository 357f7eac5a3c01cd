// One clock on one Wayland surface: its drawing, its size and scales, the outputs it is on.
#include "wayland_screen.h"

#include <wayland-client.h>

#include <algorithm>

#include "dib_image.h"
#include "wayland_full_size.h"
#include "wayland_pieces.h"
#include "wayland_shells.h"
#include "wayland_shm_buffers.h"

namespace poromeki {
namespace {

void OnSurfaceEnter(void* data, wl_surface* /*surface*/, wl_output* output) {
  auto* screen = static_cast<WaylandScreen*>(data);
  for (auto& o : screen->host.Outputs()) {
    if (o->output == output &&
        std::find(screen->entered.begin(), screen->entered.end(), o.get()) == screen->entered.end())
      screen->entered.push_back(o.get());
  }
  screen->Layout();
}

void OnSurfaceLeave(void* data, wl_surface* /*surface*/, wl_output* output) {
  auto* screen = static_cast<WaylandScreen*>(data);
  std::erase_if(screen->entered, [output](const WaylandOutput* o) { return o->output == output; });
  screen->Layout();
}

const wl_surface_listener kSurfaceListener = {&OnSurfaceEnter, &OnSurfaceLeave};

}  // namespace

WaylandScreen::WaylandScreen(Host& host, SaverRun& run, const SaverOptions& options,
                             wl_surface* surface, const PieceGlobals& pieces)
    : host(host), run(run), options(options), surface(surface), loader(options.spritesDir) {
  if (pieces.viewporter != nullptr && pieces.subcompositor != nullptr) {
    auto store = std::make_unique<ShmPieceStore>(pieces, surface);
    platform = std::make_unique<WaylandPiecesPlatform>(*store);
    buffers = std::move(store);
  } else {
    auto store = std::make_unique<ShmBufferStore>(pieces.shm, surface);
    platform = std::make_unique<WaylandTickPlatform>(*store);
    buffers = std::move(store);
  }
}

WaylandScreen::~WaylandScreen() {
  EndRole(*this);
  // The buffers (and the pieces' subsurfaces) go with the platform and its store, before the
  // surface.
  platform.reset();
  buffers.reset();
}

void WaylandScreen::FollowOutputs() {
  wl_surface_add_listener(surface, &kSurfaceListener, this);
}

void WaylandScreen::Layout() {
  int32_t outputScale = 1;
  if (output != nullptr) {
    outputScale = output->scale;
  } else {
    for (const WaylandOutput* o : entered) outputScale = std::max(outputScale, o->scale);
  }
  outputScale = std::clamp<int32_t>(outputScale, 1, kMaxImageScale);
  const int32_t sprites = options.scale ? *options.scale : outputScale;
  if (sprites != scale) {
    scale = sprites;
    host.ScaleChanged(this);
  }
  bufferScale = outputScale;
  if (!configured || logicalWidth <= 0 || logicalHeight <= 0)
    return;
  const int32_t width = logicalWidth * bufferScale, height = logicalHeight * bufferScale;
  if (width == platform->width() && height == platform->height() &&
      bufferScale == platform->bufferScale())
    return;
  // A new size or scale: the picture starts again from black, whole, and the clock is drawn on
  // it at once in the frames of the new scale, where the last tick left it (the sprites' scale
  // changes only with the output's, and so with the buffer scale).
  if (platform->Resize(width, height, bufferScale))
    run.Redraw(this);
  else
    run.verboseLog("no buffer of %dx%d", width, height);
  Log("surface");
}

void WaylandScreen::Log(const char* what) const {
  run.verboseLog("%s %dx%d at scale %d (buffer %dx%d)%s%s, sprites at scale %d", what, logicalWidth,
                 logicalHeight, bufferScale, platform->width(), platform->height(),
                 layer ? ", layer shell" : ", xdg-shell", toplevel ? ", full screen" : "", scale);
}

}  // namespace poromeki
