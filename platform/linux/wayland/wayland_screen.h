// One clock on one Wayland surface: its size and scales, its frames and its drawing (pieces over a
// small black buffer where the compositor scales buffers, else full-size buffers).
//
// Scales: the buffer scale is the scale of the output a surface is on, so the buffer has the
// output's own pixels; the sprites are scaled by --scale when it is given, else by the same
// output scale. A change of either, or of the size, draws the surface afresh, whole, with the
// clock on it at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "saver_options.h"
#include "saver_run.h"
#include "wayland_drawing.h"
#include "wayland_globals.h"

struct libdecor_frame;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;

namespace poromeki {

class WaylandScreen : public SaverScreen {
 public:
  // What a screen asks of the saver that holds it.
  class Host {
   public:
    virtual ~Host() = default;
    // The sprites' scale changed (`scale`): their frames are loaded again at it.
    virtual void ScaleChanged(WaylandScreen* screen) = 0;
    // The compositor closed the screen's surface: the screen goes (it is destroyed).
    virtual void CloseScreen(WaylandScreen* screen) = 0;
    virtual const std::vector<std::unique_ptr<WaylandOutput>>& Outputs() const = 0;
  };

  // Pieces over a stretched black buffer where `pieces` has the viewporter, else full-size buffers.
  WaylandScreen(Host& host, SaverRun& run, const SaverOptions& options, wl_surface* surface,
                const PieceGlobals& pieces);
  ~WaylandScreen() override;
  WaylandScreen(const WaylandScreen&) = delete;
  WaylandScreen& operator=(const WaylandScreen&) = delete;

  TickPlatform& Platform() override { return *platform; }
  FrameLoader& Loader() override { return loader; }
  bool ReadyToDraw() override { return platform->CanDraw(); }

  // The surface's size in logical pixels changed (a configure), or its scale.
  void Layout();
  // Follows the outputs the surface is on (a window's: its scale is the largest of theirs).
  void FollowOutputs();
  // One line of the log: `what`, the sizes and scales, the shell.
  void Log(const char* what) const;

  Host& host;
  SaverRun& run;
  const SaverOptions& options;
  wl_surface* surface;
  WaylandOutput* output = nullptr;      // the output a full-screen surface covers
  std::vector<WaylandOutput*> entered;  // outputs a window is on
  // The role (wayland_shells.h): an overlay, a full-screen toplevel, or a window's frame.
  zwlr_layer_surface_v1* layer = nullptr;
  xdg_surface* xdgSurface = nullptr;  // a full-screen toplevel's
  xdg_toplevel* toplevel = nullptr;
  libdecor_frame* frame = nullptr;  // a window's
  int32_t logicalWidth = 0, logicalHeight = 0;
  int32_t pendingWidth = 0, pendingHeight = 0;
  int32_t scale = 1;        // the sprites'
  int32_t bufferScale = 1;  // the output's
  bool configured = false;
  std::unique_ptr<BufferSource> buffers;     // goes after the platform, before the surface
  std::unique_ptr<WaylandDrawing> platform;  // draws in `buffers`
  WaylandFrameLoader loader;
};

}  // namespace poromeki
