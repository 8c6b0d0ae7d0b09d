// Notes sent as note-on and not yet released, in the order they went out. Touched only on [audio].
#pragma once
#include <cstddef>
#include <cstdint>

struct TMidiNoteItem {
  int32_t Channel = 0;
  int32_t Note = 0;
  int32_t Velocity = 0;
};

// One item per MIDI note number at most, so the list lives in a fixed array of 128 and never
// allocates.
class TMidiNoteList {
public:
  static constexpr int kCapacity = 128;
  TMidiNoteList() = default;
  TMidiNoteList(const TMidiNoteList&) = delete;
  TMidiNoteList& operator=(const TMidiNoteList&) = delete;

  // The item of a MIDI note number (0..127), the existing one when the number is already listed
  // (whatever its channel); null for any other number, which is never listed.
  const TMidiNoteItem* AddNote(int32_t Channel, int32_t Note, int32_t Velocity) {
    if (static_cast<uint32_t>(Note) >= 128) [[unlikely]]
      return nullptr;
    if (!MarkListed(static_cast<uint32_t>(Note))) return &FItems[NoteIndex(Note)];
    TMidiNoteItem& Item = FItems[FCount++];
    Item = TMidiNoteItem{Channel, Note, Velocity};
    return &Item;
  }
  // AddNote with nothing that could call out, for the dispatch loop: false, with nothing done,
  // for a number outside 0..127.
  bool AddNoteInRoom(int32_t Channel, int32_t Note, int32_t Velocity) {
    if (static_cast<uint32_t>(Note) >= 128) return false;
    if (MarkListed(static_cast<uint32_t>(Note))) FItems[FCount++] = TMidiNoteItem{Channel, Note, Velocity};
    return true;
  }
  int NoteIndex(int32_t Note) const {
    for (int I = 0; I < FCount; ++I)
      if (FItems[I].Note == Note) return I;
    return -1;
  }
  int Count() const { return FCount; }
  const TMidiNoteItem& Items(int Index) const { return FItems[Index]; }
  void Clear() {
    FCount = 0;
    FListed[0] = FListed[1] = 0;
  }
  void Assign(const TMidiNoteList& Other);
  // Drops the notes of Channel, the others keeping their order.
  void RemoveChannel(int32_t Channel) {
    int Kept = 0;
    for (int I = 0; I < FCount; ++I) {
      const TMidiNoteItem Item = FItems[I];
      if (Item.Channel == Channel) {
        FListed[static_cast<uint32_t>(Item.Note) >> 6] &= ~(uint64_t{1} << (Item.Note & 63));
        continue;
      }
      FItems[Kept++] = Item;
    }
    FCount = Kept;
  }

private:
  // Marks a MIDI note number (0..127) as listed; false when it already was.
  bool MarkListed(uint32_t Note) {
    uint64_t& Word = FListed[Note >> 6];
    const uint64_t Bit = uint64_t{1} << (Note & 63);
    if (Word & Bit) return false;
    Word |= Bit;
    return true;
  }

  TMidiNoteItem FItems[kCapacity];
  int FCount = 0;
  uint64_t FListed[2] = {};  // note numbers 0..127 in the list
};
