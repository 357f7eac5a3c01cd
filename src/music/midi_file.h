// Checks that a byte string is a standard MIDI file a sequencer can play: the header chunk, then
// every track read event by event to its exact end. Truncated, empty or foreign files fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace poromeki {

struct MidiFileSummary {
  uint16_t format = 0;       // 0, 1 or 2
  uint16_t tracks = 0;       // track chunks read
  uint16_t division = 0;     // ticks per quarter note
  uint32_t noteOns = 0;      // note-on events with a nonzero velocity
  uint32_t lengthTicks = 0;  // ticks of the longest track
};

// True when `data` holds a whole, well-formed standard MIDI file with ticks-per-quarter timing
// and at least one track; `summary`, when given, receives what was read.
bool CheckMidiFile(const uint8_t* data, size_t size, MidiFileSummary* summary = nullptr);

}  // namespace poromeki
