// Notes sent as note-on and not yet released, in the order they went out. Touched only on [audio].
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

struct TMidiNoteItem {
  int32_t Channel = 0;
  int32_t Note = 0;
  int32_t Velocity = 0;
};

class TMidiNoteList {
public:
  // Capacity is reserved up front so steady-state use never allocates.
  explicit TMidiNoteList(size_t ReservedCapacity = 256);
  TMidiNoteList(const TMidiNoteList&) = delete;
  TMidiNoteList& operator=(const TMidiNoteList&) = delete;

  // Returns the existing item when the note number is already listed (whatever its channel).
  TMidiNoteItem& AddNote(int32_t Channel, int32_t Note, int32_t Velocity) {
    // MIDI note numbers are looked up in a bit set; anything else by a search.
    if (static_cast<uint32_t>(Note) < 128) [[likely]] {
      if (!MarkListed(static_cast<uint32_t>(Note))) return FItems[static_cast<size_t>(NoteIndex(Note))];
    } else {
      int Existing = NoteIndex(Note);
      if (Existing >= 0) return FItems[static_cast<size_t>(Existing)];
    }
    if (FCount == FCapacity) [[unlikely]]
      Grow(FCount + 1);
    TMidiNoteItem& Item = FItems[FCount++];
    Item = TMidiNoteItem{Channel, Note, Velocity};
    return Item;
  }
  // AddNote for a MIDI note number while the reserve has room, with nothing that could call out;
  // false, with nothing done, for anything else.
  bool AddNoteInRoom(int32_t Channel, int32_t Note, int32_t Velocity) {
    if (static_cast<uint32_t>(Note) >= 128 || FCount == FCapacity) return false;
    if (MarkListed(static_cast<uint32_t>(Note))) FItems[FCount++] = TMidiNoteItem{Channel, Note, Velocity};
    return true;
  }
  int NoteIndex(int32_t Note) const {
    for (size_t I = 0; I < FCount; ++I)
      if (FItems[I].Note == Note) return static_cast<int>(I);
    return -1;
  }
  int Count() const { return static_cast<int>(FCount); }
  const TMidiNoteItem& Items(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  void Clear() {
    FCount = 0;
    FListed[0] = FListed[1] = 0;
  }
  void Assign(const TMidiNoteList& Other);

private:
  void Grow(size_t MinCapacity);
  // Marks a MIDI note number (0..127) as listed; false when it already was.
  bool MarkListed(uint32_t Note) {
    uint64_t& Word = FListed[Note >> 6];
    const uint64_t Bit = uint64_t{1} << (Note & 63);
    if (Word & Bit) return false;
    Word |= Bit;
    return true;
  }

  std::unique_ptr<TMidiNoteItem[]> FItems;
  size_t FCount = 0;
  size_t FCapacity = 0;
  uint64_t FListed[2] = {};  // note numbers 0..127 in the list
};
