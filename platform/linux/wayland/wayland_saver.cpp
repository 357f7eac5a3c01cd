// The Wayland saver: the registry's globals, one surface per clock (full screen: a layer-shell
// overlay per output, or where there is no layer shell a full-screen xdg-shell toplevel per
// output; -window: one toplevel framed by libdecor), each with its own scale, size and drawing;
// seat input mapped onto the shared run's closing rules; the display connection as the run's loop
// waits on it.
//
// Scales: the buffer scale is the scale of the output a surface is on, so the buffer has the
// output's own pixels; the sprites are scaled by --scale when it is given, else by the same
// output scale. A change of either, or of the size, draws the surface afresh, whole, with the
// clock on it at once.
//
// Buffers: where the compositor offers the viewporter, a surface is one black pixel stretched
// over it, with the clock's lit glyphs in subsurfaces of their own size (WaylandPiecesPlatform);
// elsewhere (or with POROMEKI_WAYLAND_NO_VIEWPORTER=1 in the environment, for the tests) it has
// buffers of its full size.
#include "wayland_saver.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <libdecor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app_id.h"
#include "saver_rules.h"
#include "saver_run.h"
#include "wayland_drawing.h"
#include "window_title.h"
// The layer-shell header names a parameter "namespace", a C++ keyword.
#define namespace namespace_
#include "wlr-layer-shell-client.h"
#undef namespace
#include "single-pixel-buffer-client.h"
#include "viewporter-client.h"
#include "xdg-decoration-client.h"
#include "xdg-shell-client.h"

namespace poromeki {
namespace {

// An own window's logical size before the compositor says otherwise.
constexpr int32_t kWindowWidth = kOwnWindowWidth;
constexpr int32_t kWindowHeight = kOwnWindowHeight;

class WaylandSaver;

struct Output {
  WaylandSaver* saver = nullptr;
  wl_output* output = nullptr;
  uint32_t name = 0;     // the registry's name
  int32_t x = 0, y = 0;  // position in the compositor's space
  int32_t scale = 1;
  bool done = false;
};

// One clock on one surface.
class WaylandScreen : public SaverScreen {
 public:
  // Pieces over a black pixel where `pieces` has the viewporter, else full-size buffers.
  WaylandScreen(WaylandSaver& saver, wl_surface* surface, const PieceGlobals& pieces,
                const std::optional<std::string>& spritesDir)
      : saver_(saver), surface(surface), loader(spritesDir) {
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
  ~WaylandScreen() override;

  TickPlatform& Platform() override { return *platform; }
  FrameLoader& Loader() override { return loader; }
  bool ReadyToDraw() override { return platform->CanDraw(); }

  // The surface's size in logical pixels changed (a configure), or its scale.
  void Layout();

  WaylandSaver& saver_;
  wl_surface* surface;
  Output* output = nullptr;      // the output a full-screen surface covers
  std::vector<Output*> entered;  // outputs a window is on
  zwlr_layer_surface_v1* layer = nullptr;
  xdg_surface* xdgSurface = nullptr;  // a full-screen toplevel's
  xdg_toplevel* toplevel = nullptr;
  libdecor_frame* frame = nullptr;  // a window's
  int32_t logicalWidth = 0, logicalHeight = 0;
  int32_t pendingWidth = 0, pendingHeight = 0;
  int32_t scale = 1;        // the sprites'
  int32_t bufferScale = 1;  // the output's
  bool configured = false;
  bool framesChanged = false;  // frames of another scale since the picture was last started
  std::unique_ptr<BufferSource> buffers;     // goes after the platform, before the surface
  std::unique_ptr<WaylandDrawing> platform;  // draws in `buffers`
  WaylandFrameLoader loader;
};

class WaylandSaver : public SaverDisplay {
 public:
  WaylandSaver(const SaverOptions& options, SaverRun& run, wl_display* display)
      : options_(options), run_(run), display_(display) {}
  ~WaylandSaver() override;

  // Binds the globals and makes the surfaces; false (with a line on standard error) when the
  // compositor lacks what the options need.
  bool Open();

  int Fd() override { return wl_display_get_fd(display_); }
  short Events() override { return unsent_ ? POLLIN | POLLOUT : POLLIN; }
  void DispatchPending() override;
  bool PrepareToWait() override;
  bool FinishWait(short revents) override;

  // Registry.
  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
  static void OnGlobalRemove(void* data, wl_registry* registry, uint32_t name);

  void OutputReady(Output* output);
  void RemoveOutput(Output* output);
  void DestroyScreen(WaylandScreen* screen);
  void ScaleChanged(WaylandScreen* screen);
  void Log(const char* what, const WaylandScreen* screen);
  PieceGlobals Pieces() const {
    return {shm_, compositor_, subcompositor_, viewporter_, singlePixel_};
  }

  const SaverOptions& options_;
  SaverRun& run_;
  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_single_pixel_buffer_manager_v1* singlePixel_ = nullptr;
  wl_seat* seat_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  libdecor* decor_ = nullptr;
  bool serverDecorations_ = false;  // the compositor offers xdg-decoration
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_touch* touch_ = nullptr;
  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* xkbState_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::vector<std::unique_ptr<WaylandScreen>> screens_;
  int64_t goneCommits_ = 0, goneDamagedPixels_ = 0, goneSentPixels_ = 0;  // of screens gone
  bool unsent_ = false;     // requests the socket could not take yet
  bool started_ = false;    // the creation steps are done; screens go straight to the run
  bool perOutput_ = false;  // a full-screen surface per output
  // The surface the pointer is on, looked up among the screens at each move, so a screen that
  // went (with its output) is never reached through it.
  wl_surface* pointerOn_ = nullptr;
  bool pointerMoved_ = false;  // the pointer's surface went: its next place is a new start
};

// --- Surfaces ------------------------------------------------------------------------------

WaylandScreen::~WaylandScreen() {
  if (frame != nullptr)
    libdecor_frame_unref(frame);
  if (toplevel != nullptr)
    xdg_toplevel_destroy(toplevel);
  if (xdgSurface != nullptr)
    xdg_surface_destroy(xdgSurface);
  if (layer != nullptr)
    zwlr_layer_surface_v1_destroy(layer);
  // The buffers (and the pieces' subsurfaces) go with the platform and its store, before the
  // surface.
  platform.reset();
  buffers.reset();
}

void WaylandScreen::Layout() {
  int32_t outputScale = 1;
  if (output != nullptr) {
    outputScale = output->scale;
  } else {
    for (const Output* o : entered) outputScale = std::max(outputScale, o->scale);
  }
  outputScale = std::clamp<int32_t>(outputScale, 1, kMaxImageScale);
  const int32_t sprites = saver_.options_.scale ? *saver_.options_.scale : outputScale;
  if (sprites != scale) {
    scale = sprites;
    saver_.ScaleChanged(this);
  }
  bufferScale = outputScale;
  if (!configured || logicalWidth <= 0 || logicalHeight <= 0)
    return;
  const int32_t width = logicalWidth * bufferScale, height = logicalHeight * bufferScale;
  if (width == platform->width() && height == platform->height() &&
      bufferScale == platform->bufferScale() && !framesChanged)
    return;
  // A new size or scale: the picture starts again from black, whole, and the clock is drawn on
  // it at once in the frames of the new scale, where the last tick left it.
  framesChanged = false;
  if (platform->Resize(width, height, bufferScale))
    saver_.run_.Redraw(this);
  else
    saver_.run_.Log("no buffer of %dx%d", width, height);
  saver_.Log("surface", this);
}

void WaylandSaver::ScaleChanged(WaylandScreen* screen) {
  screen->loader.SetScale(screen->scale);
  screen->framesChanged = true;
  if (started_)
    run_.ReloadFrames(screen);
}

void WaylandSaver::Log(const char* what, const WaylandScreen* screen) {
  run_.Log("%s %dx%d at scale %d (buffer %dx%d)%s%s, sprites at scale %d", what,
           screen->logicalWidth, screen->logicalHeight, screen->bufferScale,
           screen->platform->width(), screen->platform->height(),
           screen->layer ? ", layer shell" : ", xdg-shell", screen->toplevel ? ", full screen" : "",
           screen->scale);
}

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                      uint32_t height) {
  auto* screen = static_cast<WaylandScreen*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  screen->logicalWidth = static_cast<int32_t>(std::min<uint32_t>(width, kMaxWindowSide));
  screen->logicalHeight = static_cast<int32_t>(std::min<uint32_t>(height, kMaxWindowSide));
  screen->configured = true;
  screen->Layout();
}

void OnLayerClosed(void* data, zwlr_layer_surface_v1* /*layer*/) {
  auto* screen = static_cast<WaylandScreen*>(data);
  screen->saver_.run_.Log("an overlay was closed");
  screen->saver_.DestroyScreen(screen);
}

const zwlr_layer_surface_v1_listener kLayerListener = {&OnLayerConfigure, &OnLayerClosed};

void OnXdgSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto* screen = static_cast<WaylandScreen*>(data);
  xdg_surface_ack_configure(surface, serial);
  if (screen->pendingWidth > 0 && screen->pendingHeight > 0) {
    screen->logicalWidth = screen->pendingWidth;
    screen->logicalHeight = screen->pendingHeight;
  } else if (screen->logicalWidth <= 0 || screen->logicalHeight <= 0) {
    screen->logicalWidth = kWindowWidth;
    screen->logicalHeight = kWindowHeight;
  }
  screen->configured = true;
  screen->Layout();
}

const xdg_surface_listener kXdgSurfaceListener = {&OnXdgSurfaceConfigure};

void OnToplevelConfigure(void* data, xdg_toplevel* /*toplevel*/, int32_t width, int32_t height,
                         wl_array* /*states*/) {
  auto* screen = static_cast<WaylandScreen*>(data);
  screen->pendingWidth = std::min(width, kMaxWindowSide);
  screen->pendingHeight = std::min(height, kMaxWindowSide);
}

void OnToplevelClose(void* data, xdg_toplevel* /*toplevel*/) {
  static_cast<WaylandScreen*>(data)->saver_.run_.Quit("the close request");
}

void OnToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {&OnToplevelConfigure, &OnToplevelClose,
                                                 &OnToplevelBounds, &OnToplevelCapabilities};

// A window's frame (libdecor: the compositor's decorations where it offers them, else its own
// title bar with a close button).
void OnFrameConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  auto* screen = static_cast<WaylandScreen*>(data);
  int width = 0, height = 0;
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height) ||
      width <= 0 || height <= 0) {
    // The size is ours to choose: the same cells as 1024 x 768 at the sprites' own scale.
    width = screen->logicalWidth > 0 ? screen->logicalWidth
                                     : kWindowWidth * screen->scale / screen->bufferScale;
    height = screen->logicalHeight > 0 ? screen->logicalHeight
                                       : kWindowHeight * screen->scale / screen->bufferScale;
  }
  screen->logicalWidth = std::min(width, kMaxWindowSide);
  screen->logicalHeight = std::min(height, kMaxWindowSide);
  libdecor_state* state = libdecor_state_new(screen->logicalWidth, screen->logicalHeight);
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  screen->configured = true;
  screen->Layout();
}

void OnFrameClose(libdecor_frame* /*frame*/, void* data) {
  static_cast<WaylandScreen*>(data)->saver_.run_.Quit("the close request");
}

void OnFrameCommit(libdecor_frame* /*frame*/, void* data) {
  wl_surface_commit(static_cast<WaylandScreen*>(data)->surface);
}

void OnFrameDismissPopup(libdecor_frame*, const char*, void*) {}

// libdecor's interfaces end in reserved members, left empty.
libdecor_frame_interface MakeFrameInterface() {
  libdecor_frame_interface frame{};
  frame.configure = &OnFrameConfigure;
  frame.close = &OnFrameClose;
  frame.commit = &OnFrameCommit;
  frame.dismiss_popup = &OnFrameDismissPopup;
  return frame;
}
libdecor_frame_interface kFrameInterface = MakeFrameInterface();

void OnDecorError(libdecor* /*context*/, libdecor_error /*error*/, const char* message) {
  std::fprintf(stderr, "poromeki: window decorations: %s\n", message);
}

libdecor_interface MakeDecorInterface() {
  libdecor_interface decor{};
  decor.error = &OnDecorError;
  return decor;
}
libdecor_interface kDecorInterface = MakeDecorInterface();

void OnSurfaceEnter(void* data, wl_surface* /*surface*/, wl_output* output) {
  auto* screen = static_cast<WaylandScreen*>(data);
  for (auto& o : screen->saver_.outputs_) {
    if (o->output == output &&
        std::find(screen->entered.begin(), screen->entered.end(), o.get()) == screen->entered.end())
      screen->entered.push_back(o.get());
  }
  screen->Layout();
}

void OnSurfaceLeave(void* data, wl_surface* /*surface*/, wl_output* output) {
  auto* screen = static_cast<WaylandScreen*>(data);
  std::erase_if(screen->entered, [output](const Output* o) { return o->output == output; });
  screen->Layout();
}

const wl_surface_listener kSurfaceListener = {&OnSurfaceEnter, &OnSurfaceLeave};

void OnPing(void* /*data*/, xdg_wm_base* base, uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener kWmBaseListener = {&OnPing};

// --- Outputs -------------------------------------------------------------------------------

void OnOutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                      const char*, const char*, int32_t) {
  auto* o = static_cast<Output*>(data);
  o->x = x;
  o->y = y;
}
void OnOutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OnOutputDone(void* data, wl_output*) {
  auto* o = static_cast<Output*>(data);
  o->done = true;
  o->saver->OutputReady(o);
}
void OnOutputScale(void* data, wl_output*, int32_t factor) {
  static_cast<Output*>(data)->scale = std::clamp<int32_t>(factor, 1, kMaxImageScale);
}
void OnOutputName(void*, wl_output*, const char*) {}
void OnOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {&OnOutputGeometry, &OnOutputMode, &OnOutputDone,
                                            &OnOutputScale,    &OnOutputName, &OnOutputDescription};

// --- Input ---------------------------------------------------------------------------------

void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto* saver = static_cast<WaylandSaver*>(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED)
    return;
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(
      saver->xkb_, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (keymap == nullptr)
    return;
  xkb_state_unref(saver->xkbState_);
  xkb_keymap_unref(saver->keymap_);
  saver->keymap_ = keymap;
  saver->xkbState_ = xkb_state_new(keymap);
}
void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  auto* saver = static_cast<WaylandSaver*>(data);
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED)
    return;
  const xkb_keysym_t sym = saver->xkbState_ != nullptr
                               ? xkb_state_key_get_one_sym(saver->xkbState_, key + 8)
                               : XKB_KEY_NoSymbol;
  saver->run_.OnKey(KeyClosesOwnWindow(sym));
}
void OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                 uint32_t locked, uint32_t group) {
  auto* saver = static_cast<WaylandSaver*>(data);
  if (saver->xkbState_ != nullptr)
    xkb_state_update_mask(saver->xkbState_, depressed, latched, locked, 0, 0, group);
}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {&OnKeymap, &OnKeyboardEnter, &OnKeyboardLeave,
                                                &OnKey,    &OnModifiers,     &OnRepeatInfo};

// The pointer's place in the compositor's space: the surface's output position plus the
// surface-local position (a window: its own coordinates). False over no surface of the saver's
// (its surface has just gone).
bool PointerPlace(WaylandSaver* saver, wl_fixed_t sx, wl_fixed_t sy, int64_t* x, int64_t* y) {
  const auto on = std::find_if(saver->screens_.begin(), saver->screens_.end(),
                               [saver](const auto& s) { return s->surface == saver->pointerOn_; });
  if (saver->pointerOn_ == nullptr || on == saver->screens_.end())
    return false;
  *x = wl_fixed_to_int(sx);
  *y = wl_fixed_to_int(sy);
  if ((*on)->output != nullptr) {
    *x += (*on)->output->x;
    *y += (*on)->output->y;
  }
  return true;
}

void OnPointerAt(WaylandSaver* saver, wl_fixed_t sx, wl_fixed_t sy) {
  int64_t x = 0, y = 0;
  if (PointerPlace(saver, sx, sy, &x, &y))
    saver->run_.OnPointer(x, y);
}

void OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                    wl_fixed_t sx, wl_fixed_t sy) {
  auto* saver = static_cast<WaylandSaver*>(data);
  saver->run_.Log("pointer on a surface at %d,%d", wl_fixed_to_int(sx), wl_fixed_to_int(sy));
  saver->pointerOn_ = surface;
  if (saver->run_.fullscreen())
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);  // no cursor over the saver
  int64_t x = 0, y = 0;
  if (saver->pointerMoved_ && PointerPlace(saver, sx, sy, &x, &y)) {
    // The compositor put the pointer elsewhere when its output went: a new place to measure
    // from, not a move of the user's.
    saver->run_.SetPointerReference(x, y);
    saver->pointerMoved_ = false;
    return;
  }
  OnPointerAt(saver, sx, sy);
}
void OnPointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
  static_cast<WaylandSaver*>(data)->run_.Log("pointer left");
  static_cast<WaylandSaver*>(data)->pointerOn_ = nullptr;
}
void OnPointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
  OnPointerAt(static_cast<WaylandSaver*>(data), sx, sy);
}
void OnPointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  static_cast<WaylandSaver*>(data)->run_.Log("button %s", state ? "pressed" : "released");
  if (state == WL_POINTER_BUTTON_STATE_PRESSED)
    static_cast<WaylandSaver*>(data)->run_.OnButton();
}
void OnPointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void OnPointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener kPointerListener = {
    &OnPointerEnter,        &OnPointerLeave,       &OnPointerMotion,     &OnPointerButton,
    &OnPointerAxis,         &OnPointerFrame,       &OnPointerAxisSource, &OnPointerAxisStop,
    &OnPointerAxisDiscrete, &OnPointerAxisValue120};

void OnTouchDown(void* data, wl_touch*, uint32_t, uint32_t, wl_surface*, int32_t, wl_fixed_t,
                 wl_fixed_t) {
  static_cast<WaylandSaver*>(data)->run_.OnTouch();
}
void OnTouchUp(void*, wl_touch*, uint32_t, uint32_t, int32_t) {}
void OnTouchMotion(void*, wl_touch*, uint32_t, int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchFrame(void*, wl_touch*) {}
void OnTouchCancel(void*, wl_touch*) {}
void OnTouchShape(void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchOrientation(void*, wl_touch*, int32_t, wl_fixed_t) {}

const wl_touch_listener kTouchListener = {&OnTouchDown,       &OnTouchUp,     &OnTouchMotion,
                                          &OnTouchFrame,      &OnTouchCancel, &OnTouchShape,
                                          &OnTouchOrientation};

void OnSeatName(void*, wl_seat*, const char*) {}

void LogSeat(WaylandSaver* saver) {
  saver->run_.Log("seat: %s%s%s", saver->keyboard_ ? "keyboard " : "",
                  saver->pointer_ ? "pointer " : "", saver->touch_ ? "touch" : "");
}

void OnSeatCapabilities(void* data, wl_seat* seat, uint32_t caps) {
  auto* saver = static_cast<WaylandSaver*>(data);
  const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool touch = (caps & WL_SEAT_CAPABILITY_TOUCH) != 0;
  if (keyboard && saver->keyboard_ == nullptr) {
    saver->keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(saver->keyboard_, &kKeyboardListener, saver);
  } else if (!keyboard && saver->keyboard_ != nullptr) {
    wl_keyboard_destroy(saver->keyboard_);
    saver->keyboard_ = nullptr;
  }
  if (pointer && saver->pointer_ == nullptr) {
    saver->pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(saver->pointer_, &kPointerListener, saver);
  } else if (!pointer && saver->pointer_ != nullptr) {
    wl_pointer_destroy(saver->pointer_);
    saver->pointer_ = nullptr;
  }
  if (touch && saver->touch_ == nullptr) {
    saver->touch_ = wl_seat_get_touch(seat);
    wl_touch_add_listener(saver->touch_, &kTouchListener, saver);
  } else if (!touch && saver->touch_ != nullptr) {
    wl_touch_destroy(saver->touch_);
    saver->touch_ = nullptr;
  }
  LogSeat(saver);
}
const wl_seat_listener kSeatListener = {&OnSeatCapabilities, &OnSeatName};

const wl_registry_listener kRegistryListener = {&WaylandSaver::OnGlobal,
                                                &WaylandSaver::OnGlobalRemove};

// The tests' way to run as on a compositor without the viewporter.
bool NoViewporter() {
  const char* value = std::getenv("POROMEKI_WAYLAND_NO_VIEWPORTER");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// An output bound at version 3 or later is released (the compositor then forgets it too).
void ReleaseOutput(wl_output* output) {
  if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(output);
  else
    wl_output_destroy(output);
}

// --- The saver -----------------------------------------------------------------------------

void WaylandSaver::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t version) {
  auto* saver = static_cast<WaylandSaver*>(data);
  const std::string_view i = interface;
  if (i == wl_compositor_interface.name) {
    saver->compositor_ = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
  } else if (i == wl_shm_interface.name) {
    saver->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (i == wl_subcompositor_interface.name) {
    saver->subcompositor_ = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  } else if (i == wp_viewporter_interface.name && !NoViewporter()) {
    saver->viewporter_ =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
  } else if (i == wp_single_pixel_buffer_manager_v1_interface.name) {
    saver->singlePixel_ = static_cast<wp_single_pixel_buffer_manager_v1*>(
        wl_registry_bind(registry, name, &wp_single_pixel_buffer_manager_v1_interface, 1));
  } else if (i == wl_seat_interface.name && saver->seat_ == nullptr) {
    saver->seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    wl_seat_add_listener(saver->seat_, &kSeatListener, saver);
  } else if (i == xdg_wm_base_interface.name) {
    saver->wmBase_ =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(saver->wmBase_, &kWmBaseListener, saver);
  } else if (i == zwlr_layer_shell_v1_interface.name && !saver->options_.noLayerShell) {
    saver->layerShell_ = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min(version, 4u)));
  } else if (i == zxdg_decoration_manager_v1_interface.name) {
    saver->serverDecorations_ = true;  // libdecor asks for them itself
  } else if (i == wl_output_interface.name && version >= 2) {
    auto o = std::make_unique<Output>();
    o->saver = saver;
    o->name = name;
    o->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 3u)));
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    saver->outputs_.push_back(std::move(o));
  }
}

void WaylandSaver::OnGlobalRemove(void* data, wl_registry* /*registry*/, uint32_t name) {
  auto* saver = static_cast<WaylandSaver*>(data);
  for (auto& o : saver->outputs_) {
    if (o->name == name) {
      saver->RemoveOutput(o.get());
      return;
    }
  }
}

void WaylandSaver::OutputReady(Output* output) {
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
  wl_surface* surface = wl_compositor_create_surface(compositor_);
  auto screen = std::make_unique<WaylandScreen>(*this, surface, Pieces(), options_.spritesDir);
  screen->output = output;
  screen->bufferScale = output->scale;
  screen->scale = options_.scale.value_or(output->scale);
  screen->loader.SetScale(screen->scale);
  if (layerShell_ != nullptr) {
    screen->layer = zwlr_layer_shell_v1_get_layer_surface(
        layerShell_, surface, output->output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "poromeki");
    zwlr_layer_surface_v1_add_listener(screen->layer, &kLayerListener, screen.get());
    zwlr_layer_surface_v1_set_anchor(
        screen->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                           ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(screen->layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(screen->layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(screen->layer, 1);  // exclusive
  } else {
    screen->xdgSurface = xdg_wm_base_get_xdg_surface(wmBase_, surface);
    xdg_surface_add_listener(screen->xdgSurface, &kXdgSurfaceListener, screen.get());
    screen->toplevel = xdg_surface_get_toplevel(screen->xdgSurface);
    xdg_toplevel_add_listener(screen->toplevel, &kToplevelListener, screen.get());
    xdg_toplevel_set_title(screen->toplevel, SaverWindowTitle());
    xdg_toplevel_set_app_id(screen->toplevel, kAppId);
    xdg_toplevel_set_fullscreen(screen->toplevel, output->output);
  }
  wl_surface_commit(surface);
  if (started_)
    run_.AddScreen(screen.get());
  run_.Log("output at %d,%d, scale %d: %s", output->x, output->y, output->scale,
           screen->layer != nullptr ? "an overlay" : "one full-screen toplevel (xdg-shell)");
  screens_.push_back(std::move(screen));
}

void WaylandSaver::RemoveOutput(Output* output) {
  run_.Log("output at %d,%d gone", output->x, output->y);
  for (size_t i = screens_.size(); i-- > 0;) {
    WaylandScreen* s = screens_[i].get();
    if (s->output == output) {
      DestroyScreen(s);
    } else {
      std::erase(s->entered, output);
    }
  }
  ReleaseOutput(output->output);
  std::erase_if(outputs_, [output](const auto& o) { return o.get() == output; });
}

void WaylandSaver::DestroyScreen(WaylandScreen* screen) {
  if (pointerOn_ == screen->surface) {
    pointerOn_ = nullptr;
    pointerMoved_ = true;
  }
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

bool WaylandSaver::Open() {
  xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  wl_display_roundtrip(display_);
  if (compositor_ == nullptr || shm_ == nullptr) {
    std::fprintf(stderr, "poromeki: the Wayland compositor offers no wl_compositor or wl_shm\n");
    return false;
  }
  const bool fullscreen = options_.target == SaverTarget::kFullscreen;
  perOutput_ = fullscreen;
  run_.Log("buffers: %s",
           viewporter_ != nullptr && subcompositor_ != nullptr
               ? (singlePixel_ != nullptr
                      ? "the clock's glyphs in subsurfaces over a single-pixel black buffer "
                        "(wp_viewporter)"
                      : "the clock's glyphs in subsurfaces over a black pixel of a 3x3 buffer "
                        "(wp_viewporter)")
               : "full size (no wp_viewporter)");
  if (wmBase_ == nullptr && (!fullscreen || layerShell_ == nullptr)) {
    std::fprintf(stderr, "poromeki: the Wayland compositor offers %s\n",
                 fullscreen ? "neither the layer shell nor xdg-shell" : "no xdg-shell");
    return false;
  }
  if (fullscreen) {
    run_.Log("full screen: a surface per output through the %s",
             layerShell_ != nullptr ? "layer shell" : "xdg-shell");
  } else {
    decor_ = libdecor_new(display_, &kDecorInterface);
    if (decor_ == nullptr) {
      std::fprintf(stderr, "poromeki: libdecor cannot frame a window on this compositor\n");
      return false;
    }
    wl_surface* surface = wl_compositor_create_surface(compositor_);
    auto screen = std::make_unique<WaylandScreen>(*this, surface, Pieces(), options_.spritesDir);
    wl_surface_add_listener(surface, &kSurfaceListener, screen.get());
    screen->scale = options_.scale.value_or(1);
    screen->loader.SetScale(screen->scale);
    screen->frame = libdecor_decorate(decor_, surface, &kFrameInterface, screen.get());
    libdecor_frame_set_title(screen->frame, SaverWindowTitle());
    libdecor_frame_set_app_id(screen->frame, kAppId);
    libdecor_frame_map(screen->frame);
    run_.Log("a window (xdg-shell), decorations: %s", serverDecorations_
                                                          ? "the compositor's (xdg-decoration)"
                                                          : "libdecor's own (no xdg-decoration)");
    screens_.push_back(std::move(screen));
  }
  // The outputs' scales and the first configures.
  wl_display_roundtrip(display_);
  return true;
}

void WaylandSaver::DispatchPending() {
  if (wl_display_dispatch_pending(display_) < 0)
    run_.Quit("the Wayland connection failed");
}

bool WaylandSaver::PrepareToWait() {
  if (wl_display_prepare_read(display_) != 0)
    return false;
  unsent_ = false;
  if (wl_display_flush(display_) < 0) {
    if (errno == EAGAIN) {
      unsent_ = true;  // the rest goes when the socket can take it
    } else {
      wl_display_cancel_read(display_);
      run_.Quit("the Wayland connection failed");
      return false;
    }
  }
  return true;
}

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
  for (auto& o : outputs_) ReleaseOutput(o->output);
  outputs_.clear();
  if (keyboard_ != nullptr)
    wl_keyboard_destroy(keyboard_);
  if (pointer_ != nullptr)
    wl_pointer_destroy(pointer_);
  if (touch_ != nullptr)
    wl_touch_destroy(touch_);
  if (seat_ != nullptr)
    wl_seat_destroy(seat_);
  if (layerShell_ != nullptr)
    zwlr_layer_shell_v1_destroy(layerShell_);
  if (wmBase_ != nullptr)
    xdg_wm_base_destroy(wmBase_);
  if (singlePixel_ != nullptr)
    wp_single_pixel_buffer_manager_v1_destroy(singlePixel_);
  if (viewporter_ != nullptr)
    wp_viewporter_destroy(viewporter_);
  if (subcompositor_ != nullptr)
    wl_subcompositor_destroy(subcompositor_);
  if (shm_ != nullptr)
    wl_shm_destroy(shm_);
  if (compositor_ != nullptr)
    wl_compositor_destroy(compositor_);
  if (registry_ != nullptr)
    wl_registry_destroy(registry_);
  xkb_state_unref(xkbState_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(xkb_);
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
    WaylandSaver saver(options, run, display);
    if (saver.Open()) {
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
      run.Log(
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
