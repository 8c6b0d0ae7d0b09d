/*
 * Moves events out of the fixed array: removing one, removing all of one kind, or copying another
 * queue. Each keeps FCount within capacity and FNoteOnsFrom at or below the first note-on.
 */
#include "klMidiEvents.h"

#include <algorithm>

TMidiEvents::TMidiEvents(size_t Capacity) : FItems(std::make_unique<TMidiEvent[]>(Capacity)), FCapacity(Capacity) {}

void TMidiEvents::Delete(int Index) {
  // A stale index from a caller's scan must not touch memory outside the queue.
  if (Index < 0 || Index >= Count()) return;
  std::move(FItems.get() + Index + 1, FItems.get() + FCount, FItems.get() + Index);
  --FCount;
  // An event removed before the note-on boundary moves the boundary down one, with the events
  // after it.
  if (static_cast<size_t>(Index) < FNoteOnsFrom) --FNoteOnsFrom;
}

void TMidiEvents::DeleteKind(uint8_t Kind) {
  // Note-ons are removed only from the boundary on, other kinds from the whole queue; with no
  // note-on left, the boundary moves to the end.
  const size_t From = Kind == kNoteOn ? std::min(FNoteOnsFrom, FCount) : 0;
  TMidiEvent* End = std::remove_if(FItems.get() + From, FItems.get() + FCount,
                                   [Kind](const TMidiEvent& E) { return E.Kind == Kind; });
  FCount = static_cast<size_t>(End - FItems.get());
  if (Kind == kNoteOn) FNoteOnsFrom = FCount;
}

void TMidiEvents::Assign(const TMidiEvents& Other) {
  if (this == &Other) return;
  // Events of Other past this queue's capacity are dropped.
  FCount = std::min(Other.FCount, FCapacity);
  std::copy(Other.FItems.get(), Other.FItems.get() + FCount, FItems.get());
  // Zero is always a valid lower bound for where the copied note-ons start.
  FNoteOnsFrom = 0;
}
