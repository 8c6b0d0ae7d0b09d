#include "klMidiEvents.h"

#include <algorithm>

#include "klGrowStorage.h"

TMidiEvents::TMidiEvents(size_t ReservedCapacity) { Grow(ReservedCapacity); }

void TMidiEvents::Delete(int Index) {
  // A stale index from a caller's scan must not touch memory outside the queue.
  if (Index < 0 || Index >= Count()) return;
  std::move(FItems.get() + Index + 1, FItems.get() + FCount, FItems.get() + Index);
  --FCount;
}

void TMidiEvents::DeleteKind(uint8_t Kind) {
  TMidiEvent* End =
      std::remove_if(FItems.get(), FItems.get() + FCount, [Kind](const TMidiEvent& E) { return E.Kind == Kind; });
  FCount = static_cast<size_t>(End - FItems.get());
}

void TMidiEvents::Extend(int NewCount) {
  size_t N = static_cast<size_t>(std::max(NewCount, 0));
  if (N > FCount) {
    Grow(N);
    std::fill(FItems.get() + FCount, FItems.get() + N, TMidiEvent{});
  }
  FCount = N;
}

void TMidiEvents::Assign(const TMidiEvents& Other) {
  if (this == &Other) return;
  Grow(Other.FCount);
  std::copy(Other.FItems.get(), Other.FItems.get() + Other.FCount, FItems.get());
  FCount = Other.FCount;
}

void TMidiEvents::Grow(size_t MinCapacity) { GrowStorage(FItems, FCount, FCapacity, MinCapacity); }
