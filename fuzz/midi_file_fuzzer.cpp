// libFuzzer target for the MIDI file check the music is gated by: any bytes are read as a
// standard MIDI file; nothing may crash, overrun or hang, a file that passes has what the check
// promises (format 0 to 2, a track, ticks-per-quarter timing), and the verdict is the same
// whether or not a summary is asked for.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_check.h"
#include "music/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that a read past the end is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  poromeki::MidiFileSummary summary;
  const bool ok = poromeki::CheckMidiFile(bytes.data(), bytes.size(), &summary);
  poromeki::FuzzCheck(ok == poromeki::CheckMidiFile(bytes.data(), bytes.size()));
  if (ok) {
    poromeki::FuzzCheck(summary.format <= 2);
    poromeki::FuzzCheck(summary.tracks >= 1);
    poromeki::FuzzCheck(summary.division != 0 && (summary.division & 0x8000) == 0);
  }
  return 0;
}
