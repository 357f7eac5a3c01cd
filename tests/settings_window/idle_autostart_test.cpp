// The idle watcher's autostart entry: what the settings window writes runs the saver's path with
// --idle SECONDS however the path is spelt (as GLib, which starts autostart entries, reads the
// Exec key), and what it reads back from an entry, including entries edited by hand.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "idle_autostart.h"

namespace poromeki {
namespace {

// The program and arguments an autostart implementation runs for the entry.
std::vector<std::string> ArgvOf(const std::string& entry) {
  GKeyFile* file = g_key_file_new();
  std::vector<std::string> args;
  if (g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
    char* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    char** argv = nullptr;
    // The field code %% is a %, as the launcher expands it.
    std::string command = exec != nullptr ? exec : "";
    for (size_t at = command.find("%%"); at != std::string::npos; at = command.find("%%", at + 1)) {
      command.erase(at, 1);
    }
    if (exec != nullptr && g_shell_parse_argv(command.c_str(), nullptr, &argv, nullptr)) {
      for (char** arg = argv; *arg != nullptr; ++arg) args.emplace_back(*arg);
      g_strfreev(argv);
    }
    g_free(exec);
  }
  g_key_file_free(file);
  return args;
}

TEST(IdleAutostart, EntryRunsTheSaverWithItsSeconds) {
  for (const std::string saver : {"/usr/libexec/xscreensaver/poromeki", "/home/a b/bin/poromeki",
                                  "/tmp/odd \"$HOME\" `x` 100%/po\\romeki",
                                  reinterpret_cast<const char*>(u8"/opt/ポロメキ/poromeki")}) {
    for (const int seconds : {60, 600, 86400}) {
      const std::string entry = IdleAutostartEntry(saver, seconds);
      EXPECT_EQ(ArgvOf(entry), (std::vector<std::string>{saver, "--idle", std::to_string(seconds)}))
          << entry;
      EXPECT_EQ(IdleSecondsOfEntry(entry), seconds) << entry;
    }
  }
}

TEST(IdleAutostart, ThePlainEntry) {
  EXPECT_EQ(IdleAutostartEntry("/usr/libexec/xscreensaver/poromeki", 300),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Poromeki idle watcher\n"
            "Name[ja]=\xE3\x83\x9D\xE3\x83\xAD\xE3\x83\xA1\xE3\x82\xAD "
            "\xE3\x82\xA2\xE3\x82\xA4\xE3\x83\x89\xE3\x83\xAB\xE7\x9B\xA3\xE8\xA6\x96\n"
            "Comment=Shows the Poromeki clock when the session has been idle\n"
            "Exec=/usr/libexec/xscreensaver/poromeki --idle 300\n"
            "Icon=io.github.poromeki.Poromeki\n"
            "Terminal=false\n"
            "NoDisplay=true\n");
  EXPECT_EQ(IdleAutostartPath("/home/u/.config"),
            "/home/u/.config/autostart/poromeki-idle.desktop");
}

TEST(IdleAutostart, SecondsReadBack) {
  struct Case {
    const char* entry;
    std::optional<int> seconds;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nExec=/p --idle 90\n", 90},
      {"[Desktop Entry]\r\nExec = /p --verbose --idle 120 --no-music\r\n", 120},
      {"[Desktop Entry]\nExec=\"/a b/p\" --idle 60\nHidden=false\n", 60},
      {"[Desktop Entry]\nExec=/p --idle 90\nHidden=true\n", std::nullopt},
      {"[Desktop Entry]\nExec=/p -window\n", std::nullopt},
      {"[Desktop Entry]\nExec=/p --idle\n", std::nullopt},
      {"[Desktop Entry]\nExec=/p --idle abc\n", std::nullopt},
      {"[Desktop Entry]\nExec=/p --idle 0\n", std::nullopt},
      {"[Desktop Entry]\nExec=/p --idle 99999999999\n", std::nullopt},
      {"[Desktop Entry]\nExec=\"/p --idle 60\n", std::nullopt},
      {"[Desktop Entry]\nName=x\n[Desktop Action A]\nExec=/p --idle 60\n", std::nullopt},
      {"[Desktop Entry]\nExecX=/p --idle 60\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdleSecondsOfEntry(c.entry), c.seconds) << c.entry;
  }
}

TEST(IdleAutostart, MinutesShown) {
  const std::pair<int, int> cases[] = {{60, 1},   {61, 2},       {1, 1},
                                       {600, 10}, {86400, 1440}, {10000000, 1440}};
  for (const auto& [seconds, minutes] : cases) {
    EXPECT_EQ(IdleMinutesOfSeconds(seconds), minutes) << seconds;
  }
}

}  // namespace
}  // namespace poromeki
