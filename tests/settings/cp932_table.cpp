// The table's printing (see cp932_table.h).
#include "cp932_table.h"

#include <array>

namespace poromeki {

// Prints leads, then pairs, then trails, each in ascending byte order, so equal tables give
// identical output; the pair pass must precede the trail pass, which may rely on what it
// collected.
void PrintCp932Table(FILE* out, const Cp932Source& source) {
  std::array<bool, 256> trails{};
  // An int counter, since an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    if (source.isLead(static_cast<unsigned char>(b)))
      std::fprintf(out, "lead %02X\n", b);
  }
  for (int b = 0; b < 256; ++b) {
    if (!source.isLead(static_cast<unsigned char>(b)))
      continue;
    for (int t = 0; t < 256; ++t) {
      const std::optional<uint16_t> unit =
          source.decode(static_cast<unsigned char>(b), static_cast<unsigned char>(t));
      if (!unit)
        continue;
      trails[static_cast<size_t>(t)] = true;
      // Bytes 82 A0, decoding to U+3042, print as "pair 82A0 3042".
      std::fprintf(out, "pair %02X%02X %04X\n", b, t, *unit);
    }
  }
  for (int t = 0; t < 256; ++t) {
    // A given isTrail decides alone, even for a byte that ended no decoded pair.
    const bool trail = source.isTrail != nullptr ? source.isTrail(static_cast<unsigned char>(t))
                                                 : trails[static_cast<size_t>(t)];
    if (trail)
      std::fprintf(out, "trail %02X\n", t);
  }
}

}  // namespace poromeki
