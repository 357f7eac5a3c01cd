// The settings window's "start when idle" row on disk: the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/poromeki-idle.desktop, which starts the saver's idle watcher
// (`poromeki --idle SECONDS`) when the user's session starts. The minutes the row shows are kept
// in that entry only, so the settings file the Windows program shares stays as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace poromeki {

inline constexpr int kIdleMinutesMin = 1;
inline constexpr int kIdleMinutesMax = 1440;
inline constexpr int kIdleMinutesDefault = 10;

// The entry's path under the user's configuration directory (XDG_CONFIG_HOME, ~/.config).
std::string IdleAutostartPath(const std::string& configDir);

// Why a saver's path cannot go into the entry: a desktop entry's line holds no control
// character (a line break would end the Exec key and start keys of the path's choosing), its
// values are UTF-8, and TryExec and Exec name the program by its absolute path.
enum class AutostartPathFault { kNone, kNotAbsolute, kControlCharacter, kNotUtf8 };
AutostartPathFault AutostartPathFaultOf(std::string_view saver);

// The entry that runs `saver --idle seconds` (the saver's path quoted as the Exec key wants, and
// through env(1) when it holds a %, which GLib's loader would not find) where the saver is there
// (TryExec: once the program is gone, the entry runs nothing), or nothing when the path is one an
// entry cannot carry (AutostartPathFaultOf).
std::optional<std::string> IdleAutostartEntry(const std::string& saver, int seconds);

// The seconds of the `--idle SECONDS` in an entry's Exec key, or nothing when the entry runs no
// idle watcher (no Exec key, no --idle, no whole number after it, or the entry is hidden).
std::optional<int> IdleSecondsOfEntry(std::string_view entry);

// The minutes a number of seconds shows as: rounded up, within the row's range.
int IdleMinutesOfSeconds(int seconds);

// The Exec key's words, quoting and escapes undone (the desktop entry's rules for Exec).
std::optional<std::vector<std::string>> SplitExec(std::string_view value);

}  // namespace poromeki
