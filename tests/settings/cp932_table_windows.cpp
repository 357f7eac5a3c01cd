// cp932-table.exe: Windows' own code page 932 table (IsDBCSLeadByteEx and MultiByteToWideChar
// with code page 932, whatever the system's code page), printed as cp932_table.h says; run under
// Wine, it is the reference the project's table is compared with.
#include <windows.h>

#include <cstdio>

#include "cp932_table.h"

namespace poromeki {
namespace {

constexpr UINT kCodePage = 932;

std::optional<uint16_t> Decode(unsigned char lead, unsigned char trail) {
  const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  wchar_t wide[4] = {};
  if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, pair, 2, wide, 4) != 1)
    return std::nullopt;
  return static_cast<uint16_t>(wide[0]);
}

}  // namespace
}  // namespace poromeki

int main() {
  using namespace poromeki;
  PrintCp932Table(stdout, {[](unsigned char b) { return IsDBCSLeadByteEx(kCodePage, b) != 0; },
                           nullptr, &Decode});
  return 0;
}
