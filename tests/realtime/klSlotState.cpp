/*
 * Builds a stored state's bytes by writing, in order, the signature, a header list, the plug-in
 * section and the binding list through one state writer into the chunk body, then saving the
 * chunk. The plug-in section nests lists: the five note rows of six values, the octave switch and
 * transpose, the selected index, then the slots. StateWithSlots and StateWithBindings fill a
 * default TStoredState and hand it to StateBytes.
 */
#include "klSlotState.h"

#include "klMemoryStreamChunk.h"
#include "klStateStream.h"

namespace {

constexpr int kRows = 5;
constexpr int kKinds = 6;
constexpr int kSlotCount = 12;

void WriteHeader(TStateWriter& W) {
  W.WriteListBegin();
  for (const char* Text : {"1.15", "", "", ""}) W.WriteString(Text);  // version, preset name, two spares
  W.WriteListEnd();
}

void WriteRows(TStateWriter& W, const TStoredState& State) {
  W.WriteListBegin();
  for (int Row = 0; Row < kRows; ++Row) {
    W.WriteListBegin();
    for (int Kind = 0; Kind < kKinds; ++Kind) W.WriteFloat(State.Rows[Row][Kind]);
    W.WriteListEnd();
  }
  W.WriteListEnd();
}

// Each slot is a list of a one-string name list and a list holding one single-integer list per
// offset, so an empty slot stores an empty offsets list.
void WriteSlot(TStateWriter& W, const TSlotOffsets& Offsets) {
  W.WriteListBegin();
  W.WriteListBegin();
  W.WriteString("Slot");
  W.WriteListEnd();
  W.WriteListBegin();
  for (int32_t Offset : Offsets) {
    W.WriteListBegin();
    W.WriteInteger(Offset);
    W.WriteListEnd();
  }
  W.WriteListEnd();
  W.WriteListEnd();
}

void WritePluginData(TStateWriter& W, const TStoredState& State) {
  W.WriteListBegin();
  WriteRows(W, State);
  W.WriteListBegin();
  W.WriteFloat(State.OctaveSwitch);
  W.WriteFloat(State.Transpose);
  W.WriteListEnd();
  W.WriteListBegin();
  W.WriteInteger(State.SelectedIndex);
  W.WriteListEnd();
  W.WriteListBegin();
  const int Stored = static_cast<int>(State.Slots.size());
  // With StoreSlots false the slot list stays empty; otherwise exactly twelve are written: given
  // three stored slots, slots 3 to 11 are written empty, and a thirteenth stored slot is dropped.
  for (int i = 0; State.StoreSlots && i < kSlotCount; ++i) WriteSlot(W, i < Stored ? State.Slots[i] : TSlotOffsets());
  W.WriteListEnd();
  W.WriteListEnd();
}

// Each binding is a list of the parameter name then the controller number, in the vector's order,
// duplicates included.
void WriteBindings(TStateWriter& W, const std::vector<TBinding>& Bindings) {
  W.WriteListBegin();
  for (const TBinding& B : Bindings) {
    W.WriteListBegin();
    W.WriteString(B.first);
    W.WriteInteger(B.second);
    W.WriteListEnd();
  }
  W.WriteListEnd();
}

}  // namespace

std::vector<uint8_t> StateBytes(const TStoredState& State) {
  TMemoryStreamChunk Chunk;
  TStateWriter W(Chunk.Body);
  W.WriteSignature();
  WriteHeader(W);
  WritePluginData(W, State);
  WriteBindings(W, State.Bindings);
  return Chunk.SaveToBytes();
}

std::vector<uint8_t> StateWithSlots(const std::vector<TSlotOffsets>& Slots, const std::vector<TBinding>& Bindings,
                                    int32_t Selected) {
  TStoredState State;
  State.Slots = Slots;
  State.SelectedIndex = Selected;
  State.Bindings = Bindings;
  return StateBytes(State);
}

std::vector<uint8_t> StateWithBindings(const std::vector<TBinding>& Bindings) {
  TStoredState State;
  State.StoreSlots = false;
  State.Bindings = Bindings;
  return StateBytes(State);
}
