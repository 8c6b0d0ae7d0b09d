// Queue of timed note events waiting for their block. Touched only on [audio].
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

struct TMidiEvent {
  double Time = 0;   // samples on the plug-in's time line
  int32_t Channel = 0;
  int32_t Note = 0;
  int32_t Velocity = 0;
  int32_t Kind = 1;  // 1 note-on, 0 note-off (a full word: byte stores would alias everything)
};

class TMidiEvents {
public:
  static constexpr uint8_t kNoteOn = 1;
  static constexpr uint8_t kNoteOff = 0;
  // Capacity is reserved up front so steady-state use never allocates.
  explicit TMidiEvents(size_t ReservedCapacity = 8192);

  // Inline with the growth kept apart: it runs once per chord note on [audio].
  TMidiEvent& AddEvent(uint8_t Kind, int32_t Channel, int32_t Note, int32_t Velocity, double Time) {
    if (FCount == FCapacity) [[unlikely]]
      Grow(FCount + 1);
    TMidiEvent& Event = FItems[FCount++];
    Event.Kind = Kind;
    Event.Channel = Channel;
    Event.Note = Note;
    Event.Velocity = Velocity;
    Event.Time = Time;
    return Event;
  }
  // Room for Count more events at the end, written in place and then counted in by Commit:
  // for a loop that adds many.
  TMidiEvent* Reserve(int Count) {
    if (FCount + static_cast<size_t>(Count) > FCapacity) [[unlikely]]
      Grow(FCount + static_cast<size_t>(Count));
    return FItems.get() + FCount;
  }
  void Commit(int Count) { FCount += static_cast<size_t>(Count); }
  int Count() const { return static_cast<int>(FCount); }
  TMidiEvent* Data() { return FItems.get(); }
  TMidiEvent& Items(int Index) { return FItems[static_cast<size_t>(Index)]; }
  const TMidiEvent& Items(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  // Removes one event; later events close the gap in order.
  void Delete(int Index);
  // Removes every event of Kind in one pass; the rest keep their order.
  void DeleteKind(uint8_t Kind);
  void Clear() { FCount = 0; }
  // Drops every event from NewCount on; never allocates when shrinking. A count past the end
  // adds cleared events.
  void Truncate(int NewCount) {
    if (static_cast<size_t>(NewCount) <= FCount) [[likely]]
      FCount = static_cast<size_t>(NewCount);
    else
      Extend(NewCount);
  }
  void Assign(const TMidiEvents& Other);
  size_t Capacity() const { return FCapacity; }

private:
  void Grow(size_t MinCapacity);
  void Extend(int NewCount);

  std::unique_ptr<TMidiEvent[]> FItems;
  size_t FCount = 0;
  size_t FCapacity = 0;
};
