// WinProfileStore: hands each call to GetPrivateProfileIntA, GetPrivateProfileStringA and
// WritePrivateProfileStringA.
#include "profile_store.h"

#include <windows.h>

#include <climits>
#include <utility>

namespace poromeki {

WinProfileStore::WinProfileStore(std::string fileName) : fileName_(std::move(fileName)) {}

int32_t WinProfileStore::GetInt(const char* section, const char* key, int32_t defaultValue) {
  return static_cast<int32_t>(GetPrivateProfileIntA(section, key, defaultValue, fileName_.c_str()));
}

void WinProfileStore::GetString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, size_t size) {
  if (size == 0) {
    return;
  }
  const DWORD capacity = size > UINT_MAX ? UINT_MAX : static_cast<DWORD>(size);
  GetPrivateProfileStringA(section, key, defaultValue, buffer, capacity, fileName_.c_str());
}

void WinProfileStore::WriteString(const char* section, const char* key, const char* value) {
  WritePrivateProfileStringA(section, key, value, fileName_.c_str());
}

}  // namespace poromeki
