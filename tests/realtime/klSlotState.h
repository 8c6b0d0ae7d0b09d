// A stored state as the plug-in writes it (the chunk container), with slots and controller
// bindings of the caller's choice: every note-row value 0, octave switch 7, transpose 0, slot 0
// selected. The host's chunk call is the one way to give a library loaded by path such slots.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using TSlotOffsets = std::vector<int32_t>;
using TBinding = std::pair<std::string, int32_t>;  // parameter name, controller number

// Slots beyond the twelfth are ignored; missing ones are left empty. Selected is the selected slot.
std::vector<uint8_t> StateWithSlots(const std::vector<TSlotOffsets>& Slots, const std::vector<TBinding>& Bindings,
                                    int32_t Selected = 0);
// The same with no slots stored: the instance keeps its default slots.
std::vector<uint8_t> StateWithBindings(const std::vector<TBinding>& Bindings);
