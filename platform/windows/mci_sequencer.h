// The Windows sequencer device: the multimedia control interface (mciSendCommandW) and the
// standard file search (SearchPathW), reached with the wide functions whatever the system's ANSI
// code page. Notices arrive as MM_MCINOTIFY on the callback window.
#pragma once

#include "music/bgm_player.h"

namespace poromeki {

class MciSequencer : public Sequencer {
 public:
  uint32_t SendCommand(uint32_t deviceId, uint32_t command, uint32_t flags,
                       MciParams& params) override;
  uint32_t SearchFile(const char* fileName, uint32_t bufferLength, char* buffer) override;

 private:
  // The path the last search found, as found: the code page 932 form the player gets cannot hold
  // every character of a path (such as the é of "C:\José").
  wchar_t foundPath_[kSearchBufferSize] = {};
};

}  // namespace poromeki
