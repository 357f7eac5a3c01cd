// A table of settings-file scenarios run through a profile store: a file's starting bytes, a list
// of reads and writes, and a report of the values read and the bytes left behind.
//
// The same table runs under Wine through the real profile functions (profile-probe.exe) and
// natively through our own store (profile-probe), so the two reports can be compared byte for
// byte.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_store.h"

namespace poromeki {

struct ProfileOp {
  enum class Kind { Int, String, Write, Load, Save };
  Kind kind;
  std::string section;
  std::string key;
  std::string text;    // the default text (String) or the value (Write)
  int32_t number = 0;  // the default (Int) or the buffer size (String)
};

struct ProfileScenario {
  std::string name;
  std::optional<std::string> initial;  // the file's bytes before the first step; none: no file
  std::vector<ProfileOp> ops;
  // For a file that is not in the tidy form the platform's functions write ("[name]" and
  // "key=value" lines with CRLF, nothing else): the file as it must be left, the starting bytes
  // with only the written keys' lines changed and the missing ones added. The functions under
  // Wine rewrite such a file as a whole instead, so there the two stores differ by design.
  std::optional<std::string> kept = std::nullopt;
};

// Where a scenario's file lives and how the store over it is made.
class ScenarioHost {
 public:
  virtual ~ScenarioHost() = default;
  // Writes the file of scenario `index` (or removes it when `bytes` is empty).
  virtual void PutFile(int index, const std::optional<std::string>& bytes) = 0;
  virtual std::optional<std::string> GetFile(int index) = 0;
  virtual std::unique_ptr<ProfileStore> OpenStore(int index) = 0;
};

std::vector<ProfileScenario> ProfileScenarios();

// Runs one scenario and returns its report (text lines, bytes outside printable ASCII escaped).
// A scenario with `kept` reports "kept: yes" or "kept: no" and the bytes left as "file left";
// others report them as "file".
std::string RunProfileScenario(const ProfileScenario& scenario, int index, ScenarioHost& host);

// The report of every scenario, one after the other.
std::string RunProfileScenarios(ScenarioHost& host);

}  // namespace poromeki
