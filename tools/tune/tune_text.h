// The tune text format and its conversion to a standard MIDI file.
//
// A tune is a few header lines and tracks of notes:
//   tempo 150                 quarter notes per minute
//   meter 4/4                 beats per bar / beat value (bar lines are checked against it)
//   track lead channel 1 program 80 volume 100 pan 64
//   v96 c5/8 e5 g5/4. | ...   notes of the current track
// A note is a letter a-g, an optional # or b, an octave (c4 is MIDI 60) or `nNN` for a note
// number; `+` joins notes into a chord; `/D` gives the duration as a fraction of a whole note
// (1, 2, 4, 8, 16, 32; a trailing `.` adds half), kept until the next `/D`. `r` is a rest, `vNN`
// the velocity for the notes after it, `|` a bar line, `#` at the start of a word a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace poromeki::tune {

// Converts tune text to standard MIDI file bytes (format 1: a tempo track, then one track per
// `track`; every track ends at the end of the last bar, so the file loops without a seam).
// On a mistake returns false and names it, with its line, in `error`.
bool CompileTune(std::string_view text, std::vector<uint8_t>& midi, std::string& error);

}  // namespace poromeki::tune
