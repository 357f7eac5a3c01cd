// Each command becomes one mciSendCommandW call with the parameter record Windows expects for
// it; the search is SearchPathW with no search path and no default extension.
#include "mci_sequencer.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "cp932_text.h"
#include "settings/clock_settings.h"

namespace poromeki {

static_assert(MCI_OPEN == 0x0803 && MCI_CLOSE == 0x0804 && MCI_PLAY == 0x0806 &&
              MCI_SEEK == 0x0807 && MCI_STOP == 0x0808);
static_assert(MCI_NOTIFY == 1 && MCI_WAIT == 2 && MCI_SEEK_TO_START == 0x0100 &&
              MCI_OPEN_ELEMENT == 0x0200 && MCI_OPEN_TYPE_ID == 0x1000 && MCI_OPEN_TYPE == 0x2000);
static_assert(MCI_DEVTYPE_SEQUENCER == 523 && MM_MCINOTIFY == 0x03B9);
static_assert(MCI_NOTIFY_SUCCESSFUL == 1 && MCI_NOTIFY_SUPERSEDED == 2 && MCI_NOTIFY_ABORTED == 4 &&
              MCI_NOTIFY_FAILURE == 8);

uint32_t MciSequencer::SendCommand(uint32_t deviceId, uint32_t command, uint32_t flags,
                                   MciParams& params) {
  MCIDEVICEID device = static_cast<MCIDEVICEID>(deviceId);
  switch (command) {
    case MCI_OPEN: {
      MCI_OPEN_PARMSW open = {};
      // With MCI_OPEN_TYPE_ID the type field carries the device type number, not a name.
      open.lpstrDeviceType = reinterpret_cast<LPCWSTR>(static_cast<DWORD_PTR>(params.deviceType));
      // The path the search found opens as it was found; any other name is code page 932 text.
      const char* element = params.elementName != nullptr ? params.elementName : "";
      char found[2 * kSearchBufferSize];
      Cp932FromWide(foundPath_, found, sizeof found);
      wchar_t name[kSearchBufferSize];
      if (foundPath_[0] != L'\0' && std::strcmp(element, found) == 0)
        lstrcpyW(name, foundPath_);
      else
        WideFromCp932(element, name, kSearchBufferSize);
      // A sequencer driver may read the name in the ANSI code page (Wine's does). A name that
      // code page cannot hold goes in its short form, which any code page holds, where there is
      // one.
      BOOL lost = FALSE;
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, nullptr, 0, nullptr, &lost);
      wchar_t shortName[kSearchBufferSize];
      const DWORD shortLength = lost ? GetShortPathNameW(name, shortName, kSearchBufferSize) : 0;
      if (shortLength > 0 && shortLength < kSearchBufferSize)
        lstrcpyW(name, shortName);
      open.lpstrElementName = name;
      MCIERROR result = mciSendCommandW(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&open));
      if (result == 0)
        params.openedDeviceId = open.wDeviceID;
      return result;
    }
    case MCI_PLAY: {
      MCI_PLAY_PARMS play = {};
      play.dwCallback = params.callback;
      return mciSendCommandW(device, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play));
    }
    case MCI_SEEK: {
      MCI_SEEK_PARMS seek = {};
      return mciSendCommandW(device, MCI_SEEK, flags, reinterpret_cast<DWORD_PTR>(&seek));
    }
    default: {
      MCI_GENERIC_PARMS generic = {};
      generic.dwCallback = params.callback;
      return mciSendCommandW(device, command, flags, reinterpret_cast<DWORD_PTR>(&generic));
    }
  }
}

uint32_t MciSequencer::SearchFile(const char* fileName, uint32_t bufferLength, char* buffer) {
  foundPath_[0] = L'\0';
  const DWORD length = SearchPathW(nullptr, Wide<kBgmFileSize>(fileName).text, nullptr,
                                   kSearchBufferSize, foundPath_, nullptr);
  if (length == 0 || length >= kSearchBufferSize) {
    foundPath_[0] = L'\0';
    return length;
  }
  // The player measures the path in code page 932 bytes, as the ANSI search of a Japanese system
  // gives it: each character takes one or two.
  char text[2 * kSearchBufferSize];
  const size_t bytes = Cp932FromWide(foundPath_, text, sizeof text);
  if (bytes >= bufferLength) {
    foundPath_[0] = L'\0';
    return static_cast<uint32_t>(bytes + 1);
  }
  std::memcpy(buffer, text, bytes + 1);
  return static_cast<uint32_t>(bytes);
}

}  // namespace poromeki
