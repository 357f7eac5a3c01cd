// WinProfileStore hands each call to GetPrivateProfileIntA, GetPrivateProfileStringA and
// WritePrivateProfileStringA; WinSettingsFile reads and replaces the file with the wide file
// functions, turning a file with a byte-order mark into code page 932; WinSettingsStore is the
// INI document on that file.
#include "profile_store.h"

#include <windows.h>

#include <climits>
#include <utility>

#include "cp932_text.h"

namespace poromeki {

namespace {
constexpr DWORD kLargestFile = 16u << 20;

// The text of a file that starts with a byte-order mark, in code page 932 (what a Japanese
// system's profile functions read it as), or nothing for a file without one. The UTF-16 units
// are kept in a byte string (the program has no other use for a wide one).
std::optional<std::string> FromByteOrderMark(const std::string& bytes) {
  std::string wide;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    const int count = static_cast<int>(bytes.size() - 3);
    wide.resize(2 * static_cast<size_t>(count));
    wide.resize(2 * static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, count,
                                                            reinterpret_cast<wchar_t*>(wide.data()),
                                                            count)));
  } else if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0) {
    wide.assign(bytes, 2, (bytes.size() - 2) & ~size_t{1});
    for (size_t i = 0; bytes[0] == '\xFE' && i < wide.size(); i += 2)
      std::swap(wide[i], wide[i + 1]);  // big-endian units
  } else {
    return std::nullopt;
  }
  const int units = static_cast<int>(wide.size() / 2);
  std::string text(wide.size(), '\0');
  text.resize(static_cast<size_t>(
      units == 0
          ? 0
          : WideCharToMultiByte(kTextCodePage, 0, reinterpret_cast<wchar_t*>(wide.data()), units,
                                text.data(), static_cast<int>(text.size()), nullptr, nullptr)));
  return text;
}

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
  // A file that exists but is not read (it cannot be opened or read whole, or is beyond 16 MB,
  // which no settings file is) is never replaced either; nor is one with a byte-order mark.
  const bool exists = GetFileAttributesW(path_) != INVALID_FILE_ATTRIBUTES;
  leftAlone_ = exists ? SaveProblem::Unreadable : SaveProblem::None;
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
  if (!bytes)
    return std::nullopt;
  leftAlone_ = SaveProblem::None;
  if (std::optional<std::string> text = FromByteOrderMark(*bytes)) {
    leftAlone_ = SaveProblem::ByteOrderMark;
    return text;
  }
  return bytes;
}

void WinSettingsFile::Replace(const IniDocument& document) {
  const DWORD attributes = GetFileAttributesW(path_);
  if (leftAlone_ != SaveProblem::None) {
    problem_ = leftAlone_;
    return;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    problem_ = SaveProblem::ReadOnly;
    return;
  }
  const std::string bytes = document.Serialize();
  // The new file beside the old one (a save cut short left one there at most: it is overwritten).
  wchar_t temporary[kPathSize];
  lstrcatW(lstrcpyW(temporary, path_), L".new");
  HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    problem_ =
        GetLastError() == ERROR_ACCESS_DENIED ? SaveProblem::ReadOnly : SaveProblem::NotWritten;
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
    problem_ = SaveProblem::NotWritten;
  }
}

WinSettingsStore::WinSettingsStore(const char* fileName) : file_(fileName), document_(file_) {}

}  // namespace poromeki
