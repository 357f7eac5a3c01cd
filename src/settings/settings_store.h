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
};

// The settings file's name, with no directory (code page 932).
inline constexpr const char* kSettingsFileName = "ポロメキ.ini";

// Fills the record from the store, key by key, with the defaults for what is missing.
void LoadSettings(ClockSettings& settings, ProfileStore& store);
// Writes all six keys of the record to the store.
void SaveSettings(const ClockSettings& settings, ProfileStore& store);

}  // namespace poromeki
