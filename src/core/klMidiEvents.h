// Queue of timed note events waiting for their block. Touched only on [audio].
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct TMidiEvent {
  int32_t Channel = 0;
  uint8_t Kind = 1;  // 1 note-on, 0 note-off
  int32_t Note = 0;
  double Time = 0;   // samples on the plug-in's time line
  int32_t Velocity = 0;
};

class TMidiEvents {
public:
  static constexpr uint8_t kNoteOn = 1;
  static constexpr uint8_t kNoteOff = 0;
  // Capacity is reserved up front so steady-state use never allocates.
  explicit TMidiEvents(size_t ReservedCapacity = 8192);

  TMidiEvent& AddEvent(uint8_t Kind, int32_t Channel, int32_t Note, int32_t Velocity, double Time);
  int Count() const { return static_cast<int>(FItems.size()); }
  TMidiEvent& Items(int Index) { return FItems[static_cast<size_t>(Index)]; }
  const TMidiEvent& Items(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  // Removes one event; later events close the gap in order.
  void Delete(int Index);
  void Clear() { FItems.clear(); }
  // Drops every event from NewCount on; never allocates.
  void Truncate(int NewCount) { FItems.resize(static_cast<size_t>(NewCount)); }
  void Assign(const TMidiEvents& Other) { FItems = Other.FItems; }
  size_t Capacity() const { return FItems.capacity(); }

private:
  std::vector<TMidiEvent> FItems;
};
