/*
 * Builds a Standard MIDI File in memory: a 14-byte header chunk naming format 1, two tracks and
 * 480 ticks per quarter note, then two MTrk chunks. TTrackBytes collects one track's events, each
 * a variable-length delta time followed by the event bytes, and AppendChunkTo puts the chunk tag
 * and big-endian length in front of them. TempoTrack holds the meter and both tempo changes;
 * MelodyTrack plays kMelody on the first channel.
 */
#include "klExampleMelody.h"

#include <string>

namespace {

constexpr uint32_t kDivision = 480;
// Tick 3840, eight quarters in. It is written as a delta after the tempo event at tick 0, which
// only holds while no other event lies between them.
constexpr uint32_t kTempoChangeTick = 8 * kDivision;  // start of bar 3

// One melody note: its MIDI key number and its length in quarter notes, the gap before the next
// note included.
struct TNoteRow {
  uint8_t Key;
  uint32_t Quarters;
};

// C4 D4 E4 F4 | G4 E4 C4 G4 | A4 F4 D4 G4 | C5 (whole note)
const TNoteRow kMelody[] = {{60, 1}, {62, 1}, {64, 1}, {65, 1}, {67, 1}, {64, 1}, {60, 1},
                            {67, 1}, {69, 1}, {65, 1}, {62, 1}, {67, 1}, {72, 4}};

class TTrackBytes {
public:
  // Writes Ticks as a MIDI variable-length quantity: 7 bits per byte, most significant group
  // first, with the high bit set on all bytes but the last. For 480 the groups are 0x60 and 0x03,
  // written as 0x83 0x60. At most four groups are kept, so values beyond 28 bits lose their top
  // bits.
  void Delta(uint32_t Ticks) {
    uint8_t Groups[4];
    int n = 0;
    do {
      Groups[n++] = static_cast<uint8_t>(Ticks & 0x7F);
      Ticks >>= 7;
    } while (Ticks != 0 && n < 4);
    while (n > 1) FBytes.push_back(static_cast<uint8_t>(Groups[--n] | 0x80));
    FBytes.push_back(Groups[0]);
  }
  void Bytes(std::initializer_list<uint8_t> B) { FBytes.insert(FBytes.end(), B); }
  // The meta event's length is a single byte, so the text must stay under 256 bytes.
  void Text(uint8_t MetaType, const std::string& S) {
    Bytes({0xFF, MetaType, static_cast<uint8_t>(S.size())});
    FBytes.insert(FBytes.end(), S.begin(), S.end());
  }
  // Set-tempo meta event: microseconds per quarter note as three big-endian bytes. 500000 is 120
  // BPM, and 666667 is about 90.
  void Tempo(uint32_t Micros) {
    Bytes({0xFF, 0x51, 0x03, uint8_t(Micros >> 16), uint8_t(Micros >> 8), uint8_t(Micros)});
  }
  // The chunk length counts only the event bytes, big-endian, and comes after the 4-byte tag.
  void AppendChunkTo(std::vector<uint8_t>& Out) const {
    const uint32_t n = static_cast<uint32_t>(FBytes.size());
    Out.insert(Out.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    Out.insert(Out.end(), FBytes.begin(), FBytes.end());
  }

private:
  std::vector<uint8_t> FBytes;
};

TTrackBytes TempoTrack() {
  TTrackBytes T;
  T.Delta(0), T.Text(0x03, "Tempo");
  T.Delta(0), T.Bytes({0xFF, 0x58, 0x04, 4, 2, 24, 8});  // 4/4
  T.Delta(0), T.Tempo(500000);                            // 120 BPM
  T.Delta(kTempoChangeTick), T.Tempo(666667);             // 90 BPM
  T.Delta(0), T.Bytes({0xFF, 0x2F, 0x00});
  return T;
}

// Note-offs as note-ons of velocity 0 under running status, as many sequencers write them.
TTrackBytes MelodyTrack() {
  TTrackBytes T;
  T.Delta(0), T.Text(0x03, "Melody");
  T.Delta(0), T.Bytes({0xC0, 0});       // program: piano
  T.Delta(0), T.Bytes({0xB0, 7, 100});  // channel volume
  uint32_t Rest = 0;
  bool First = true;
  for (const TNoteRow& N : kMelody) {
    // Each note sounds for its length minus 60 ticks (an eighth of a quarter), and the next note
    // starts after that 60-tick gap. A quarter note therefore spans 420 + 60 = 480 ticks.
    const uint32_t Length = N.Quarters * kDivision;
    T.Delta(Rest);
    // Only the first note-on carries the 0x90 status byte. Every later note-on and note-off relies
    // on running status, so no other status byte may be written between them.
    if (First) T.Bytes({0x90, N.Key, 100}); else T.Bytes({N.Key, 100});
    First = false;
    T.Delta(Length - kDivision / 8), T.Bytes({N.Key, 0});
    Rest = kDivision / 8;
  }
  T.Delta(0), T.Bytes({0xFF, 0x2F, 0x00});
  return T;
}

}  // namespace

std::vector<uint8_t> BuildExampleMelody() {
  // MThd with length 6, format 1 and two tracks, then the division as a big-endian 16-bit value.
  std::vector<uint8_t> Out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, uint8_t(kDivision >> 8), uint8_t(kDivision)};
  TempoTrack().AppendChunkTo(Out);
  MelodyTrack().AppendChunkTo(Out);
  return Out;
}
