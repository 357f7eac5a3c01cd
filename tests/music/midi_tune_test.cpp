// The MIDI file check on well-formed and broken files, and the tune compiler, including the
// default tune the product ships.
#include "music/midi_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tune_text.h"

namespace poromeki {
namespace {

using Bytes = std::vector<uint8_t>;

// Multi-byte fields go out high byte first, as MIDI files need: a division of 480 becomes 0x01,
// 0xE0. The format's high byte is fixed at 0, so only formats below 256 can be made here.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
  return {'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          0,
          static_cast<uint8_t>(format),
          static_cast<uint8_t>(tracks >> 8),
          static_cast<uint8_t>(tracks),
          static_cast<uint8_t>(division >> 8),
          static_cast<uint8_t>(division)};
}

// The tag must have at least four characters, since exactly four are copied. The length comes from
// the body and so always matches it; a case that needs a false length has to write its bytes by
// hand or cut a finished file.
Bytes Chunk(const char* tag, const Bytes& body) {
  Bytes out(tag, tag + 4);
  out.reserve(8 + body.size());
  const uint32_t n = static_cast<uint32_t>(body.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Note on, a quarter later (running status) note off, end of track.
const Bytes kTrack = {0x00, 0x90, 60, 100, 0x83, 0x60, 60, 0, 0x00, 0xFF, 0x2F, 0x00};

// In kTrack the delta 0x83 0x60 is 3 * 128 + 96 = 480 ticks, and the second note has velocity 0,
// so it counts as a note off. Two such tracks give 2 note ons but still 480 ticks, because tracks
// run side by side. The division does not scale the tick count.
TEST(MidiFileTest, WellFormedFilesPass) {
  struct Case {
    const char* what;
    Bytes file;
    uint32_t noteOns;
    uint32_t ticks;
  } cases[] = {
      {"format 0", Cat({Header(0, 1, 480), Chunk("MTrk", kTrack)}), 1, 480},
      {"format 1, two tracks",
       Cat({Header(1, 2, 96), Chunk("MTrk", kTrack), Chunk("MTrk", kTrack)}), 2, 480},
      {"unknown chunk passed over",
       Cat({Header(1, 1, 96), Chunk("XFIH", {1, 2, 3}), Chunk("MTrk", kTrack)}), 1, 480},
      {"sysex, meta text, program change",
       Cat({Header(0, 1, 96), Chunk("MTrk", {0, 0xF0, 2, 0x7E, 0xF7, 0, 0xFF, 0x03, 2, 'h', 'i', 0,
                                             0xC0, 5, 0, 0xFF, 0x2F, 0})}),
       0, 0},
  };
  for (const Case& c : cases) {
    MidiFileSummary summary;
    EXPECT_TRUE(CheckMidiFile(c.file.data(), c.file.size(), &summary)) << c.what;
    EXPECT_EQ(summary.noteOns, c.noteOns) << c.what;
    EXPECT_EQ(summary.lengthTicks, c.ticks) << c.what;
  }
}

TEST(MidiFileTest, BrokenFilesFail) {
  Bytes good = Cat({Header(0, 1, 480), Chunk("MTrk", kTrack)});
  // Drops the end-of-track event FF 2F 00, while the chunk still declares 12 bytes and only 9
  // remain.
  Bytes truncated(good.begin(), good.end() - 3);
  // The declared length 4 agrees with the four bytes that follow, so the fault lies in the header
  // being shorter than the required 6.
  Bytes shortHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1};
  // Each file breaks one rule. For example, division 0xE728 has its top bit set, which marks SMPTE
  // time instead of ticks per quarter, and a delta may take at most four bytes.
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}},
      {"header alone", Header(0, 1, 480)},
      {"header length 4", shortHeader},
      {"truncated track", truncated},
      {"no tracks", Cat({Header(1, 0, 480)})},
      {"format 3", Cat({Header(3, 1, 480), Chunk("MTrk", kTrack)})},
      {"format 0 with two tracks",
       Cat({Header(0, 2, 480), Chunk("MTrk", kTrack), Chunk("MTrk", kTrack)})},
      {"fewer tracks than declared", Cat({Header(1, 2, 480), Chunk("MTrk", kTrack)})},
      {"SMPTE timing", Cat({Header(0, 1, 0xE728), Chunk("MTrk", kTrack)})},
      {"division 0", Cat({Header(0, 1, 0), Chunk("MTrk", kTrack)})},
      {"data before any status", Cat({Header(0, 1, 96), Chunk("MTrk", {0, 60, 100})})},
      {"data byte with the top bit", Cat({Header(0, 1, 96), Chunk("MTrk", {0, 0x90, 60, 0x80})})},
      {"five-byte delta",
       Cat({Header(0, 1, 96), Chunk("MTrk", {0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0})})},
      {"meta longer than the track", Cat({Header(0, 1, 96), Chunk("MTrk", {0, 0xFF, 1, 9, 'a'})})},
      {"events after the end",
       Cat({Header(0, 1, 96), Chunk("MTrk", {0, 0xFF, 0x2F, 0, 0, 0x90, 60, 100})})},
      {"system common message", Cat({Header(0, 1, 96), Chunk("MTrk", {0, 0xF2, 0, 0})})},
      {"chunk length beyond the file",
       Cat({Header(0, 1, 96), Bytes{'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0}})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CheckMidiFile(c.file.data(), c.file.size())) << c.what;
  }
  // A null pointer must be refused even when the size claims there are bytes to read.
  EXPECT_FALSE(CheckMidiFile(nullptr, 10));
}

// A note without a length takes the one before it, so the lead's first bar is 3 * 480 = 1440 ticks
// and c5/2. is 960 + 480 = 1440. The lead thus sets the 2880 total; the drums' notes come to 240 +
// 240 + 720 = 1200.
TEST(TuneTextTest, CompilesNotesChordsRestsAndEndsOnABarLine) {
  const char* text =
      "tempo 120\n"
      "meter 3/4\n"
      "track lead channel 2 program 5 volume 90 pan 10  # a comment\n"
      "v80 c4/4 e4+g4 r | c5/2. |\n"
      "track drums channel 10\n"
      "n36/8 n42 n38/4.\n";
  std::vector<uint8_t> midi;
  std::string error;
  ASSERT_TRUE(tune::CompileTune(text, midi, error)) << error;
  MidiFileSummary summary;
  ASSERT_TRUE(CheckMidiFile(midi.data(), midi.size(), &summary));
  EXPECT_EQ(summary.format, 1);
  EXPECT_EQ(summary.tracks, 3);  // tempo track + 2
  EXPECT_EQ(summary.division, 480);
  EXPECT_EQ(summary.noteOns, 4u + 3u);
  EXPECT_EQ(summary.lengthTicks, 2u * 3 * 480);  // the drums' bar is filled up to its end
}

// Blank lines count towards the line number, as the h4 case shows. In the second case the bar line
// comes after 480 + 240 = 720 ticks, too few for a bar. Volume 0 is refused; in MIDI a note on
// with velocity 0 would mean note off.
TEST(TuneTextTest, MistakesAreNamedWithTheirLine) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"c4/4\n", "line 1"},
      {"track a\nc4/4 d4/8 |\n", "line 2"},
      {"track a\n\nh4/4\n", "line 3"},
      {"track a\nc4/3\n", "line 2"},
      {"track a\nc99/4\n", "line 2"},
      {"track a channel 17\n", "line 1"},
      {"tempo 0\n", "line 1"},
      {"meter 5/3\n", "line 1"},
      {"track a\nv0 c4/4\n", "line 2"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> midi;
    std::string error;
    EXPECT_FALSE(tune::CompileTune(c.text, midi, error)) << c.text;
    EXPECT_NE(error.find(c.line), std::string::npos) << c.text << " -> " << error;
  }
  std::vector<uint8_t> midi;
  std::string error;
  EXPECT_FALSE(tune::CompileTune("tempo 100\n", midi, error));  // no track at all
}

TEST(TuneTextTest, TheDefaultTuneIsSixteenWholeBarsOfMusic) {
  // The build must define this macro as the path of the tune's source text.
  std::ifstream in(POROMEKI_TUNE_SOURCE);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> midi;
  std::string error;
  ASSERT_TRUE(tune::CompileTune(text.str(), midi, error)) << error;
  MidiFileSummary summary;
  ASSERT_TRUE(CheckMidiFile(midi.data(), midi.size(), &summary));
  // The tempo track and four of music. Changing the tune's track or bar count means changing these
  // numbers, while the note count is only a lower bound.
  EXPECT_EQ(summary.tracks, 5);
  EXPECT_EQ(summary.lengthTicks, 16u * 4 * 480);
  EXPECT_GT(summary.noteOns, 200u);
}

}  // namespace
}  // namespace poromeki
