#include "klMidiNoteList.h"

#include <algorithm>

#include "klGrowStorage.h"

TMidiNoteList::TMidiNoteList(size_t ReservedCapacity) { Grow(ReservedCapacity); }

void TMidiNoteList::Assign(const TMidiNoteList& Other) {
  if (this == &Other) return;
  Grow(Other.FCount);
  std::copy(Other.FItems.get(), Other.FItems.get() + Other.FCount, FItems.get());
  FCount = Other.FCount;
  FListed[0] = Other.FListed[0];
  FListed[1] = Other.FListed[1];
}

void TMidiNoteList::Grow(size_t MinCapacity) { GrowStorage(FItems, FCount, FCapacity, MinCapacity); }
