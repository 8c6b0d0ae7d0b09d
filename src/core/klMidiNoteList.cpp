#include "klMidiNoteList.h"

TMidiNoteList::TMidiNoteList(size_t ReservedCapacity) { FItems.reserve(ReservedCapacity); }

TMidiNoteItem& TMidiNoteList::AddNote(int32_t Channel, int32_t Note, int32_t Velocity) {
  int Existing = NoteIndex(Note);
  if (Existing >= 0) return FItems[static_cast<size_t>(Existing)];
  FItems.push_back({Channel, Note, Velocity});
  return FItems.back();
}

int TMidiNoteList::NoteIndex(int32_t Note) const {
  for (int I = 0; I < Count(); ++I)
    if (FItems[static_cast<size_t>(I)].Note == Note) return I;
  return -1;
}
