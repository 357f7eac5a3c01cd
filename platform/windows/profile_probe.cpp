// profile-probe.exe: runs the settings-file scenario table through the real profile functions
// where the ANSI code page is 932 (the reference our INI document is compared with), elsewhere
// through the saver's settings store (our INI document on the file opened by its wide name), and
// prints the report (the values read and the files left behind) on standard output.
//
// Each scenario has a file of its own in the Windows directory, named by its bare name as the
// saver names its settings file, so no scenario sees another's cached file.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "cp932_text.h"
#include "profile_scenarios.h"
#include "profile_store.h"

namespace poromeki {
namespace {

std::string FileName(int index) {
  return index == 0 ? std::string(kSettingsFileName) : "ポロメキ" + std::to_string(index) + ".ini";
}

class WindowsHost : public ScenarioHost {
 public:
  WindowsHost() {
    wchar_t directory[MAX_PATH] = {};
    GetWindowsDirectoryW(directory, MAX_PATH);
    directory_ = directory;
  }

  void PutFile(int index, const std::optional<std::string>& bytes) override {
    const std::wstring path = Path(index);
    DeleteFileW(path.c_str());
    if (!bytes) {
      return;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot create the file of scenario %d\n", index);
      return;
    }
    DWORD written = 0;
    WriteFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &written, nullptr);
    CloseHandle(file);
  }

  std::optional<std::string> GetFile(int index) override {
    HANDLE file = CreateFileW(Path(index).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return std::nullopt;
    }
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
      bytes.append(chunk, got);
    }
    CloseHandle(file);
    return bytes;
  }

  std::unique_ptr<ProfileStore> OpenStore(int index) override {
    return std::make_unique<SystemStore>(FileName(index));
  }

 private:
  // The saver's store of this system, kept with the name it was made for.
  class SystemStore : public ProfileStore {
   public:
    explicit SystemStore(std::string fileName)
        : fileName_(std::move(fileName)),
          profile_(fileName_.c_str()),
          settings_(fileName_.c_str()),
          store_(GetACP() == kTextCodePage ? static_cast<ProfileStore&>(profile_)
                                           : settings_.Store()) {}
    int32_t GetInt(const char* section, const char* key, int32_t defaultValue) override {
      return store_.GetInt(section, key, defaultValue);
    }
    void GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                   size_t size) override {
      store_.GetString(section, key, defaultValue, buffer, size);
    }
    void WriteString(const char* section, const char* key, const char* value) override {
      store_.WriteString(section, key, value);
    }
    void BeginWrites() override { store_.BeginWrites(); }
    void EndWrites() override { store_.EndWrites(); }

   private:
    std::string fileName_;
    WinProfileStore profile_;
    WinSettingsStore settings_;
    ProfileStore& store_;
  };

  std::wstring Path(int index) const {
    wchar_t name[MAX_PATH] = {};
    WideFromCp932(FileName(index).c_str(), name, MAX_PATH);
    return directory_ + L"\\" + name;
  }

  std::wstring directory_;
};

}  // namespace
}  // namespace poromeki

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  poromeki::WindowsHost host;
  const std::string report = poromeki::RunProfileScenarios(host);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return 0;
}
