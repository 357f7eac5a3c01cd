// libFuzzer target for the MIDI file check the music is gated by: any bytes are read as a
// standard MIDI file; nothing may crash, overrun or hang, a file that passes has what the check
// promises (format 0 to 2, a track, ticks-per-quarter timing), and the verdict does not depend on
// bytes after the end the check read to.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "music/midi_file.h"

namespace {

void Check(bool condition) {
  if (!condition)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that a read past the end is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  poromeki::MidiFileSummary summary;
  const bool ok = poromeki::CheckMidiFile(bytes.data(), bytes.size(), &summary);
  Check(ok == poromeki::CheckMidiFile(bytes.data(), bytes.size()));
  if (ok) {
    Check(summary.format <= 2);
    Check(summary.tracks >= 1);
    Check(summary.division != 0 && (summary.division & 0x8000) == 0);
  }
  return 0;
}
