// libFuzzer target for the XScreenSaver list editor: the input is split at its first two NUL
// bytes into the user's ~/.xscreensaver, the app-defaults file and the directory the program is
// installed in (each missing when the input has no part for it). Adding must not crash or
// overrun, and what it adds is an entry of its own: adding a second time finds it listed.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "xscreensaver_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace poromeki;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::optional<std::string_view> parts[3];
  size_t at = 0;
  for (int i = 0; i < 3 && at <= input.size(); ++i) {
    const size_t end = i < 2 ? input.find('\0', at) : std::string_view::npos;
    parts[i] = input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (end == std::string_view::npos) {
      at = input.size() + 1;
      break;
    }
    at = end + 1;
  }
  // The command as the program makes it for itself installed in that directory (none where the
  // path would need quoting).
  const std::string self = "/" + std::string(parts[2].value_or("usr/games")) + "/poromeki";
  if (self.find('\0') != std::string::npos)
    return 0;  // no file's path
  const std::string command = XScreenSaverCommand(self, "/usr/bin:/usr/games");
  if (command.empty())
    return 0;
  const ProgramsListEdit edit = AddToProgramsList(parts[0], parts[1], command);
  if (edit.result != ProgramsListEdit::Result::kAdded)
    return 0;
  const ProgramsListEdit again = AddToProgramsList(std::string_view(edit.text), parts[1], command);
  FuzzCheck(again.result == ProgramsListEdit::Result::kAlreadyListed);
  return 0;
}
