// The engine's output of a block for hosts that take events only inside the block and in time
// order (LV2 sequences, CLAP and VST 3 event lists): late records go out at the block's first
// frame, records due in a later block wait for it, records the host had no room for go first in
// the next block. One of these per instance, used on [audio] only; it allocates nothing.
#pragma once
#include <cstdint>

#include "klEngine.h"

class TOrderedMidiOut {
public:
  static constexpr int kCapacity = IEngine::kMaxMidiOut;

  // [audio] This block's records, with what was carried in, in time order and all inside
  // 0..Frames-1; Count gets their number. Records already in order with nothing carried are given
  // back as they are, without a copy. With 0 frames nothing is due: all of it waits.
  const TEngineMidi* Order(const TEngineMidi* Records, int RecordCount, uint32_t Frames, int& Count);
  // [audio] The host took only the first Sent of the records Order gave: the rest wait for the
  // next block's first frame, ahead of its own records.
  void Unsent(const TEngineMidi* Ordered, int Count, int Sent);
  // [audio] Records waiting for a later block.
  int Waiting() const { return FCarriedCount; }
  void Clear() { FCarriedCount = 0; }  // [audio] the host stopped processing: nothing is owed

private:
  void Carry(const TEngineMidi& M, int32_t Offset);

  int FCarriedCount = 0;
  TEngineMidi FCarried[kCapacity * 2];
  TEngineMidi FOut[kCapacity * 3];  // what waits, and a block's own
};
