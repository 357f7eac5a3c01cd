// cp932-table: the code page 932 table of the project's own (the lead and trail bytes every
// front-end splits text by, and the Linux decoder, iconv's CP932), printed as cp932_table.h says.
#include <cstdio>
#include <string>

#include "cp932_table.h"
#include "settings/ini_document.h"
#include "text_encoding.h"

namespace poromeki {
namespace {

std::optional<uint16_t> Decode(unsigned char lead, unsigned char trail) {
  const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  const std::optional<std::string> wide = ConvertText({pair, 2}, "UTF-16LE", "CP932");
  if (!wide || wide->size() != 2)
    return std::nullopt;
  return static_cast<uint16_t>(static_cast<unsigned char>((*wide)[0]) |
                               static_cast<unsigned char>((*wide)[1]) << 8);
}

}  // namespace
}  // namespace poromeki

int main() {
  using namespace poromeki;
  PrintCp932Table(stdout, {[](unsigned char b) { return IsCp932LeadByte(b); },
                           [](unsigned char b) { return IsCp932TrailByte(b); }, &Decode});
  return 0;
}
