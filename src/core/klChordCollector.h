// Learning a chord by playing it: the keys held together, from the first key down until the last
// one is up. Fixed room (a bit per MIDI note), so the audio thread collects without allocating.
// Touched only on [audio], apart from reading a finished chord's notes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// MIDI notes 0..127 as a set of bits.
struct TNoteSet {
  uint64_t Bits[2] = {0, 0};
  void Add(int32_t Note) { Bits[Note >> 6] |= uint64_t{1} << (Note & 63); }
  void Remove(int32_t Note) { Bits[Note >> 6] &= ~(uint64_t{1} << (Note & 63)); }
  bool Has(int32_t Note) const { return (Bits[Note >> 6] >> (Note & 63)) & 1; }
  bool Empty() const { return (Bits[0] | Bits[1]) == 0; }
  void Clear() { Bits[0] = Bits[1] = 0; }
  // The notes, lowest first. [ui]
  std::vector<int32_t> Notes() const;
};

class TChordCollector {
public:
  // A key went down; notes outside 0..127 are ignored.
  void NoteOn(int32_t Note) {
    if (static_cast<uint32_t>(Note) > 127) return;
    FHeld.Add(Note);
    FTogether.Add(Note);
  }
  // A key went up: true when it was the last one held, and Chord() then holds the chord.
  bool NoteOff(int32_t Note) {
    if (static_cast<uint32_t>(Note) > 127 || !FHeld.Has(Note)) return false;
    FHeld.Remove(Note);
    return FHeld.Empty();
  }
  const TNoteSet& Chord() const { return FTogether; }
  void Reset() {
    FHeld.Clear();
    FTogether.Clear();
  }

private:
  TNoteSet FHeld;
  TNoteSet FTogether;
};

class TChordList;

// [ui] A learned chord as a slot takes it: offsets from its lowest note ("0,4,7"), and its name,
// the dictionary's when the offsets are one of its chords, else the notes that sounded ("C3 E3 G3",
// octaves shown from the lowest octave setting).
std::string LearnedChordNotesText(const std::vector<int32_t>& Notes);
std::string LearnedChordName(const std::vector<int32_t>& Notes, const TChordList& Dictionary);
