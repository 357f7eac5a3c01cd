// poromeki-music-probe: plays a MIDI file through the background music player and the MCI
// sequencer for a while and prints what happened, for checking the Windows side under Wine.
//   poromeki-music-probe.exe [FILE [MILLISECONDS]]   (FILE defaults to the default tune)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "mci_sequencer.h"

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "ポロメキ.mid";
  int waitMs = argc > 2 ? std::atoi(argv[2]) : 1000;
  HWND window =
      CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  poromeki::MciSequencer sequencer;
  poromeki::BgmPlayer player(sequencer);
  player.notifyWindow = reinterpret_cast<uintptr_t>(window);
  char path[poromeki::kSearchBufferSize] = {};
  unsigned found = sequencer.SearchFile(name, poromeki::kSearchOffered, path);
  std::printf("search %u\n", found);
  player.Play(name, 1);
  std::printf("device %u\n", static_cast<unsigned>(player.deviceId));
  std::fflush(stdout);
  SetTimer(window, 1, waitMs > 0 ? waitMs : 1, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == MM_MCINOTIFY) {
      std::printf("notice %u %u\n", static_cast<unsigned>(msg.wParam),
                  static_cast<unsigned>(msg.lParam));
      player.OnNotify(static_cast<uint32_t>(msg.wParam), static_cast<uint32_t>(msg.lParam));
      continue;
    }
    if (msg.message == WM_TIMER)
      break;
    DispatchMessageA(&msg);
  }
  std::printf("done\n");
  return 0;
}
