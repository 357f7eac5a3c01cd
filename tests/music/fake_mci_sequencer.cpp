// A stand-in sequencer driver for Wine's multimedia control interface, for tests where no MIDI
// device exists: every play of a tune "lasts" POROMEKI_FAKE_TUNE_MS milliseconds (1000 when unset)
// and then sends its completion notice to the window named by the play, as a device does at the
// tune's end; a stop before then sends the notice of an aborted play instead. Each command and
// each notice is written as one line to the file named by POROMEKI_FAKE_MCI_LOG:
//   open | play WINDOW | stop | seek | close | notice WINDOW | lost WINDOW (the window was gone)
// The test registers the DLL as the prefix's "Sequencer" driver.
#include <windows.h>

#include <mmddk.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>

namespace {

CRITICAL_SECTION lock;
LONG generation = 0;  // a play's notice goes only while no later command has come

void Log(const char* what, HWND window) {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("POROMEKI_FAKE_MCI_LOG", path, sizeof path);
  if (length == 0 || length >= sizeof path)
    return;
  EnterCriticalSection(&lock);
  if (FILE* file = std::fopen(path, "a")) {
    if (window != nullptr)
      std::fprintf(file, "%s %p\n", what, static_cast<void*>(window));
    else
      std::fprintf(file, "%s\n", what);
    std::fclose(file);
  }
  LeaveCriticalSection(&lock);
}

struct Pending {
  HWND window;
  UINT device;
  LONG generation;
};

DWORD WINAPI EndOfTune(void* data) {
  Pending* pending = static_cast<Pending*>(data);
  char ms[16];
  const DWORD length = GetEnvironmentVariableA("POROMEKI_FAKE_TUNE_MS", ms, sizeof ms);
  Sleep(length > 0 && length < sizeof ms ? static_cast<DWORD>(std::atoi(ms)) : 1000);
  if (InterlockedCompareExchange(&generation, pending->generation, pending->generation) ==
      pending->generation) {
    const bool sent =
        PostMessageW(pending->window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, pending->device) != 0;
    Log(sent ? "notice" : "lost", pending->window);
  }
  delete pending;
  return 0;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    DriverProc(DWORD_PTR device, HDRVR, UINT message, LPARAM flags, LPARAM params) {
  switch (message) {
    case DRV_LOAD:
      InitializeCriticalSection(&lock);
      return 1;
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_CLOSE:
      return 1;
    case DRV_OPEN: {
      auto* open = reinterpret_cast<MCI_OPEN_DRIVER_PARMS*>(params);
      if (open == nullptr)
        return 1;
      open->wCustomCommandTable = MCI_NO_COMMAND_TABLE;
      open->wType = MCI_DEVTYPE_SEQUENCER;
      return open->wDeviceID;
    }
    case MCI_OPEN_DRIVER:
      Log("open", nullptr);
      return 0;
    case MCI_CLOSE_DRIVER:
      InterlockedIncrement(&generation);
      Log("close", nullptr);
      return 0;
    case MCI_PLAY: {
      auto* play = reinterpret_cast<MCI_PLAY_PARMS*>(params);
      const HWND window = play != nullptr ? reinterpret_cast<HWND>(play->dwCallback) : nullptr;
      const LONG now = InterlockedIncrement(&generation);
      Log("play", window);
      if ((flags & MCI_NOTIFY) != 0 && window != nullptr) {
        if (HANDLE thread =
                CreateThread(nullptr, 0, EndOfTune,
                             new Pending{window, static_cast<UINT>(device), now}, 0, nullptr))
          CloseHandle(thread);
      }
      return 0;
    }
    case MCI_STOP:
      InterlockedIncrement(&generation);
      Log("stop", nullptr);
      return 0;
    case MCI_SEEK:
      Log("seek", nullptr);
      return 0;
    default:
      return message >= DRV_MCI_FIRST ? MCIERR_UNRECOGNIZED_COMMAND : 0;
  }
}
