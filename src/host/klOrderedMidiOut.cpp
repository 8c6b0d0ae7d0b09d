#include "klOrderedMidiOut.h"

#include <algorithm>

namespace {
bool IsNoteOff(const TEngineMidi& M) { return (M.Status & 0xF0) == 0x80 || ((M.Status & 0xF0) == 0x90 && M.Data2 == 0); }
bool IsNoteOn(const TEngineMidi& M) { return (M.Status & 0xF0) == 0x90 && M.Data2 > 0; }
}  // namespace

// When even the waiting room is full, a note-off takes the place of the last note-on waiting (or
// else of the last record that is no note-off), so that a note that sounds is never left without
// its note-off; anything else is dropped.
void TOrderedMidiOut::Carry(const TEngineMidi& M, int32_t Offset) {
  TEngineMidi Item = M;
  Item.Offset = Offset;
  if (FCarriedCount < kCapacity * 2) [[likely]] {
    FCarried[FCarriedCount++] = Item;
    return;
  }
  if (!IsNoteOff(Item)) return;
  int Place = FCarriedCount - 1;
  while (Place >= 0 && !IsNoteOn(FCarried[Place])) --Place;
  if (Place < 0) Place = FCarriedCount - 1;
  while (Place >= 0 && IsNoteOff(FCarried[Place])) --Place;
  if (Place < 0) return;
  std::copy(FCarried + Place + 1, FCarried + FCarriedCount, FCarried + Place);
  FCarried[FCarriedCount - 1] = Item;
}

const TEngineMidi* TOrderedMidiOut::Order(const TEngineMidi* Records, int RecordCount, uint32_t Frames, int& Count) {
  const int64_t End = Frames;
  if (FCarriedCount == 0) [[likely]] {
    // The common case: the engine wrote in time order, inside the block.
    int64_t Last = 0;
    int i = 0;
    for (; i < RecordCount; ++i) {
      const int64_t Offset = Records[i].Offset;
      if (Offset < Last || Offset >= End) break;
      Last = Offset;
    }
    if (i == RecordCount) {
      Count = RecordCount;
      return Records;
    }
  }
  // Carried records first, then the block's own: the sort below keeps that order among equals.
  int N = 0;
  for (int i = 0; i < FCarriedCount; ++i) FOut[N++] = FCarried[i];
  FCarriedCount = 0;
  for (int i = 0; i < RecordCount && N < kCapacity * 3; ++i) {
    FOut[N] = Records[i];
    FOut[N].Offset = std::max<int32_t>(FOut[N].Offset, 0);  // late: at the block's first frame
    ++N;
  }
  for (int i = 1; i < N; ++i) {  // insertion sort: stable, in place, nearly sorted input
    const TEngineMidi Item = FOut[i];
    int j = i;
    for (; j > 0 && FOut[j - 1].Offset > Item.Offset; --j) FOut[j] = FOut[j - 1];
    FOut[j] = Item;
  }
  int Due = 0;
  for (int i = 0; i < N; ++i) {
    if (FOut[i].Offset >= End) {
      Carry(FOut[i], static_cast<int32_t>(FOut[i].Offset - End));
      continue;
    }
    FOut[Due++] = FOut[i];
  }
  Count = Due;
  return FOut;
}

void TOrderedMidiOut::Unsent(const TEngineMidi* Ordered, int Count, int Sent) {
  // Ahead of what waits already: these were due in this block, before anything due in the next.
  Sent = std::max(Sent, 0);
  const int Extra = std::max(std::min(Count - Sent, kCapacity * 2 - FCarriedCount), 0);
  std::move_backward(FCarried, FCarried + FCarriedCount, FCarried + FCarriedCount + Extra);
  for (int i = 0; i < Extra; ++i) {
    FCarried[i] = Ordered[Sent + i];
    FCarried[i].Offset = 0;
  }
  FCarriedCount += Extra;
  // What finds no room at all goes the way a full room takes it.
  for (int i = Sent + Extra; i < Count; ++i) Carry(Ordered[i], 0);
}
