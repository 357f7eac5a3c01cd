// Parsing poromeki-render's options: every number is checked for range and trailing junk.
#include "render_options.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "dib_image.h"

namespace poromeki {

// Turns the argument list into a RenderOptions, or into a one-line error at the first argument
// that does not fit. ParseRenderOptions walks the list in option and value pairs, with the small
// parsers above it checking each value. Rules that depend on several options, the default size and
// the output name, are applied after the loop, so the order of the options does not matter to
// them.
const char kRenderUsage[] =
    "usage: poromeki-render [--mode 1|2|3] [--step N] [--interval N] [--fire 0|1]\n"
    "                       [--time HH:MM:SS] [--ticks N] [--size WxH] [--seed N]\n"
    "                       [--scale N] [--settings FILE] --out FILE.png|FILE.gif\n"
    "  --scale N  sprites N times as large (1 to 8); the default size grows with it\n";

namespace {

// Succeeds only when from_chars consumes the whole text, so "12x", an empty string and a number
// too large for T all fail. After trailing junk *value may already be changed, so callers must
// look at the result first.
template <typename T>
bool ParseNumber(const std::string& text, T* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseTime(const std::string& text, LocalTime* t) {
  int h = -1, m = -1, s = -1;
  char tail = 0;
  // The %c catches anything after the seconds: "12:34:567" reads 56, then '7', and the count of 4
  // is refused.
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail) != 3)
    return false;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
    return false;
  *t = {h, m, s};
  return true;
}

bool ParseSize(const std::string& text, int32_t* w, int32_t* h) {
  const auto x = text.find('x');
  if (x == std::string::npos)
    return false;
  return ParseNumber(text.substr(0, x), w) && ParseNumber(text.substr(x + 1), h) && *w > 0 &&
         *h > 0 && *w <= 16384 && *h <= 16384;
}

// The path must be longer than the extension, so a bare ".png" is refused. The comparison is
// case-sensitive.
bool HasExtension(const std::string& path, const char* ext) {
  const std::string e(ext);
  return path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
}

}  // namespace

ParsedRenderOptions ParseRenderOptions(const std::vector<std::string>& args) {
  ParsedRenderOptions r;
  RenderOptions& o = r.options;
  auto fail = [&](const std::string& message) {
    r.error = message;
    return r;
  };
  bool sizeGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help returns at once, so it works without --out, but a bad option before it is reported
    // instead.
    if (a == "--help" || a == "-h") {
      o.help = true;
      return r;
    }
    // Apart from help, options come with a value, so a last argument standing alone is an error
    // whatever its name.
    if (i + 1 >= args.size())
      return fail("option " + a + " needs a value (or is unknown)");
    const std::string& v = args[++i];
    int32_t n = 0;
    uint32_t u = 0;
    if (a == "--mode") {
      if (!ParseNumber(v, &n) || n < 1 || n > 3)
        return fail("--mode takes 1, 2 or 3");
      o.mode = n;
    } else if (a == "--step") {
      if (!ParseNumber(v, &n))
        return fail("--step takes a whole number");
      o.step = n;
    } else if (a == "--interval") {
      if (!ParseNumber(v, &n))
        return fail("--interval takes a whole number");
      o.interval = n;
    } else if (a == "--fire") {
      if (!ParseNumber(v, &n) || n < 0 || n > 1)
        return fail("--fire takes 0 or 1");
      o.fire = n;
    } else if (a == "--time") {
      LocalTime t{};
      if (!ParseTime(v, &t))
        return fail("--time takes HH:MM:SS (00:00:00 to 23:59:59)");
      o.time = t;
    } else if (a == "--ticks") {
      if (!ParseNumber(v, &n) || n < 1 || n > 100000)
        return fail("--ticks takes 1 to 100000");
      o.ticks = n;
    } else if (a == "--size") {
      if (!ParseSize(v, &o.width, &o.height))
        return fail("--size takes WxH, each 1 to 16384");
      sizeGiven = true;
    } else if (a == "--scale") {
      if (!ParseNumber(v, &n) || n < 1 || n > kMaxImageScale)
        return fail("--scale takes 1 to " + std::to_string(kMaxImageScale));
      o.scale = n;
    } else if (a == "--seed") {
      if (!ParseNumber(v, &u))
        return fail("--seed takes a non-negative whole number");
      o.seed = u;
    } else if (a == "--settings") {
      o.settingsFile = v;
    } else if (a == "--out") {
      o.out = v;
    } else {
      return fail("unknown option " + a);
    }
  }
  // Only the default size grows with the sprites: --scale 2 alone gives 2048 x 1536, while an
  // explicit --size is kept as given.
  if (!sizeGiven) {
    o.width *= o.scale;
    o.height *= o.scale;
  }
  if (o.out.empty())
    return fail("--out FILE.png or --out FILE.gif is required");
  if (!HasExtension(o.out, ".png") && !HasExtension(o.out, ".gif")) {
    return fail("--out must name a .png or .gif file");
  }
  return r;
}

}  // namespace poromeki
