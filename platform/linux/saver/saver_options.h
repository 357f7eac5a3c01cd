// The command line of the Linux saver, in XScreenSaver's conventions: where to draw (-root,
// -window-id, the XSCREENSAVER_WINDOW variable, an own window or full screen), the window system
// (X11 or Wayland), the settings file, the SoundFont, the sprites' scale, and options that
// override the six settings (for XScreenSaver's options file). Every option is accepted with one
// dash or two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "program_log.h"
#include "settings/clock_settings.h"
#include "settings/setting_overrides.h"

namespace poromeki {

enum class SaverTarget {
  kRoot,        // the root window (or XSCREENSAVER_WINDOW when set)
  kWindowId,    // a window given by its identifier
  kOwnWindow,   // an own resizable window
  kFullscreen,  // an own window over the whole screen that closes on input
};

// The window system to draw with.
enum class SaverBackend {
  kAuto,  // X11 for -root, -window-id and $XSCREENSAVER_WINDOW; else Wayland when
          // $WAYLAND_DISPLAY is set, X11 when not
  kX11,
  kWayland,
};

struct SaverOptions : SettingOverrides {
  SaverTarget target = SaverTarget::kOwnWindow;
  unsigned long windowId = 0;  // kWindowId
  // The window was named with -window-id (a host's preview, such as XScreenSaver's settings
  // pane), not by XSCREENSAVER_WINDOW: it plays no music whatever its size.
  bool windowIdOption = false;
  std::optional<int32_t> scale;  // --scale, 1..kMaxImageScale; unset: from the screen's Xft.dpi
  std::optional<std::string> display;
  std::optional<std::string> settingsFile;
  std::optional<std::string> soundFont;
  std::optional<std::string> spritesDir;  // DIR/NAME.bmp instead of the built-in bitmaps
  SaverBackend backend = SaverBackend::kAuto;
  bool noLayerShell = false;  // Wayland full screen: one xdg-shell toplevel, as where the
                              // compositor offers no layer shell
  bool noMusic = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
  bool configure = false;          // open the settings window instead of the clock
  bool addToXScreenSaver = false;  // add Poromeki to the list in ~/.xscreensaver and end
  int64_t ticks = 0;               // end after this many ticks; 0 = run until ended
};

struct ParsedSaverOptions {
  SaverOptions options;
  std::string error;  // one line; empty on success
};

// One option of a command line: "--name" and "-name" are the same option, named here with one
// dash; "--name=value" and "-name=value" carry its value.
struct NormalizedOption {
  std::string name;
  std::optional<std::string> value;
};
NormalizedOption NormalizeOption(const std::string& arg);

// Parses argv without the program name. `xscreensaverWindow` is the XSCREENSAVER_WINDOW
// variable (null when unset): it names the window to draw on unless the command line asks for
// a window of its own (-window, -fullscreen) or names one (-window-id).
ParsedSaverOptions ParseSaverOptions(const std::vector<std::string>& args,
                                     const char* xscreensaverWindow);

// The window system a run uses: the one --backend names, else X11 for -root, -window-id and
// $XSCREENSAVER_WINDOW, else Wayland when `waylandDisplay` (the WAYLAND_DISPLAY variable, null
// when unset) names one, else X11.
SaverBackend ChooseBackend(const SaverOptions& options, const char* waylandDisplay);

// A window identifier: decimal or 0x hexadecimal, non-zero, within 32 bits.
bool ParseWindowId(const std::string& text, unsigned long* id);

// The integer scale for a screen whose resource database gives `xftDpi` as Xft.dpi (null when it
// gives none): round(dpi / 96), at least 1 and at most kMaxImageScale; 1 when the value is not a
// number.
int32_t ScaleFromXftDpi(const char* xftDpi);

// Applies the command line's overrides to the loaded settings (flags become 0 or 1, the file
// name is cut to fit the record).
void ApplySettingOverrides(const SaverOptions& options, ClockSettings& settings);

extern const char kSaverUsage[];

}  // namespace poromeki
