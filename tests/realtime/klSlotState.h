// A stored state as the plug-in writes it (the chunk container), with slots, values and controller
// bindings of the caller's choice. The host's chunk call is the one way to give a library loaded
// by path such a state.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using TSlotOffsets = std::vector<int32_t>;
using TBinding = std::pair<std::string, int32_t>;  // parameter name, controller number

// Everything the plug-in section and the controller list hold, in stored units. Real values may be
// anything a double holds, as a damaged or hostile chunk may store them.
struct TStoredState {
  // Per note row: Start, Start Random, End, End Random, Velocity Scale, Velocity Random.
  double Rows[5][6] = {};
  double OctaveSwitch = 7;
  double Transpose = 0;
  int32_t SelectedIndex = 0;
  bool StoreSlots = true;            // false: no slots stored, the instance keeps its default ones
  std::vector<TSlotOffsets> Slots;   // beyond the twelfth ignored; missing ones stored empty
  std::vector<TBinding> Bindings;
};
std::vector<uint8_t> StateBytes(const TStoredState& State);

// Every note-row value 0, octave switch 7, transpose 0, slot Selected selected, with these slots.
std::vector<uint8_t> StateWithSlots(const std::vector<TSlotOffsets>& Slots, const std::vector<TBinding>& Bindings,
                                    int32_t Selected = 0);
// The same with no slots stored: the instance keeps its default slots.
std::vector<uint8_t> StateWithBindings(const std::vector<TBinding>& Bindings);
