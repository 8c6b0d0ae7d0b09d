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

void WriteRows(TStateWriter& W) {
  W.WriteListBegin();
  for (int Row = 0; Row < kRows; ++Row) {
    W.WriteListBegin();
    for (int Kind = 0; Kind < kKinds; ++Kind) W.WriteFloat(0);
    W.WriteListEnd();
  }
  W.WriteListEnd();
}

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

// Slots null: no slots are stored, so the instance keeps its default ones.
void WritePluginData(TStateWriter& W, const std::vector<TSlotOffsets>* Slots, int32_t Selected) {
  W.WriteListBegin();
  WriteRows(W);
  W.WriteListBegin();
  W.WriteFloat(7);  // octave switch
  W.WriteFloat(0);  // transpose
  W.WriteListEnd();
  W.WriteListBegin();
  W.WriteInteger(Selected);
  W.WriteListEnd();
  W.WriteListBegin();
  for (int i = 0; Slots && i < kSlotCount; ++i)
    WriteSlot(W, i < static_cast<int>(Slots->size()) ? (*Slots)[i] : TSlotOffsets());
  W.WriteListEnd();
  W.WriteListEnd();
}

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

std::vector<uint8_t> StateOf(const std::vector<TSlotOffsets>* Slots, const std::vector<TBinding>& Bindings,
                             int32_t Selected) {
  TMemoryStreamChunk Chunk;
  TStateWriter W(Chunk.Body);
  W.WriteSignature();
  WriteHeader(W);
  WritePluginData(W, Slots, Selected);
  WriteBindings(W, Bindings);
  return Chunk.SaveToBytes();
}

}  // namespace

std::vector<uint8_t> StateWithSlots(const std::vector<TSlotOffsets>& Slots, const std::vector<TBinding>& Bindings,
                                    int32_t Selected) {
  return StateOf(&Slots, Bindings, Selected);
}

std::vector<uint8_t> StateWithBindings(const std::vector<TBinding>& Bindings) { return StateOf(nullptr, Bindings, 0); }
