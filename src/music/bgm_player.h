// The background music player: plays one MIDI file on the platform's sequencer device and, when
// asked to, starts it again from the beginning each time it reaches its end.
//
// The player speaks to the device only through `Sequencer`, which carries the multimedia control
// commands (open, stop, seek, close, play) with their flag values and the platform's file search.
// Each front-end supplies its own sequencer (the Windows MCI, FluidSynth on Linux, a recording
// fake in tests) and hands every completion notice of its device to `OnNotify`.
#pragma once

#include <cstdint>

namespace poromeki {

// The multimedia control names with their Windows values. Where the platform's own headers came
// first, their macros (with the same values) stand in for these.
// Commands.
#ifndef MCI_OPEN
constexpr uint32_t MCI_OPEN = 0x0803;
#endif
#ifndef MCI_CLOSE
constexpr uint32_t MCI_CLOSE = 0x0804;
#endif
#ifndef MCI_PLAY
constexpr uint32_t MCI_PLAY = 0x0806;
#endif
#ifndef MCI_SEEK
constexpr uint32_t MCI_SEEK = 0x0807;
#endif
#ifndef MCI_STOP
constexpr uint32_t MCI_STOP = 0x0808;
#endif
// Flags.
#ifndef MCI_NOTIFY
constexpr uint32_t MCI_NOTIFY = 0x0001;
#endif
#ifndef MCI_WAIT
constexpr uint32_t MCI_WAIT = 0x0002;
#endif
#ifndef MCI_SEEK_TO_START
constexpr uint32_t MCI_SEEK_TO_START = 0x0100;
#endif
#ifndef MCI_OPEN_ELEMENT
constexpr uint32_t MCI_OPEN_ELEMENT = 0x0200;
#endif
#ifndef MCI_OPEN_TYPE_ID
constexpr uint32_t MCI_OPEN_TYPE_ID = 0x1000;
#endif
#ifndef MCI_OPEN_TYPE
constexpr uint32_t MCI_OPEN_TYPE = 0x2000;
#endif
// Device type number of the MIDI sequencer.
#ifndef MCI_DEVTYPE_SEQUENCER
constexpr uint32_t MCI_DEVTYPE_SEQUENCER = 523;
#endif
// Window message of a completion notice (code in wParam, device identifier in lParam).
#ifndef MM_MCINOTIFY
constexpr uint32_t MM_MCINOTIFY = 0x03B9;
#endif
// Notice codes.
#ifndef MCI_NOTIFY_SUCCESSFUL
constexpr uint32_t MCI_NOTIFY_SUCCESSFUL = 1;
#endif
#ifndef MCI_NOTIFY_SUPERSEDED
constexpr uint32_t MCI_NOTIFY_SUPERSEDED = 2;
#endif
#ifndef MCI_NOTIFY_ABORTED
constexpr uint32_t MCI_NOTIFY_ABORTED = 4;
#endif
#ifndef MCI_NOTIFY_FAILURE
constexpr uint32_t MCI_NOTIFY_FAILURE = 8;
#endif

// The flags of the player's open: type given by number, a file element, wait (0x3202).
constexpr uint32_t kOpenFlags = MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT | MCI_WAIT;
// Bytes of the file search's result buffer, and how many of them are offered to the search.
constexpr uint32_t kSearchBufferSize = 256;
constexpr uint32_t kSearchOffered = 255;

// The fields of the parameter records the player fills or reads, for every command.
struct MciParams {
  uintptr_t callback = 0;             // MCI_PLAY with MCI_NOTIFY: the window that gets the notice
  uint32_t deviceType = 0;            // MCI_OPEN: the device type number
  const char* elementName = nullptr;  // MCI_OPEN: full path of the file (code page 932)
  uint32_t openedDeviceId = 0;        // MCI_OPEN: receives the new device's identifier
};

// The platform's sequencer device and file search.
class Sequencer {
 public:
  virtual ~Sequencer() = default;
  // One command to a device (0 for MCI_OPEN). 0 = done; any other value = refused.
  virtual uint32_t SendCommand(uint32_t deviceId, uint32_t command, uint32_t flags,
                               MciParams& params) = 0;
  // Looks for `fileName` (code page 932; no extension added) along the platform's standard
  // search and writes its full path, zero-terminated, to `buffer`, of which `bufferLength` bytes
  // may be used. Returns 0 when nothing is found; the path's length without the terminator when
  // it fits; the size it would need (greater than `bufferLength`) when it does not fit.
  virtual uint32_t SearchFile(const char* fileName, uint32_t bufferLength, char* buffer) = 0;
};

class BgmPlayer {
 public:
  constexpr explicit BgmPlayer(Sequencer& sequencer) : sequencer_(sequencer) {}

  // Stores the name and the repeat flag, closes an open device, then opens the file and plays it.
  void Play(const char* fileName, int32_t repeat);
  // One completion notice of the device: wParam and lParam of MM_MCINOTIFY, unchanged.
  void OnNotify(uint32_t notifyFlags, uint32_t deviceParam);

  const char* fileName = nullptr;  // the name given to the last Play, read only during it
  int32_t repeat = 0;              // nonzero: play again each time the file ends
  uint16_t deviceId = 0;           // the open device, 0 = none
  uintptr_t notifyWindow = 0;      // where notices go; written by the owner before Play

 private:
  bool OpenDevice();
  void StopDevice();
  void SeekToStart();
  void CloseDevice();
  void PlayDevice();

  Sequencer& sequencer_;
};

}  // namespace poromeki
