#include "klMidiNoteList.h"

#include <algorithm>

TMidiNoteList::TMidiNoteList(size_t ReservedCapacity) { Grow(ReservedCapacity); }

void TMidiNoteList::Assign(const TMidiNoteList& Other) {
  if (this == &Other) return;
  Grow(Other.FCount);
  std::copy(Other.FItems.get(), Other.FItems.get() + Other.FCount, FItems.get());
  FCount = Other.FCount;
  FListed[0] = Other.FListed[0];
  FListed[1] = Other.FListed[1];
}

void TMidiNoteList::Grow(size_t MinCapacity) {
  if (MinCapacity <= FCapacity && FItems) return;
  // Doubling keeps a list that outgrows its reserve from copying on every add.
  size_t NewCapacity = std::max({MinCapacity, FCapacity * 2, size_t{1}});
  auto Items = std::make_unique<TMidiNoteItem[]>(NewCapacity);
  std::copy(FItems.get(), FItems.get() + FCount, Items.get());
  FItems = std::move(Items);
  FCapacity = NewCapacity;
}
