// The standard MIDI file check: a strict reader that never reads past the bytes it is given.
#include "music/midi_file.h"

namespace poromeki {
namespace {

// Walks a MIDI file's header and chunks with a bounds-checked cursor and hands out a summary if
// the whole walk succeeds. CheckMidiFile reads the header fields in file order, then gives each
// track chunk to CheckTrack as a new Reader over just that chunk's bytes, so no event can run into
// the next chunk. Reading methods return false instead of passing the end, and callers chain them
// with || so that the first failure stops the check. One summary passes by reference through the
// tracks, which add their note-ons and raise the length.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Left() const { return size_ - pos_; }
  bool Byte(uint8_t& out) {
    if (pos_ >= size_)
      return false;
    out = data_[pos_++];
    return true;
  }
  bool Peek(uint8_t& out) const {
    if (pos_ >= size_)
      return false;
    out = data_[pos_];
    return true;
  }
  // Compares with what is left instead of adding to pos_ first, so a huge count cannot overflow
  // the sum.
  bool Skip(size_t count) {
    if (count > Left())
      return false;
    pos_ += count;
    return true;
  }
  bool Be16(uint16_t& out) {
    if (Left() < 2)
      return false;
    out = static_cast<uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  bool Be32(uint32_t& out) {
    if (Left() < 4)
      return false;
    out = static_cast<uint32_t>(data_[pos_]) << 24 | static_cast<uint32_t>(data_[pos_ + 1]) << 16 |
          static_cast<uint32_t>(data_[pos_ + 2]) << 8 | data_[pos_ + 3];
    pos_ += 4;
    return true;
  }
  // A mismatch leaves the cursor in place, which lets CheckMidiFile skip the same four bytes as
  // another kind of chunk.
  bool Tag(const char (&tag)[5]) {
    if (Left() < 4)
      return false;
    for (int i = 0; i < 4; ++i) {
      if (data_[pos_ + i] != static_cast<uint8_t>(tag[i]))
        return false;
    }
    pos_ += 4;
    return true;
  }
  // A variable-length quantity of at most four bytes.
  bool VarLen(uint32_t& out) {
    // Seven bits per byte, high group first: 0x81 0x48 gives 1 << 7 | 0x48 = 200. A fourth byte
    // with its high bit set fails.
    out = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!Byte(b))
        return false;
      out = out << 7 | (b & 0x7F);
      if ((b & 0x80) == 0)
        return true;
    }
    return false;
  }
  const uint8_t* Here() const { return data_ + pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Number of data bytes that follow a channel message's status byte.
int ChannelDataBytes(uint8_t status) {
  uint8_t kind = status & 0xF0;
  return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

bool CheckTrack(Reader track, MidiFileSummary& summary) {
  uint8_t running = 0;
  uint64_t ticks = 0;
  bool ended = false;
  while (track.Left() > 0) {
    if (ended)
      return false;  // events after the end of the track
    uint32_t delta;
    if (!track.VarLen(delta))
      return false;
    ticks += delta;
    uint8_t status;
    // Peeks because, under running status, this byte is the event's first data byte and must still
    // be there for the loop below.
    if (!track.Peek(status))
      return false;
    if (status & 0x80) {
      track.Skip(1);
    } else if (running != 0) {
      status = running;  // running status: this byte is data
    } else {
      return false;
    }
    if (status < 0xF0) {
      running = status;
      uint8_t data[2] = {0, 0};
      for (int i = 0; i < ChannelDataBytes(status); ++i) {
        if (!track.Byte(data[i]) || (data[i] & 0x80))
          return false;
      }
      // A note-on with velocity 0 means note-off in MIDI, so it is not counted.
      if ((status & 0xF0) == 0x90 && data[1] != 0)
        ++summary.noteOns;
    } else if (status == 0xF0 || status == 0xF7) {
      // Cancels running status: the next event must bring its own status byte.
      running = 0;
      uint32_t length;
      if (!track.VarLen(length) || !track.Skip(length))
        return false;
    } else if (status == 0xFF) {
      running = 0;
      uint8_t type;
      uint32_t length;
      if (!track.Byte(type) || (type & 0x80) || !track.VarLen(length) || !track.Skip(length)) {
        return false;
      }
      if (type == 0x2F)
        ended = true;
    } else {
      return false;  // system common and real-time messages have no place in a file
    }
  }
  if (ticks > summary.lengthTicks) {
    summary.lengthTicks = ticks > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ticks);
  }
  return true;
}

}  // namespace

bool CheckMidiFile(const uint8_t* data, size_t size, MidiFileSummary* out) {
  if (data == nullptr)
    return false;
  Reader file(data, size);
  MidiFileSummary summary;
  uint32_t headerLength;
  uint16_t declaredTracks;
  // The test for at least 6 comes before the subtraction, which would otherwise wrap; a longer
  // header's extra bytes are skipped.
  if (!file.Tag("MThd") || !file.Be32(headerLength) || headerLength < 6 ||
      !file.Be16(summary.format) || !file.Be16(declaredTracks) || !file.Be16(summary.division) ||
      !file.Skip(headerLength - 6)) {
    return false;
  }
  if (summary.format > 2 || declaredTracks == 0 || (summary.format == 0 && declaredTracks != 1)) {
    return false;
  }
  if (summary.division == 0 || (summary.division & 0x8000)) {
    return false;  // no ticks-per-quarter timing
  }
  while (summary.tracks < declaredTracks) {
    bool isTrack = file.Tag("MTrk");
    if (!isTrack && !file.Skip(4))
      return false;
    uint32_t length;
    // Keeps the track's Reader inside the file and guarantees that the Skip at the loop's end
    // succeeds.
    if (!file.Be32(length) || length > file.Left())
      return false;
    if (isTrack) {
      if (!CheckTrack(Reader(file.Here(), length), summary))
        return false;
      ++summary.tracks;
    }
    file.Skip(length);  // chunks of unknown kinds are passed over
  }
  if (out != nullptr)
    *out = summary;
  return true;
}

}  // namespace poromeki
