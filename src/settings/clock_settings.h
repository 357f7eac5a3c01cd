// The user settings of the clock: one record per process, owned by the front-end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace poromeki {

enum DisplayMode : int32_t {
  Mode12Hour = 1,    // HH:MM:SS, hours 1..12 and an AM/PM mark
  Mode24Hour = 2,    // HH:MM:SS, hours 0..23
  Mode24HourHM = 3,  // HH:MM, hours 0..23; also every value other than 1 and 2
};

// Where the full-screen saver puts its clock when there is more than one monitor.
enum MonitorChoice : int32_t {
  MonitorsUnset = 0,      // the file holds no choice: the platform's default is in force
  MonitorsOneAcross = 1,  // one clock across all monitors
  MonitorsEach = 2,       // a clock on each monitor
  MonitorsMainOnly = 3,   // a clock on the main monitor, the others black
};

constexpr size_t kBgmFileSize = 260;  // bytes, code page 932, NUL-terminated

struct ClockSettings {
  int32_t interval = 0;                      // timer period, in units of 100 ms
  int32_t horizontalStep = 0;                // cells moved sideways per tick
  int32_t displayMode = 0;                   // a DisplayMode, or whatever the file held
  uint8_t bgmEnabled = 0;                    // 0 or 1
  std::array<char, kBgmFileSize> bgmFile{};  // the MIDI file name
  uint8_t fireOnTheHour = 0;                 // 0 or 1
  int32_t monitors = MonitorsUnset;          // a MonitorChoice; unset when the file has none
};

// The choice in force: the record's, or the platform's default when the record holds none (or a
// value that is no choice).
constexpr MonitorChoice EffectiveMonitors(const ClockSettings& settings,
                                          MonitorChoice platformDefault) {
  switch (settings.monitors) {
    case MonitorsOneAcross:
    case MonitorsEach:
    case MonitorsMainOnly:
      return static_cast<MonitorChoice>(settings.monitors);
    default:
      return platformDefault;
  }
}

// A settings form's choice into the record: a record that held no choice stays so when the user
// keeps the platform's default (the file gets no key); otherwise the record holds the choice, so a
// return to the default in a file that has the key is written.
constexpr void ChooseMonitors(ClockSettings& settings, MonitorChoice chosen,
                              MonitorChoice platformDefault) {
  if (EffectiveMonitors(settings, platformDefault) == chosen &&
      settings.monitors == MonitorsUnset) {
    return;
  }
  settings.monitors = chosen;
}

}  // namespace poromeki
