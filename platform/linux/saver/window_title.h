// The title of the saver's own window, on X11 and Wayland alike: the program's name in the user's
// language from the catalogue ("Poromeki"; ポロメキ under a Japanese locale).
#pragma once

#include "translation.h"

namespace poromeki {

inline const char* SaverWindowTitle() {
  return Tr("Poromeki");
}

}  // namespace poromeki
