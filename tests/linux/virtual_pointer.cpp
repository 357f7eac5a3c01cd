// poromeki-virtual-pointer: a pointer for the Wayland tests in a compositor without input devices
// (headless sway), through wlroots' virtual-pointer protocol. Runs its commands in order:
//   wait MS        pause (the device exists from the start, so clients can bind it meanwhile)
//   move DX DY     a relative move
//   click          left button pressed and released
// With the single argument "-" it reads lines of such commands from standard input and runs each
// as it comes, saying "done" on standard output after each, until the input ends or says "quit"
// (so the device can exist before the client under test starts).
#include <linux/input-event-codes.h>
#include <poll.h>
#include <time.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "wlr-virtual-pointer-client.h"

namespace {

zwlr_virtual_pointer_manager_v1* gManager = nullptr;
wl_seat* gSeat = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    gManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && gSeat == nullptr)
    gSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {&OnGlobal, &OnGlobalRemove};

uint32_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// Keeps the connection served while pausing.
void Wait(wl_display* display, int ms) {
  const uint32_t end = NowMs() + static_cast<uint32_t>(ms);
  for (;;) {
    wl_display_flush(display);
    const int32_t left = static_cast<int32_t>(end - NowMs());
    if (left <= 0)
      return;
    pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
    if (poll(&fd, 1, left) > 0 && wl_display_dispatch(display) < 0)
      return;
  }
}

// Runs one list of commands; false on a bad one.
bool Run(wl_display* display, zwlr_virtual_pointer_v1* pointer,
         const std::vector<std::string>& words) {
  const size_t count = words.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string& command = words[i];
    if (command == "wait" && i + 1 < count) {
      Wait(display, std::atoi(words[++i].c_str()));
    } else if (command == "move" && i + 2 < count) {
      const double dx = std::atof(words[i + 1].c_str()), dy = std::atof(words[i + 2].c_str());
      i += 2;
      zwlr_virtual_pointer_v1_motion(pointer, NowMs(), wl_fixed_from_double(dx),
                                     wl_fixed_from_double(dy));
      zwlr_virtual_pointer_v1_frame(pointer);
      wl_display_roundtrip(display);
    } else if (command == "click") {
      zwlr_virtual_pointer_v1_button(pointer, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
      wl_display_roundtrip(display);
    } else {
      std::fprintf(stderr, "poromeki-virtual-pointer: bad command %s\n", command.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "poromeki-virtual-pointer: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (gManager == nullptr) {
    std::fprintf(stderr, "poromeki-virtual-pointer: the compositor has no virtual pointers\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(gManager, gSeat);
  wl_display_roundtrip(display);
  const bool fromInput = argc == 2 && std::strcmp(argv[1], "-") == 0;
  std::vector<std::string> words(argv + 1, argv + argc);
  char line[4096];
  for (;;) {
    if (fromInput) {
      if (std::fgets(line, sizeof line, stdin) == nullptr)
        break;
      words.clear();
      std::istringstream in(line);
      for (std::string w; in >> w;) words.push_back(w);
      if (words.size() == 1 && words[0] == "quit")
        break;
    }
    if (!Run(display, pointer, words))
      return 2;
    if (!fromInput)
      break;
    std::puts("done");  // one line per line of commands run
    std::fflush(stdout);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
