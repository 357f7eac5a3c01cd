// The application's id on the Linux desktop (reverse DNS): the Wayland app id and X11 class of
// the saver's own window and of the settings window, the name of the desktop entry and of the
// icon. The build uses the same id for the installed files (platform/linux/CMakeLists.txt).
#pragma once

namespace poromeki {

inline constexpr const char* kAppId = "io.github.poromeki.Poromeki";

}  // namespace poromeki
