// poromeki: the sprite clock as an X11 screen saver (an XScreenSaver hack), as a Wayland screen
// saver (an overlay on every output), and in a window; `poromeki --configure` runs the settings
// window, a program of its own installed beside it; `poromeki --idle SECONDS` shows it when the
// session has been idle that long.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "idle_watcher.h"
#include "own_program.h"
#include "saver_run.h"
#include "saver_options.h"
#include "translation.h"
#include "wayland_saver.h"
#include "x11_saver.h"
#include "xscreensaver_list.h"

#ifndef POROMEKI_VERSION
#define POROMEKI_VERSION "0.5.1"
#endif

namespace {

// Replaces this process by the settings window: poromeki-settings beside this program (the build
// tree) or in ../poromeki/ (installed: <libexec>/xscreensaver/poromeki and
// <libexec>/poromeki/poromeki-settings). Found from this program's own file, never on PATH, and
// started without a shell. Returns only on failure.
int RunSettingsWindow(const poromeki::SaverOptions& options) {
  const std::string directory = poromeki::OwnProgramDirectory();
  if (directory.empty()) {
    std::perror("poromeki: /proc/self/exe");
    return 1;
  }
  std::vector<std::string> args = {"poromeki-settings"};
  if (options.settingsFile) {
    args.push_back("--settings");
    args.push_back(*options.settingsFile);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int error = ENOENT;
  for (const char* place : {"poromeki-settings", "../poromeki/poromeki-settings"}) {
    const std::string program = directory + place;
    execv(program.c_str(), argv.data());
    if (errno != ENOENT) {
      error = errno;
    }
  }
  errno = error;
  char message[PATH_MAX + 256];
  std::snprintf(message, sizeof message,
                poromeki::Tr("poromeki: cannot run the settings window poromeki-settings from %s"),
                directory.c_str());
  std::perror(message);
  if (error == ENOENT)  // the saver's package without its Recommends
    std::fprintf(stderr, "%s\n",
                 poromeki::Tr("poromeki: the settings window comes in the package "
                              "poromeki-settings: install it (sudo apt install poromeki-settings)"));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  poromeki::InitTranslation();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The idle watcher takes the signals itself (until then their default action ends it).
  if (poromeki::IsIdleCommand(args))
    return poromeki::RunIdleCommand(args);
  // Before anything can wait: SIGTERM and Ctrl-C end every step until a loop takes them over.
  poromeki::InstallEndingSignals();
  const poromeki::ParsedSaverOptions parsed =
      poromeki::ParseSaverOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "poromeki: %s\n%s", parsed.error.c_str(),
                 poromeki::Tr(poromeki::kSaverUsage));
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(poromeki::Tr(poromeki::kSaverUsage), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::puts("poromeki " POROMEKI_VERSION);
    return 0;
  }
  if (parsed.options.addToXScreenSaver) {
    return poromeki::AddToXScreenSaver();
  }
  if (parsed.options.configure) {
    return RunSettingsWindow(parsed.options);
  }
  if (poromeki::ChooseBackend(parsed.options, std::getenv("WAYLAND_DISPLAY")) ==
      poromeki::SaverBackend::kWayland)
    return poromeki::RunWaylandSaver(parsed.options);
  return poromeki::RunX11Saver(parsed.options);
}
