// The code page 932 table as a program sees it, printed in one form wherever it comes from (our
// lead and trail bytes with the Linux decoder, Windows' own functions under Wine, Python's cp932
// codec), so that the tables can be compared line by line:
//   lead XX            a byte that starts a double-byte character
//   trail XX           a byte that can end one
//   pair XXYY UUUU     a double-byte character and the UTF-16 unit it decodes to
// Pairs are listed for every lead byte and every second byte; a pair that does not decode is
// left out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

namespace poromeki {

struct Cp932Source {
  bool (*isLead)(unsigned char byte);
  // Null: the trail bytes are the second bytes of the pairs that decode.
  bool (*isTrail)(unsigned char byte);
  std::optional<uint16_t> (*decode)(unsigned char lead, unsigned char trail);
};

void PrintCp932Table(FILE* out, const Cp932Source& source);

}  // namespace poromeki
