#include "klPreviewPlayer.h"

#include <chrono>

#include "klCommon.h"

namespace {
int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// A host that has run no block for this long is not processing; a request it took longer to
// take would be heard late, not as the click's answer.
constexpr int64_t kPatience = 250'000'000;
}  // namespace

void TPreviewPlayer::NoteBlocks() {
  const uint32_t Blocks = FBlocks.load(std::memory_order_relaxed);
  if (Blocks == FSeenBlocks) return;
  FSeenBlocks = Blocks;
  FSeenBlocksAt = SteadyNanos();
}

bool TPreviewPlayer::Play(int32_t Key, const TklIntList& Offsets) {
  if (Key < 0 || Key > 127) return false;
  NoteBlocks();
  const int64_t Now = SteadyNanos();
  if (Now - FSeenBlocksAt > kPatience) return false;
  return FRequests.Play(Key, Offsets, Now);
}

void TPreviewPlayer::Handle(TChordEngine& Engine, const TPreviewRequest& R, double BlockStart) {
  if (R.Kind == TPreviewRequest::Release) {
    if (Engine.ChordEnds()) Engine.ReleaseChord(BlockStart, true);
    return;
  }
  if (SteadyNanos() - R.PostedAt > kPatience) return;
  Engine.StartChord(R.Offsets, R.Count, 0, R.Key, kVelocity, BlockStart);
  Engine.EndChordAfter(RoundInt(0.5 * static_cast<double>(Engine.SampleRate())));
}
