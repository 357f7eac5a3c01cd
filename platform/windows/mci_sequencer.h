// The Windows sequencer device: the multimedia control interface (mciSendCommandA) and the
// standard file search (SearchPathA). Notices arrive as MM_MCINOTIFY on the callback window.
#pragma once

#include "music/bgm_player.h"

namespace poromeki {

class MciSequencer : public Sequencer {
 public:
  uint32_t SendCommand(uint32_t deviceId, uint32_t command, uint32_t flags,
                       MciParams& params) override;
  uint32_t SearchFile(const char* fileName, uint32_t bufferLength, char* buffer) override;
};

}  // namespace poromeki
