// poromeki-kwin-key CODE: presses and releases the evdev key CODE through KWin's fake-input
// protocol (org_kde_kwin_fake_input; KWin offers it to every client when started with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1), for the tests in a virtual KWin, which has no input
// devices. Returns once KWin has handled both.
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake-input-client.h"

namespace {

org_kde_kwin_fake_input* gFakeInput = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    gFakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {&OnGlobal, &OnGlobalRemove};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: poromeki-kwin-key CODE\n", stderr);
    return 2;
  }
  const auto code = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fputs("poromeki-kwin-key: no Wayland display\n", stderr);
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (gFakeInput == nullptr) {
    std::fputs("poromeki-kwin-key: the compositor offers no org_kde_kwin_fake_input 4\n", stderr);
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(gFakeInput, "poromeki tests", "a key for the saver");
  org_kde_kwin_fake_input_keyboard_key(gFakeInput, code, 1);
  org_kde_kwin_fake_input_keyboard_key(gFakeInput, code, 0);
  const int status = wl_display_roundtrip(display) < 0 ? 1 : 0;
  org_kde_kwin_fake_input_destroy(gFakeInput);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return status;
}
