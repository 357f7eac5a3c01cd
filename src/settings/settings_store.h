// Loading and saving the settings record through a profile store (an INI file).
//
// ProfileStore mirrors the platform's three profile functions: an integer with a default, a text
// into a fixed buffer with a default, and writing one key. Windows hands them to the real
// functions; Linux has its own implementation on a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/clock_settings.h"

namespace poromeki {

class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  // The key's value as an integer, or the default when the file, section or key is missing.
  virtual int32_t GetInt(const char* section, const char* key, int32_t defaultValue) = 0;
  // Copies the key's text (or the default) into buffer, cut to size - 1 bytes and NUL-terminated.
  virtual void GetString(const char* section, const char* key, const char* defaultValue,
                         char* buffer, size_t size) = 0;
  // Creates the file, section or key as needed and sets the key's text. Failures are not reported.
  virtual void WriteString(const char* section, const char* key, const char* value) = 0;
  // Bracket writes that belong together (a whole save). A store may keep them back and apply them
  // in one step at EndWrites, so that an interruption leaves all of them or none; the file's
  // final contents are the same either way.
  virtual void BeginWrites() {}
  virtual void EndWrites() {}
};

// The settings file's name, with no directory (code page 932).
inline constexpr const char* kSettingsFileName = "ポロメキ.ini";

// The record as a missing file gives it: layout 1, interval 5, step 1, music on with
// "ポロメキ.mid", fire on the hour on.
ClockSettings DefaultClockSettings();

// Fills the record from the store, key by key, with the defaults for what is missing (the monitor
// choice is unset when its key is missing or holds no choice).
void LoadSettings(ClockSettings& settings, ProfileStore& store);
// Writes the six keys of the record to the store, and the monitor choice when the record holds
// one, as one group of writes.
void SaveSettings(const ClockSettings& settings, ProfileStore& store);

}  // namespace poromeki
