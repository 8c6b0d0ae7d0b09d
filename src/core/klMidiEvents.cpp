#include "klMidiEvents.h"

TMidiEvents::TMidiEvents(size_t ReservedCapacity) { FItems.reserve(ReservedCapacity); }

TMidiEvent& TMidiEvents::AddEvent(uint8_t Kind, int32_t Channel, int32_t Note, int32_t Velocity, double Time) {
  TMidiEvent& Event = FItems.emplace_back();
  Event.Kind = Kind;
  Event.Channel = Channel;
  Event.Note = Note;
  Event.Velocity = Velocity;
  Event.Time = Time;
  return Event;
}

void TMidiEvents::Delete(int Index) {
  // A stale index from a caller's scan must not touch memory outside the queue.
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
}
