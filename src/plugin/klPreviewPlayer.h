// Chords heard from the editor's chord setup page: played from a key as a key is, for half a
// second, through the chord engine; refused while the host runs no blocks.
#pragma once
#include <atomic>
#include <cstdint>

#include "klChordEngine.h"
#include "klIntList.h"
#include "klPreviewQueue.h"

class TPreviewPlayer {
public:
  static constexpr int32_t kVelocity = 100;  // the preview's velocity

  // [ui] False, with nothing queued, while the host runs no blocks or the requests before wait.
  bool Play(int32_t Key, const TklIntList& Offsets);
  void Release() { FRequests.Release(); }  // [ui] a preview still sounding ends at the next block
  void NoteBlocks();                       // [ui] follows the host's block count, at edit idle

  void CountBlock() {  // [audio] once per block
    FBlocks.store(FBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  // [audio] The requests waiting, played through Engine at the start of the block.
  void Take(TChordEngine& Engine, double BlockStart) {
    if (FRequests.Idle()) [[likely]]
      return;
    TakeWaiting(Engine, BlockStart);
  }

private:
  void Handle(TChordEngine& Engine, const TPreviewRequest& R, double BlockStart);  // [audio]
  [[gnu::noinline]] void TakeWaiting(TChordEngine& Engine, double BlockStart) {     // [audio]
    FRequests.Take([&](const TPreviewRequest& R) { Handle(Engine, R, BlockStart); });
  }

  TPreviewQueue FRequests;
  std::atomic<uint32_t> FBlocks{0};       // [audio] counts, [ui] reads
  uint32_t FSeenBlocks = 0;               // [ui]
  int64_t FSeenBlocksAt = INT64_MIN / 2;  // [ui] steady clock, when the count last moved
};
