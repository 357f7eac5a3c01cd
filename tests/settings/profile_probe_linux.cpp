// profile-probe: runs the settings-file scenario table through our Linux store, with one file
// per scenario in the directory given on the command line, and prints the report.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "profile_scenarios.h"
#include "settings_store.h"

namespace poromeki {
namespace {

class LinuxHost : public ScenarioHost {
 public:
  explicit LinuxHost(std::string directory) : directory_(std::move(directory)) {}

  void PutFile(int index, const std::optional<std::string>& bytes) override {
    std::remove(Path(index).c_str());
    if (bytes) {
      std::ofstream(Path(index), std::ios::binary) << *bytes;
    }
  }

  std::optional<std::string> GetFile(int index) override {
    std::ifstream in(Path(index), std::ios::binary);
    if (!in) {
      return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::unique_ptr<ProfileStore> OpenStore(int index) override {
    return std::make_unique<FileProfileStore>(Path(index));
  }

 private:
  std::string Path(int index) const {
    return directory_ + "/probe-" + std::to_string(index) + ".ini";
  }

  std::string directory_;
};

}  // namespace
}  // namespace poromeki

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: profile-probe DIRECTORY\n");
    return 2;
  }
  poromeki::LinuxHost host(argv[1]);
  const std::string report = poromeki::RunProfileScenarios(host);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return 0;
}
