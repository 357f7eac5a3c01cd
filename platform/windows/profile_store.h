// The settings store on Windows: the platform's own profile functions on an INI file.
#pragma once

#include <string>

#include "settings/settings_store.h"

namespace poromeki {

class WinProfileStore : public ProfileStore {
 public:
  // A bare file name (the saver's own, by default) is looked for in the Windows directory.
  explicit WinProfileStore(std::string fileName = kSettingsFileName);

  int32_t GetInt(const char* section, const char* key, int32_t defaultValue) override;
  void GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                 size_t size) override;
  void WriteString(const char* section, const char* key, const char* value) override;

 private:
  std::string fileName_;
};

}  // namespace poromeki
