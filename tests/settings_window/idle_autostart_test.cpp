// The idle watcher's autostart entry: what the settings window writes runs the saver's path with
// --idle SECONDS however the path is spelt (as GLib, which starts autostart entries, reads the
// Exec key), and what it reads back from an entry, including entries edited by hand.
#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "idle_autostart.h"

namespace poromeki {
namespace {

// An entry's key as an autostart implementation reads it (GLib's key file), or nothing.
std::optional<std::string> KeyOf(const std::string& entry, const char* key) {
  GKeyFile* file = g_key_file_new();
  std::optional<std::string> value;
  if (g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
    if (char* text = g_key_file_get_string(file, "Desktop Entry", key, nullptr)) {
      value = text;
      g_free(text);
    }
  }
  g_key_file_free(file);
  return value;
}

// The keys of an entry's [Desktop Entry] group, in order.
std::vector<std::string> KeysOf(const std::string& entry) {
  GKeyFile* file = g_key_file_new();
  std::vector<std::string> keys;
  if (g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
    if (char** names = g_key_file_get_keys(file, "Desktop Entry", nullptr, nullptr)) {
      for (char** name = names; *name != nullptr; ++name) keys.emplace_back(*name);
      g_strfreev(names);
    }
  }
  g_key_file_free(file);
  return keys;
}

// The program and arguments an autostart implementation runs for the entry.
std::vector<std::string> ArgvOf(const std::optional<std::string>& entry) {
  GKeyFile* file = g_key_file_new();
  std::vector<std::string> args;
  if (entry &&
      g_key_file_load_from_data(file, entry->data(), entry->size(), G_KEY_FILE_NONE, nullptr)) {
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
    // env(1) runs the rest.
    if (!args.empty() && args.front() == "env") {
      args.erase(args.begin());
    }
    g_free(exec);
  }
  g_key_file_free(file);
  return args;
}

TEST(IdleAutostart, EntryRunsTheSaverWithItsSeconds) {
  for (const std::string saver :
       {"/usr/libexec/xscreensaver/poromeki", "/home/a b/bin/poromeki",
        "/tmp/odd \"$HOME\" `x` 100%/po\\romeki", "/tmp/ends in a space /poromeki ",
        "/tmp/ a=b;c#d [Desktop Entry]/poromeki",
        reinterpret_cast<const char*>(u8"/opt/ポロメキ/poromeki")}) {
    for (const int seconds : {60, 600, 86400}) {
      const std::optional<std::string> entry = IdleAutostartEntry(saver, seconds);
      ASSERT_TRUE(entry.has_value()) << saver;
      EXPECT_EQ(ArgvOf(entry), (std::vector<std::string>{saver, "--idle", std::to_string(seconds)}))
          << *entry;
      // Where the saver is gone, the entry is not run.
      EXPECT_EQ(KeyOf(*entry, "TryExec"), saver) << *entry;
      EXPECT_EQ(IdleSecondsOfEntry(*entry), seconds) << *entry;
    }
  }
}

std::string ShellQuoted(const std::string& text) {
  char* quoted = g_shell_quote(text.c_str());
  std::string result = quoted;
  g_free(quoted);
  return result;
}

// GLib's own loader (which GNOME's and others' autostart use) takes the entry, and launching it
// runs the saver at its path, however odd, with --idle SECONDS: a stand-in saver records what it
// was run as. A % in the path used to be written %%, under which GLib's loader found no program
// and dropped the entry.
TEST(IdleAutostart, GLibLoadsTheEntryAndRunsTheSaver) {
  char pattern[] = "/tmp/poromeki-autostart-test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", TRUE);  // no bus to tell
  const std::string record = root + "/ran";
  int n = 0;
  for (const std::string directory :
       {"plain", "100%", "%d %f %u %%", "a b", "odd \"$HOME\" `x` 50%\\y", "ends in a space "}) {
    SCOPED_TRACE(directory);
    const std::string dir = root + "/" + std::to_string(++n) + directory;
    ASSERT_EQ(g_mkdir(dir.c_str(), 0700), 0);
    const std::string saver = dir + "/poromeki";
    std::ofstream(saver) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done >" +
                                ShellQuoted(record + ".tmp") + " && mv " +
                                ShellQuoted(record + ".tmp") + " " + ShellQuoted(record) + "\n";
    ASSERT_EQ(g_chmod(saver.c_str(), 0755), 0);
    const std::optional<std::string> entry = IdleAutostartEntry(saver, 600);
    ASSERT_TRUE(entry.has_value());
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(
        g_key_file_load_from_data(file, entry->data(), entry->size(), G_KEY_FILE_NONE, nullptr));
    GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(file);
    g_key_file_free(file);
    ASSERT_NE(info, nullptr) << "GLib's loader dropped the entry:\n" << *entry;
    g_unlink(record.c_str());
    GError* error = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
        << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    g_object_unref(info);
    for (int i = 0; i < 300 && !g_file_test(record.c_str(), G_FILE_TEST_EXISTS); ++i) {
      g_usleep(20000);
    }
    std::ifstream in(record);
    const std::string ran((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(ran, saver + "\n--idle\n600\n") << *entry;
  }
  const std::string command = "rm -rf " + ShellQuoted(root);
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// A path the entry cannot carry is refused, never written as an entry with other keys or another
// command in it.
TEST(IdleAutostart, RefusesAPathAnEntryCannotCarry) {
  struct Case {
    std::string saver;
    AutostartPathFault fault;
  } const cases[] = {
      {"/tmp/x\nHidden=true\nExec=/bin/evil/poromeki", AutostartPathFault::kControlCharacter},
      {"/tmp/x\n", AutostartPathFault::kControlCharacter},
      {"/tmp/x\r/poromeki", AutostartPathFault::kControlCharacter},
      {"/tmp/a\tb/poromeki", AutostartPathFault::kControlCharacter},
      {std::string("/tmp/a") + '\0' + "b/poromeki", AutostartPathFault::kControlCharacter},
      {"/tmp/\x1b[31m/poromeki", AutostartPathFault::kControlCharacter},
      {"/tmp/\x7f/poromeki", AutostartPathFault::kControlCharacter},
      {"/tmp/\xff\xfe/poromeki", AutostartPathFault::kNotUtf8},
      {"/tmp/\xe3\x83/poromeki", AutostartPathFault::kNotUtf8},
      {"bin/poromeki", AutostartPathFault::kNotAbsolute},
      {"", AutostartPathFault::kNotAbsolute},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutostartPathFaultOf(c.saver), c.fault) << c.saver;
    EXPECT_EQ(IdleAutostartEntry(c.saver, 300), std::nullopt) << c.saver;
  }
  EXPECT_EQ(AutostartPathFaultOf(reinterpret_cast<const char*>(u8"/opt/ポロメキ/poromeki")),
            AutostartPathFault::kNone);
}

// Whatever the (accepted) path holds, the entry has exactly its own keys (GLib lists Name[ja]
// under Name).
TEST(IdleAutostart, ThePathAddsNoKeys) {
  const std::vector<std::string> keys = {"Type", "Name", "Comment",  "TryExec",
                                         "Exec", "Icon", "Terminal", "NoDisplay"};
  for (const std::string saver :
       {"/usr/bin/poromeki", "/tmp/ a=b;c#d [Desktop Entry]/poromeki", "/tmp/\\n\\s/poromeki"}) {
    const std::optional<std::string> entry = IdleAutostartEntry(saver, 60);
    ASSERT_TRUE(entry.has_value()) << saver;
    EXPECT_EQ(KeysOf(*entry), keys) << *entry;
    EXPECT_EQ(KeyOf(*entry, "TryExec"), saver) << *entry;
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
            "TryExec=/usr/libexec/xscreensaver/poromeki\n"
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
