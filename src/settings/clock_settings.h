// The six user settings of the clock: one record per process, owned by the front-end.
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

constexpr size_t kBgmFileSize = 260;  // bytes, code page 932, NUL-terminated

struct ClockSettings {
  int32_t interval = 0;                      // timer period, in units of 100 ms
  int32_t horizontalStep = 0;                // cells moved sideways per tick
  int32_t displayMode = 0;                   // a DisplayMode, or whatever the file held
  uint8_t bgmEnabled = 0;                    // 0 or 1
  std::array<char, kBgmFileSize> bgmFile{};  // the MIDI file name
  uint8_t fireOnTheHour = 0;                 // 0 or 1
};

}  // namespace poromeki
