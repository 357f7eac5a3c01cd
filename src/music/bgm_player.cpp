// The background music player's steps: each one command to the sequencer; only the open's result
// is looked at, and nothing is ever reported.
#include "music/bgm_player.h"

namespace poromeki {

void BgmPlayer::Play(const char* name, int32_t repeatFlag) {
  fileName = name;
  repeat = repeatFlag;
  if (deviceId != 0) {
    StopDevice();
    CloseDevice();
  }
  if (OpenDevice()) {
    PlayDevice();
  }
}

void BgmPlayer::OnNotify(uint32_t notifyFlags, uint32_t deviceParam) {
  if (static_cast<uint16_t>(deviceParam & 0xFFFF) != deviceId) {
    return;  // a notice of some other device
  }
  if (notifyFlags == MCI_NOTIFY_SUCCESSFUL) {
    if (repeat != 0) {
      StopDevice();
      SeekToStart();
      PlayDevice();
    } else {
      StopDevice();
      CloseDevice();
    }
  } else if (notifyFlags != MCI_NOTIFY_ABORTED) {
    CloseDevice();  // superseded, failed, or a code nobody defined
  }
}

bool BgmPlayer::OpenDevice() {
  char path[kSearchBufferSize] = {};
  const char* name = fileName != nullptr ? fileName : "";
  uint32_t length = sequencer_.SearchFile(name, kSearchOffered, path);
  if (length == 0 || length >= kSearchOffered) {
    deviceId = 0;  // not found, or the full path does not fit
    return false;
  }
  path[kSearchBufferSize - 1] = '\0';
  MciParams params;
  params.deviceType = MCI_DEVTYPE_SEQUENCER;
  params.elementName = path;
  if (sequencer_.SendCommand(0, MCI_OPEN, kOpenFlags, params) != 0) {
    deviceId = 0;
    return false;
  }
  deviceId = static_cast<uint16_t>(params.openedDeviceId & 0xFFFF);
  return true;
}

void BgmPlayer::StopDevice() {
  if (deviceId == 0) {
    return;
  }
  MciParams params;
  sequencer_.SendCommand(deviceId, MCI_STOP, 0, params);
}

void BgmPlayer::SeekToStart() {
  if (deviceId == 0) {
    return;
  }
  MciParams params;
  sequencer_.SendCommand(deviceId, MCI_SEEK, MCI_SEEK_TO_START, params);
}

void BgmPlayer::CloseDevice() {
  if (deviceId == 0) {
    return;
  }
  MciParams params;
  sequencer_.SendCommand(deviceId, MCI_CLOSE, MCI_WAIT, params);
  deviceId = 0;
}

void BgmPlayer::PlayDevice() {
  if (deviceId == 0) {
    return;
  }
  MciParams params;
  params.callback = notifyWindow;
  if (sequencer_.SendCommand(deviceId, MCI_PLAY, MCI_NOTIFY, params) != 0) {
    CloseDevice();
  }
}

}  // namespace poromeki
