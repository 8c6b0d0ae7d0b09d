// Notes sent as note-on and not yet released, in the order they went out. Touched only on [audio].
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct TMidiNoteItem {
  int32_t Channel = 0;
  int32_t Note = 0;
  int32_t Velocity = 0;
};

class TMidiNoteList {
public:
  explicit TMidiNoteList(size_t ReservedCapacity = 256);
  // Returns the existing item when the note number is already listed (whatever its channel).
  TMidiNoteItem& AddNote(int32_t Channel, int32_t Note, int32_t Velocity) {
    int Existing = NoteIndex(Note);
    if (Existing >= 0) return FItems[static_cast<size_t>(Existing)];
    return FItems.emplace_back(TMidiNoteItem{Channel, Note, Velocity});
  }
  int NoteIndex(int32_t Note) const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (FItems[I].Note == Note) return static_cast<int>(I);
    return -1;
  }
  int Count() const { return static_cast<int>(FItems.size()); }
  const TMidiNoteItem& Items(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  void Clear() { FItems.clear(); }
  void Assign(const TMidiNoteList& Other) { FItems = Other.FItems; }

private:
  std::vector<TMidiNoteItem> FItems;
};
