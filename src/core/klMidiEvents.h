// Queue of timed note events waiting for their block. Touched only on [audio], apart from its
// construction and destruction.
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

// The capacity is fixed when the queue is made and never changes, so nothing the queue does can
// allocate; callers ask for Room before they add and decide what to leave out.
class TMidiEvents {
public:
  static constexpr uint8_t kNoteOn = 1;
  static constexpr uint8_t kNoteOff = 0;
  explicit TMidiEvents(size_t Capacity = 8192);
  TMidiEvents(const TMidiEvents&) = delete;
  TMidiEvents& operator=(const TMidiEvents&) = delete;

  // Appends one event; false, with nothing added, when the queue is full.
  bool AddEvent(uint8_t Kind, int32_t Channel, int32_t Note, int32_t Velocity, double Time) {
    if (FCount == FCapacity) [[unlikely]]
      return false;
    if (Kind == kNoteOn && FNoteOnsFrom > FCount) FNoteOnsFrom = FCount;
    FItems[FCount++] = TMidiEvent{Time, Channel, Note, Velocity, Kind};
    return true;
  }
  // How many more events fit.
  int Room() const { return static_cast<int>(FCapacity - FCount); }
  // The free room at the end (Room() events), written in place and then counted in by Commit:
  // for a loop that adds many.
  TMidiEvent* Reserve() { return FItems.get() + FCount; }
  void Commit(int Count) {
    if (FNoteOnsFrom > FCount) FNoteOnsFrom = FCount;  // the new events may be note-ons
    FCount += static_cast<size_t>(Count);
  }
  int Count() const { return static_cast<int>(FCount); }
  TMidiEvent* Data() { return FItems.get(); }
  TMidiEvent& Items(int Index) { return FItems[static_cast<size_t>(Index)]; }
  const TMidiEvent& Items(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  // Removes one event; later events close the gap in order.
  void Delete(int Index);
  // Removes every event of Kind in one pass; the rest keep their order.
  void DeleteKind(uint8_t Kind);
  void Clear() {
    FCount = 0;
    FNoteOnsFrom = 0;
  }
  // Drops every event from NewCount on, after the caller has rearranged the events through Data().
  void Truncate(int NewCount) {
    if (NewCount >= 0 && static_cast<size_t>(NewCount) < FCount) FCount = static_cast<size_t>(NewCount);
    FNoteOnsFrom = 0;  // the events may have moved anywhere
  }
  // Copies as many of Other's events as fit.
  void Assign(const TMidiEvents& Other);
  size_t Capacity() const { return FCapacity; }

private:
  std::unique_ptr<TMidiEvent[]> FItems;
  size_t FCount = 0;
  size_t FCapacity = 0;
  // No note-on lies before this index: a chord's pending notes sit at the end of a queue of
  // waiting note-offs, so cancelling them looks at the end only.
  size_t FNoteOnsFrom = 0;
};
