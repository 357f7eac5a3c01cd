// The tune compiler: reads the note text line by line and writes the MIDI tracks.
#include "tune_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace poromeki::tune {
namespace {

// Compiles the note text in one pass: CompileTune feeds numbered lines to Compiler::Line, which
// sets tempo and meter, opens tracks or passes words to Word, and Finish then writes the file.
// Notes are collected as events at absolute ticks; PutTrack sorts them and turns the ticks into
// the distances that MIDI stores. Words always go to the track opened last, which keeps its own
// position, duration and velocity. The first fault ends the compile with false and a message.
constexpr uint32_t kDivision = 480;  // ticks per quarter note

// One MIDI message with its absolute time; the bytes start with the status byte and hold no time.
struct Event {
  uint32_t tick;
  int order;  // at one tick: notes off before notes on
  std::vector<uint8_t> bytes;
};

// position is the tick at which the next note or rest starts. A new track begins with quarter
// notes, since 480 equals kDivision.
struct Track {
  std::string name;
  int channel = 0;
  std::vector<Event> events;
  uint32_t position = 0;
  uint32_t length = 480;  // the current duration
  int velocity = 96;
};

// The whole text has to be a number: "12x", an empty text and a value too large for int are
// refused. A minus sign is accepted, so callers check the range.
bool ParseInt(std::string_view text, int& out) {
  if (text.empty())
    return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Writes MIDI's variable-length number: 7 bits a byte, highest group first, the top bit set on all
// but the last byte. 480 is 3 * 128 + 96 and becomes 83 60. Four bytes hold 28 bits, so the value
// must not be above 0x0FFFFFFF.
void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[4];
  int count = 0;
  do {
    bytes[count++] = value & 0x7F;
    value >>= 7;
  } while (value != 0 && count < 4);
  while (count > 0) {
    --count;
    out.push_back(static_cast<uint8_t>(bytes[count] | (count > 0 ? 0x80 : 0)));
  }
}

// Highest byte first, as MIDI wants: 480 in two bytes is 01 E0.
void PutBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> MetaText(uint8_t type, const std::string& text) {
  std::vector<uint8_t> bytes = {0xFF, type};
  PutVarLen(bytes, static_cast<uint32_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// Takes the events by value because it sorts them. The sort is stable, so the name, volume, pan
// and program messages at tick 0 keep the order in which they were added. end must not lie before
// the last event, or the final distance would wrap around.
void PutTrack(std::vector<uint8_t>& midi, std::vector<Event> events, uint32_t end) {
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::vector<uint8_t> body;
  uint32_t now = 0;
  for (const Event& e : events) {
    PutVarLen(body, e.tick - now);
    now = e.tick;
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  PutVarLen(body, end - now);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  midi.insert(midi.end(), {'M', 'T', 'r', 'k'});
  // The chunk length stands before the data, so the body is built first and then copied behind it.
  PutBe(midi, static_cast<uint32_t>(body.size()), 4);
  midi.insert(midi.end(), body.begin(), body.end());
}

// One note name (c4, f#5, bb3, n36) to a MIDI note number.
bool ParsePitch(std::string_view word, int& note) {
  if (word.size() >= 2 && word[0] == 'n') {
    return ParseInt(word.substr(1), note) && note >= 0 && note <= 127;
  }
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (word.empty() || word[0] < 'a' || word[0] > 'g')
    return false;
  // The table starts at a, but octaves start at c, which is why a and b have the highest values.
  int semitone = kSemitones[word[0] - 'a'];
  size_t i = 1;
  // Only a second letter b means flat. In "bb3" the note b gives 11, the flat makes it 10, and
  // with octave 3 the number is 12 * 4 + 10 = 58.
  if (i < word.size() && (word[i] == '#' || word[i] == 'b')) {
    semitone += word[i] == '#' ? 1 : -1;
    ++i;
  }
  int octave;
  if (!ParseInt(word.substr(i), octave))
    return false;
  // Octave -1 starts at number 0, so c4 is 12 * 5 + 0 = 60.
  note = 12 * (octave + 1) + semitone;
  return note >= 0 && note <= 127;
}

bool ParseDuration(std::string_view text, uint32_t& ticks) {
  bool dotted = !text.empty() && text.back() == '.';
  if (dotted)
    text.remove_suffix(1);
  int fraction;
  if (!ParseInt(text, fraction))
    return false;
  // These values divide the 1920 ticks of a whole note without a remainder, down to 60 for a
  // thirty-second. Zero is refused here before the division.
  switch (fraction) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
      break;
    default:
      return false;
  }
  ticks = kDivision * 4 / fraction;
  // A dot adds half the length: "4." gives 480 + 240 = 720 ticks.
  if (dotted)
    ticks += ticks / 2;
  return true;
}

// Line must be called for the lines in order, since each depends on the state left by those
// before; Finish comes once at the end.
class Compiler {
 public:
  bool Line(std::string_view line, int number, std::string& error) {
    std::istringstream words{std::string(line)};
    std::string word;
    std::vector<std::string> list;
    while (words >> word) {
      // A comment starts only at the beginning of a word, so the sharp in "f#5" is left alone.
      if (word[0] == '#')
        break;
      list.push_back(word);
    }
    if (list.empty())
      return true;
    // Returns false so that a caller can store the message and leave in one statement.
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (list[0] == "tempo") {
      int bpm;
      if (list.size() != 2 || !ParseInt(list[1], bpm) || bpm < 20 || bpm > 400) {
        return fail("tempo wants one number of beats per minute (20-400)");
      }
      // 120 beats per minute give 500000 microseconds. The lower limit of 20 gives 3000000, which
      // fits the three bytes Finish writes.
      tempo_ = 60000000 / bpm;
      return true;
    }
    if (list[0] == "meter") {
      size_t slash = list.size() == 2 ? list[1].find('/') : std::string::npos;
      int beats, unit;
      if (slash == std::string::npos ||
          !ParseInt(std::string_view(list[1]).substr(0, slash), beats) ||
          !ParseInt(std::string_view(list[1]).substr(slash + 1), unit) || beats < 1 || beats > 16 ||
          (unit != 2 && unit != 4 && unit != 8)) {
        return fail("meter wants beats/unit, as 4/4");
      }
      // The file gets a single meter at tick 0, so the last one given is written. Bar lines are
      // checked against the meter in force when they are read.
      beats_ = beats;
      unit_ = unit;
      return true;
    }
    if (list[0] == "track")
      return TrackLine(list, fail);
    if (tracks_.empty())
      return fail("notes before the first track");
    for (const std::string& w : list) {
      if (!Word(w, fail))
        return false;
    }
    return true;
  }

  bool Finish(std::vector<uint8_t>& midi, std::string& error) {
    if (tracks_.empty()) {
      error = "no track";
      return false;
    }
    uint32_t bar = BarTicks();
    uint32_t end = 0;
    for (const Track& t : tracks_) end = std::max(end, t.position);
    // Rounds up to a full bar, so that the tracks all end together on a bar line. With bars of
    // 1920 ticks, 2000 becomes (2000 + 1919) / 1920 * 1920 = 3840.
    end = (end + bar - 1) / bar * bar;
    if (end == 0)
      end = bar;
    midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    // One more than the tracks of the text, for the leading track that holds only tempo and meter.
    PutBe(midi, static_cast<uint32_t>(tracks_.size() + 1), 2);
    PutBe(midi, kDivision, 2);
    std::vector<Event> tempo;
    std::vector<uint8_t> setTempo = {0xFF, 0x51, 0x03};
    PutBe(setTempo, tempo_, 3);
    // MIDI stores the unit as a power of two: 8 is written as 3.
    int log2Unit = unit_ == 2 ? 1 : unit_ == 4 ? 2 : 3;
    tempo.push_back({0, 0, setTempo});
    tempo.push_back(
        {0,
         0,
         {0xFF, 0x58, 0x04, static_cast<uint8_t>(beats_), static_cast<uint8_t>(log2Unit), 24, 8}});
    PutTrack(midi, tempo, end);
    for (const Track& t : tracks_) PutTrack(midi, t.events, end);
    return true;
  }

 private:
  template <typename Fail>
  bool TrackLine(const std::vector<std::string>& list, Fail& fail) {
    if (list.size() < 2)
      return fail("track wants a name");
    Track track;
    track.name = list[1];
    int channel = 1, program = 0, volume = 100, pan = 64;
    for (size_t i = 2; i < list.size(); i += 2) {
      int value;
      // The test of i + 1 comes first, so a setting without a value is reported and not read past
      // the end.
      if (i + 1 >= list.size() || !ParseInt(list[i + 1], value)) {
        return fail("track setting '" + list[i] + "' wants a number");
      }
      if (list[i] == "channel" && value >= 1 && value <= 16) {
        channel = value;
      } else if (list[i] == "program" && value >= 0 && value <= 127) {
        program = value;
      } else if (list[i] == "volume" && value >= 0 && value <= 127) {
        volume = value;
      } else if (list[i] == "pan" && value >= 0 && value <= 127) {
        pan = value;
      } else {
        // An unknown setting and a known one with a value out of range both end here.
        return fail("bad track setting '" + list[i] + " " + list[i + 1] + "'");
      }
    }
    // The text counts channels from 1 to 16, but the low four bits of a status byte count from 0
    // to 15.
    track.channel = channel - 1;
    uint8_t c = static_cast<uint8_t>(track.channel);
    track.events.push_back({0, 0, MetaText(0x03, track.name)});
    track.events.push_back(
        {0, 0, {static_cast<uint8_t>(0xB0 | c), 7, static_cast<uint8_t>(volume)}});
    track.events.push_back({0, 0, {static_cast<uint8_t>(0xB0 | c), 10, static_cast<uint8_t>(pan)}});
    // Channel 10 of the text is the percussion channel of General MIDI, so a program given for it
    // is not sent.
    if (track.channel != 9) {
      track.events.push_back(
          {0, 0, {static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(program)}});
    }
    tracks_.push_back(track);
    return true;
  }

  template <typename Fail>
  bool Word(const std::string& word, Fail& fail) {
    Track& t = tracks_.back();
    if (word == "|") {
      // A bar line takes no time; it only checks that the notes so far fill whole bars.
      if (t.position % BarTicks() != 0) {
        return fail("bar line at beat " +
                    std::to_string(t.position % BarTicks() * 1.0 / kDivision) +
                    " of a bar in track " + t.name);
      }
      return true;
    }
    // No note name starts with v, so the letter is enough to tell a velocity. It holds for the
    // later notes of this track.
    if (word[0] == 'v') {
      int velocity;
      if (!ParseInt(std::string_view(word).substr(1), velocity) || velocity < 1 || velocity > 127) {
        return fail("bad velocity '" + word + "'");
      }
      t.velocity = velocity;
      return true;
    }
    std::string_view notes = word;
    size_t slash = notes.find('/');
    if (slash != std::string_view::npos) {
      // The duration is stored in the track before the notes are made, so it applies to this word
      // and to the following ones without a duration: in "c4/8 d4" both are eighths.
      if (!ParseDuration(notes.substr(slash + 1), t.length)) {
        return fail("bad duration in '" + word + "'");
      }
      notes = notes.substr(0, slash);
    }
    if (notes != "r") {
      // A note sounds for about seven eighths of its length, which parts it from the next: a
      // quarter is released after 480 - 60 = 420 ticks.
      uint32_t off = t.position + t.length - std::max<uint32_t>(t.length / 8, 1);
      uint8_t c = static_cast<uint8_t>(t.channel);
      // The notes of a chord, as "c4+e4+g4", share one start and one end; position moves on only
      // once, after the loop.
      while (!notes.empty()) {
        size_t plus = notes.find('+');
        int note;
        if (!ParsePitch(notes.substr(0, plus), note))
          return fail("bad note '" + word + "'");
        t.events.push_back({t.position,
                            1,
                            {static_cast<uint8_t>(0x90 | c), static_cast<uint8_t>(note),
                             static_cast<uint8_t>(t.velocity)}});
        t.events.push_back(
            {off, 0, {static_cast<uint8_t>(0x80 | c), static_cast<uint8_t>(note), 0}});
        notes = plus == std::string_view::npos ? std::string_view() : notes.substr(plus + 1);
      }
    }
    // Checked before adding, so that position plus a length stays within 32 bits.
    if (t.position > UINT32_MAX / 2)
      return fail("the tune is far too long");
    t.position += t.length;
    return true;
  }

  // 3/4 gives 1920 / 4 * 3 = 1440 ticks, and 6/8 gives 240 * 6, the same.
  uint32_t BarTicks() const { return kDivision * 4 / unit_ * beats_; }

  std::vector<Track> tracks_;
  uint32_t tempo_ = 500000;  // microseconds per quarter note
  int beats_ = 4;
  int unit_ = 4;
};

}  // namespace

// Lines count from 1. A '\r' before the newline does no harm, because Line splits at white space.
// midi is filled only by Finish, so a faulty line leaves it unchanged.
bool CompileTune(std::string_view text, std::vector<uint8_t>& midi, std::string& error) {
  Compiler compiler;
  int number = 0;
  while (!text.empty()) {
    size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (!compiler.Line(line, ++number, error))
      return false;
  }
  return compiler.Finish(midi, error);
}

}  // namespace poromeki::tune
