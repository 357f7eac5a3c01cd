// The Wayland saver: full screen as one overlay per output (layer shell), or one full-screen
// toplevel where the compositor has no layer shell; -window as a resizable toplevel. Wayland's
// events mapped onto the shared run.
#pragma once

#include "saver_options.h"

namespace poromeki {

// Runs the saver on the Wayland display of $WAYLAND_DISPLAY; returns the process's exit status.
int RunWaylandSaver(const SaverOptions& options);

}  // namespace poromeki
