/*
 * Copies another list's used items, count and listed-note bits, so both lists agree on which notes
 * are in.
 */
#include "klMidiNoteList.h"

#include <algorithm>

void TMidiNoteList::Assign(const TMidiNoteList& Other) {
  if (this == &Other) return;
  std::copy(Other.FItems, Other.FItems + Other.FCount, FItems);
  FCount = Other.FCount;
  FListed[0] = Other.FListed[0];
  FListed[1] = Other.FListed[1];
}
