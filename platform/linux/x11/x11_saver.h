// The X11 saver's run: the saver-window steps on an X window (settings, frames, timer, random
// seed, music) and the event loop that drives them, until a signal, the window's end or the
// user's input ends it.
#pragma once

#include "saver_options.h"

namespace poromeki {

// Runs the saver with parsed options; returns the process's exit status.
int RunX11Saver(const SaverOptions& options);

}  // namespace poromeki
