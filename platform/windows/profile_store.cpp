// WinProfileStore hands each call to GetPrivateProfileIntA, GetPrivateProfileStringA and
// WritePrivateProfileStringA; WinSettingsFile reads and replaces the file with the wide file
// functions; WinSettingsStore chooses between the two stores by the ANSI code page.
#include "profile_store.h"

#include <windows.h>

#include <climits>

#include "cp932_text.h"

namespace poromeki {

namespace {
constexpr DWORD kLargestFile = 16u << 20;
}  // namespace

WinProfileStore::WinProfileStore(const char* fileName) : fileName_(fileName) {}

int32_t WinProfileStore::GetInt(const char* section, const char* key, int32_t defaultValue) {
  return static_cast<int32_t>(GetPrivateProfileIntA(section, key, defaultValue, fileName_));
}

void WinProfileStore::GetString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, size_t size) {
  if (size == 0) {
    return;
  }
  const DWORD capacity = size > UINT_MAX ? UINT_MAX : static_cast<DWORD>(size);
  GetPrivateProfileStringA(section, key, defaultValue, buffer, capacity, fileName_);
}

void WinProfileStore::WriteString(const char* section, const char* key, const char* value) {
  if (!WritePrivateProfileStringA(section, key, value, fileName_))
    failed_ = true;
}

WinSettingsFile::WinSettingsFile(const char* fileName) {
  const UINT length = GetWindowsDirectoryW(path_, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    path_[0] = L'\0';
    return;  // no directory: every read finds no file and every write fails
  }
  path_[length] = L'\\';
  WideFromCp932(fileName, path_ + length + 1, kPathSize - length - 1 - 16);
}

std::optional<std::string> WinSettingsFile::Read() {
  // A file that exists but is not read (it cannot be opened or read whole, is beyond 16 MB, which
  // no settings file is, or starts with a byte-order mark) is never replaced either.
  leftAlone_ = GetFileAttributesW(path_) != INVALID_FILE_ATTRIBUTES;
  HANDLE file = CreateFileW(path_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  const DWORD size = GetFileSize(file, nullptr);
  std::optional<std::string> bytes;
  DWORD got = 0;
  if (size <= kLargestFile) {
    bytes.emplace(size, '\0');
    if (!ReadFile(file, bytes->data(), size, &got, nullptr) || got != size) {
      bytes.reset();
    }
  }
  CloseHandle(file);
  leftAlone_ = !bytes || bytes->rfind("\xEF\xBB\xBF", 0) == 0 || bytes->rfind("\xFF\xFE", 0) == 0 ||
               bytes->rfind("\xFE\xFF", 0) == 0;
  return leftAlone_ ? std::nullopt : bytes;
}

void WinSettingsFile::Replace(const IniDocument& document) {
  const DWORD attributes = GetFileAttributesW(path_);
  if (leftAlone_ || (attributes != INVALID_FILE_ATTRIBUTES &&
                     (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)) {
    failed_ = true;
    return;
  }
  const std::string bytes = document.Serialize();
  // The new file beside the old one (a save cut short left one there at most: it is overwritten).
  wchar_t temporary[kPathSize];
  lstrcatW(lstrcpyW(temporary, path_), L".new");
  HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failed_ = true;
    return;
  }
  DWORD written = 0;
  const DWORD size = static_cast<DWORD>(bytes.size());
  const bool complete = WriteFile(file, bytes.data(), size, &written, nullptr) && written == size &&
                        FlushFileBuffers(file);
  CloseHandle(file);
  if (!complete ||
      !MoveFileExW(temporary, path_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary);
    failed_ = true;
  }
}

WinSettingsStore::WinSettingsStore(const char* fileName)
    : profile_(fileName),
      file_(fileName),
      document_(file_),
      store_(GetACP() == kTextCodePage ? static_cast<ProfileStore&>(profile_) : document_) {}

}  // namespace poromeki
