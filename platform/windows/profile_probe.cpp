// profile-probe.exe: runs the settings-file scenario table through the real profile functions and
// prints the report (the values read and the files left behind) on standard output.
//
// Each scenario has a file of its own in the Windows directory, named by its bare name as the
// saver names its settings file, so no scenario sees another's cached file.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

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
    char directory[MAX_PATH] = {};
    GetWindowsDirectoryA(directory, MAX_PATH);
    directory_ = directory;
  }

  void PutFile(int index, const std::optional<std::string>& bytes) override {
    const std::string path = Path(index);
    DeleteFileA(path.c_str());
    if (!bytes) {
      return;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot create %s\n", path.c_str());
      return;
    }
    DWORD written = 0;
    WriteFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &written, nullptr);
    CloseHandle(file);
  }

  std::optional<std::string> GetFile(int index) override {
    HANDLE file = CreateFileA(Path(index).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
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
    return std::make_unique<WinProfileStore>(FileName(index));
  }

 private:
  std::string Path(int index) const { return directory_ + "\\" + FileName(index); }

  std::string directory_;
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
