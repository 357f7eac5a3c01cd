// Parsing the Linux saver's command line (X11 and Wayland alike).
#include "saver_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dib_image.h"
#include "saver/saver_window.h"
#include "translation.h"

namespace poromeki {

// Turns the arguments and three outside values (the XSCREENSAVER_WINDOW and WAYLAND_DISPLAY
// variables and the Xft.dpi text) into one SaverOptions record and the choices that follow from
// it. ParseSaverOptions normalises each argument, checks its value and stops at the first error;
// the drawing target is settled only after the last argument, since the variable and -root yield
// to an explicit target. ChooseBackend reads that settled target, so it belongs after a successful
// parse. The setting overrides are only collected here and reach the clock's settings later,
// through ApplySettingOverrides, once those are loaded. Nothing is kept between calls.
const char kSaverUsage[] =
    N_("usage: poromeki [-root | -window-id ID | -window | -fullscreen] [-display NAME]\n"
       "                [--settings FILE] [--soundfont FILE] [--no-music] [--verbose]\n"
       "                [--mode 1|2|3] [--interval N] [--step N] [--fire 0|1] [--music 0|1]\n"
       "                [--bgm-file FILE] [--sprites DIR] [--scale N] [--ticks N] [--help]\n"
       "                [--version] [--backend x11|wayland] [--no-layer-shell]\n"
       "       poromeki --configure [--settings FILE]\n"
       "       poromeki --add-to-xscreensaver\n"
       "       poromeki --idle SECONDS [--check] [options] | --idle-stop\n"
       "  -root          draw on the root window (or on $XSCREENSAVER_WINDOW)\n"
       "  -window-id ID  draw on the window ID (decimal or 0x hex)\n"
       "  -window        an own window, 1024 x 768 times the scale, closed with q, Esc or the\n"
       "                 close button\n"
       "  -fullscreen    an own full-screen window that closes on a key, click or mouse move\n"
       "                 (on Wayland one overlay per output)\n"
       "  --backend      the window system: x11 or wayland (default: x11 for -root, -window-id\n"
       "                 and $XSCREENSAVER_WINDOW, else wayland when $WAYLAND_DISPLAY is set)\n"
       "  --no-layer-shell  Wayland full screen as one full-screen window, as on compositors\n"
       "                 without the layer shell\n"
       "  --settings     the settings file (default: the user's own)\n"
       "  --soundfont    the SoundFont for the music\n"
       "  --mode ... --bgm-file  override the settings file: layout (1 12-hour, 2 24-hour,\n"
       "                 3 hours and minutes), interval (x 100 ms, 5 to 100), step (cells per\n"
       "                 tick, 0 to 5), fire on the hour (0 or 1), music on (0 or 1), the MIDI\n"
       "                 file\n"
       "  --sprites DIR  the 14 bitmaps from DIR/IDB_BITMAP_PIMO_*.bmp\n"
       "  --scale N      sprites N times as large, 1 to 8 (default: the screen's own scale,\n"
       "                 Xft.dpi / 96 on X11, the output's on Wayland)\n"
       "  --ticks N      end after N ticks\n"
       "  --configure    the settings window, which saves the settings file on OK\n"
       "  --add-to-xscreensaver  add Poromeki to XScreenSaver's list of hacks in ~/.xscreensaver\n"
       "                 (the rest of the file is kept; nothing happens when it is there)\n"
       "  --idle SECONDS  watch the session: after SECONDS without input show the saver full\n"
       "                 screen (with the other options); --idle-stop ends the watcher\n"
       "  --check        with --idle: only say whether the watcher can run in this session\n"
       "                 (status 0), or why not (status 1), and end\n");

namespace {

// The whole text must be the number: from_chars skips no leading blanks and takes no plus sign,
// and the end check refuses a tail, so "12a" fails. It has already stored 12 in *value by then, so
// callers must not use the value after false. A number too large for T fails as well.
template <typename T>
bool ParseNumber(const std::string& text, T* value, int base = 10) {
  if (text.empty())
    return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value, base);
  return ec == std::errc() && ptr == end;
}

// The setting overrides that take a whole number within a range.
struct RangedOption {
  // Spelled as NormalizeOption returns it, with one dash; RangeMessage puts the second one back.
  const char* name;  // without its first dash
  // Both bounds are inclusive.
  int32_t low;
  int32_t high;
  std::optional<int32_t> SettingOverrides::*field;
};
// Each name here must also stand in kWithValue in ParseSaverOptions, or the parser refuses it as
// unknown before this table is searched.
constexpr RangedOption kRangedOptions[] = {
    {"-mode", 1, 3, &SettingOverrides::mode},   {"-interval", 5, 100, &SettingOverrides::interval},
    {"-step", 0, 5, &SettingOverrides::step},   {"-fire", 0, 1, &SettingOverrides::fire},
    {"-music", 0, 1, &SettingOverrides::music},
};

const RangedOption* FindRangedOption(const std::string& name) {
  for (const RangedOption& option : kRangedOptions)
    if (name == option.name)
      return &option;
  return nullptr;
}

// "--interval takes a whole number from 5 to 100, not abc"; "--fire takes 0 or 1, not 2".
std::string RangeMessage(const RangedOption& option, const std::string& value) {
  const std::string name = std::string("-") + option.name;
  // Two adjacent bounds read better as a choice: 0 and 1 give "0 or 1", while 0 and 5 give the
  // range wording.
  if (option.high == option.low + 1)
    return Format(Tr("%s takes %d or %d, not %s"), name.c_str(), option.low, option.high,
                  value.c_str());
  return Format(Tr("%s takes a whole number from %d to %d, not %s"), name.c_str(), option.low,
                option.high, value.c_str());
}

}  // namespace

NormalizedOption NormalizeOption(const std::string& arg) {
  NormalizedOption option{arg, std::nullopt};
  std::string& name = option.name;
  // Dropping one of two dashes lets the parser compare a single spelling: "--scale=2" becomes
  // "-scale=2" here, then the name "-scale" with the value "2" below.
  if (name.rfind("--", 0) == 0)
    name.erase(0, 1);
  const auto eq = name.find('=');
  // Only the first equals sign splits, so a file name may contain others. "--display=" yields an
  // empty value, which is not the same as none: the parser then does not take the next argument.
  // Text without a leading dash stays whole.
  if (eq != std::string::npos && name[0] == '-') {
    option.value = name.substr(eq + 1);
    name.erase(eq);
  }
  return option;
}

bool ParseWindowId(const std::string& text, unsigned long* id) {
  uint64_t value = 0;
  bool ok = false;
  // The size test leaves a bare "0x" to the decimal branch, where the "x" makes it fail. The
  // prefix is cut off because from_chars does not accept it in base 16.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    ok = ParseNumber(text.substr(2), &value, 16);
  else
    ok = ParseNumber(text, &value, 10);
  // The value is parsed in 64 bits so that one just above 32 bits is seen and refused instead of
  // being cut to another window's number. *id is written only on success.
  if (!ok || value == 0 || value > UINT32_MAX)
    return false;
  *id = static_cast<unsigned long>(value);
  return true;
}

ParsedSaverOptions ParseSaverOptions(const std::vector<std::string>& args,
                                     const char* xscreensaverWindow) {
  ParsedSaverOptions r;
  SaverOptions& o = r.options;
  // Returns a copy of the result with the error set; the options read so far stay in it, so a
  // caller must look at the error first.
  auto fail = [&](const std::string& message) {
    r.error = message;
    return r;
  };
  // explicitTarget records that the command line named a window or a window of its own; rootAsked
  // is kept apart because -root is weaker than both that and the variable, wherever it stands.
  bool explicitTarget = false, rootAsked = false;
  for (size_t i = 0; i < args.size(); ++i) {
    auto [name, inlineValue] = NormalizeOption(args[i]);
    // Options without a value.
    if (!inlineValue) {
      // Help and version end the parse at once, so mistakes after them go unreported, while one
      // before them has already failed.
      if (name == "-help" || name == "-h") {
        o.help = true;
        return r;
      }
      if (name == "-version") {
        o.version = true;
        return r;
      }
      if (name == "-root") {
        rootAsked = true;
        continue;
      }
      if (name == "-window" || name == "-fullscreen") {
        o.target = name == "-window" ? SaverTarget::kOwnWindow : SaverTarget::kFullscreen;
        // The last explicit target wins: after "-window-id 5 -window" the mark of a foreign window
        // must go too.
        o.windowIdOption = false;
        explicitTarget = true;
        continue;
      }
      if (name == "-no-layer-shell") {
        o.noLayerShell = true;
        continue;
      }
      if (name == "-no-music") {
        o.noMusic = true;
        continue;
      }
      if (name == "-configure") {
        o.configure = true;
        continue;
      }
      if (name == "-add-to-xscreensaver") {
        o.addToXScreenSaver = true;
        continue;
      }
      if (name == "-verbose") {
        o.verbose = true;
        continue;
      }
    }
    // Options with a value.
    static constexpr const char* kWithValue[] = {
        "-window-id", "-display", "-settings", "-soundfont", "-sprites",  "-ticks", "-mode",
        "-interval",  "-step",    "-fire",     "-music",     "-bgm-file", "-scale", "-backend"};
    bool known = false;
    // A flag given a value, such as "--verbose=1", skipped the block above and ends here as
    // unknown.
    for (const char* n : kWithValue) known = known || name == n;
    if (!known)
      return fail(Format(Tr("unknown option %s"), args[i].c_str()));
    if (!inlineValue) {
      if (i + 1 >= args.size())
        return fail(Format(Tr("option %s needs a value"), args[i].c_str()));
      // The next argument is taken whatever it looks like, even with a leading dash, and the
      // increment keeps the loop from reading it again as an option.
      inlineValue = args[++i];
    }
    const std::string& v = *inlineValue;
    int32_t n = 0;
    if (name == "-window-id") {
      if (!ParseWindowId(v, &o.windowId))
        return fail(Format(Tr("-window-id takes a window identifier (decimal or 0x hex), not %s"),
                           v.c_str()));
      o.target = SaverTarget::kWindowId;
      o.windowIdOption = true;
      explicitTarget = true;
    } else if (name == "-backend") {
      if (v == "x11")
        o.backend = SaverBackend::kX11;
      else if (v == "wayland")
        o.backend = SaverBackend::kWayland;
      else
        return fail(Format(Tr("--backend takes x11 or wayland, not %s"), v.c_str()));
    } else if (name == "-display") {
      o.display = v;
    } else if (name == "-settings") {
      o.settingsFile = v;
    } else if (name == "-soundfont") {
      o.soundFont = v;
    } else if (name == "-sprites") {
      o.spritesDir = v;
    } else if (name == "-bgm-file") {
      o.bgmFile = v;
    } else if (name == "-scale") {
      if (!ParseNumber(v, &n) || n < 1 || n > kMaxImageScale)
        return fail(Format(Tr("--scale takes 1 to %d, not %s"), kMaxImageScale, v.c_str()));
      o.scale = n;
    } else if (name == "-ticks") {
      if (!ParseNumber(v, &o.ticks) || o.ticks < 0)
        return fail(Format(Tr("--ticks takes a count of ticks, 0 or more, not %s"), v.c_str()));
    } else {
      // The dialog's ranges: a layout 1 to 3, an interval of 5 to 100 (x 100 ms), a step of
      // 0 to 5 cells, and the flags 0 or 1. A hand-edited settings file may hold other values;
      // the command line does not.
      const RangedOption* ranged = FindRangedOption(name);
      // The pointer is not null here: the names in kWithValue without a branch of their own above
      // are exactly the five in kRangedOptions. A new name there needs a branch or a row in that
      // table.
      if (!ParseNumber(v, &n) || n < ranged->low || n > ranged->high)
        return fail(RangeMessage(*ranged, v));
      o.*(ranged->field) = n;
    }
  }
  if (!explicitTarget) {
    unsigned long envId = 0;
    // A variable that is empty or no valid identifier is ignored, not reported, and -root or the
    // default own window applies. windowIdOption stays false, which lets IsPreviewWindow judge
    // this window by its size.
    if (xscreensaverWindow != nullptr && *xscreensaverWindow != '\0' &&
        ParseWindowId(xscreensaverWindow, &envId)) {
      o.target = SaverTarget::kWindowId;
      o.windowId = envId;
    } else if (rootAsked) {
      o.target = SaverTarget::kRoot;
    }
  }
  // Tested after the target is settled, because the variable alone can select an X11 window: with
  // it set, "--backend wayland" needs -window or -fullscreen beside it.
  if (o.backend == SaverBackend::kWayland &&
      (o.target == SaverTarget::kRoot || o.target == SaverTarget::kWindowId))
    return fail(
        Tr("-root, -window-id and $XSCREENSAVER_WINDOW draw on X11 windows; "
           "--backend wayland takes -window or -fullscreen"));
  return r;
}

int32_t ScaleFromXftDpi(const char* xftDpi) {
  if (xftDpi == nullptr)
    return 1;
  std::string_view text(xftDpi);
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  double dpi = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, dpi);
  // from_chars also reads "inf" and "nan", hence the isfinite test.
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(dpi) || dpi < 0)
    return 1;
  // The one rule of every front-end; a fraction of a dot per inch never changes the rounding.
  constexpr double kLargestDpi = 96.0 * kMaxSpriteScale;
  // The cap comes before the cast, since converting a double beyond the range of int32_t is
  // undefined; "1e300" becomes the largest dpi. The cast drops the fraction: 143.9 becomes 143,
  // still below the 144 at which dpi / 96 reaches 1.5.
  return SpriteScaleForDpi(static_cast<int32_t>(dpi < kLargestDpi ? dpi : kLargestDpi));
}

SaverBackend ChooseBackend(const SaverOptions& options, const char* waylandDisplay) {
  if (options.backend != SaverBackend::kAuto)
    return options.backend;
  if (options.target == SaverTarget::kRoot || options.target == SaverTarget::kWindowId)
    return SaverBackend::kX11;
  // An empty variable counts as unset.
  if (waylandDisplay != nullptr && *waylandDisplay != '\0')
    return SaverBackend::kWayland;
  return SaverBackend::kX11;
}

void ApplySettingOverrides(const SaverOptions& options, ClockSettings& settings) {
  // The cast picks the overload for the base type; without it this function would call itself
  // without end.
  ApplySettingOverrides(static_cast<const SettingOverrides&>(options), settings);
  // Applied last, so -no-music beats "--music 1" in either order.
  if (options.noMusic)
    settings.bgmEnabled = 0;
}

}  // namespace poromeki
