// The screen saver's command line: which mode to run in and the window number that comes with it.
//
// Windows and users start a screen saver as "/s" (full screen), "/p N" or "/p:N" (inside the
// preview window N), "/c" or "/c:N" (the configuration dialog, owned by window N or else by the
// foreground window), "/a" (change the password, which this saver has none of) or with an empty
// command line (the configuration dialog with no owner). Switches may start with '/' or '-' and
// their letter may be upper or lower case.
#pragma once

#include <cstdint>

namespace poromeki {

enum class HostMode : uint8_t {
  FullScreen,
  Preview,           // window = the parent window
  Configure,         // window = the owner, 0 = the foreground window
  ConfigureUnowned,  // the empty command line
  ChangePassword,    // nothing to do
  None,              // nothing to do: an unknown switch, or a preview without a valid window
};

struct HostCommand {
  HostMode mode = HostMode::None;
  uintptr_t window = 0;
};

// Reads the command line after the program name. A window number is decimal and may be as wide
// as windowLimit (the platform's pointer width by default); a number beyond it counts as no
// number at all rather than being cut to its low bits.
HostCommand ParseHostCommandLine(const char* commandLine, uint64_t windowLimit = UINTPTR_MAX);

}  // namespace poromeki
