// libFuzzer target for the command lines: the Windows host's ("/s", "/p N", "/c:N", ...), the
// Linux saver's options and poromeki-render's, from the same bytes (the whole input for the
// host's line; split at NUL bytes into arguments for the others, with the first byte choosing
// whether XSCREENSAVER_WINDOW is set). Nothing may crash, overrun or throw; a parse either fails
// with a message or gives options within their ranges.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "dib_image.h"
#include "render_options.h"
#include "saver/host_command_line.h"
#include "saver_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace poromeki;
  const std::string line(reinterpret_cast<const char*>(data), size);
  const HostCommand host = ParseHostCommandLine(line.c_str());
  if (host.mode == HostMode::Preview)
    FuzzCheck(host.window != 0);
  const HostCommand narrow = ParseHostCommandLine(line.c_str(), UINT32_MAX);
  FuzzCheck(narrow.window <= UINT32_MAX);

  std::vector<std::string> args;
  size_t at = size > 0 ? 1 : 0;
  while (at <= size && size > 0) {
    const size_t end = line.find('\0', at);
    args.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  const char* xscreensaverWindow = size > 0 && (data[0] & 1) != 0 ? "0x200002a" : nullptr;
  const ParsedSaverOptions saver = ParseSaverOptions(args, xscreensaverWindow);
  if (saver.error.empty() && saver.options.scale)
    FuzzCheck(*saver.options.scale >= 1 && *saver.options.scale <= kMaxImageScale);
  const ParsedRenderOptions render = ParseRenderOptions(args);
  if (render.error.empty())
    FuzzCheck(render.options.scale >= 1 && render.options.scale <= kMaxImageScale);
  return 0;
}
