// Chords the editor asks to hear, handed from [ui] to [audio]: one producer, one consumer, fixed
// room, no lock. A request carries the chord as typed, so that the audio thread plays it without
// touching the slots the page has not stored yet.
#pragma once
#include <atomic>
#include <cstdint>

#include "klIntList.h"
#include "klMailbox.h"

struct TPreviewRequest {
  static constexpr int kMaxOffsets = 128;  // a chord of every MIDI note; longer ones are cut
  enum TKind : uint8_t { Play, Release };
  TKind Kind = Play;
  int64_t PostedAt = 0;  // steady clock, nanoseconds: a request the host took too long for is dropped
  int32_t Key = 0;       // the key it is heard from
  int32_t Count = 0;
  int32_t Offsets[kMaxOffsets] = {};
};

class TPreviewQueue {
public:
  // [ui] False when the audio side has not taken the earlier requests: nothing is queued then.
  bool Play(int32_t Key, const TklIntList& Offsets, int64_t Now) {
    TPreviewRequest R;
    R.Kind = TPreviewRequest::Play;
    R.PostedAt = Now;
    R.Key = Key;
    R.Count = Offsets.Count() < TPreviewRequest::kMaxOffsets ? Offsets.Count() : TPreviewRequest::kMaxOffsets;
    for (int I = 0; I < R.Count; ++I) R.Offsets[I] = Offsets[I];
    return FBox.Post(R);
  }
  // [ui] Ends a preview that sounds. Never dropped: a full box is told at its next turn.
  void Release() {
    TPreviewRequest R;
    R.Kind = TPreviewRequest::Release;
    if (!FBox.Post(R)) FReleaseDue.store(true, std::memory_order_release);
  }
  // [audio] Whether nothing waits: the common case of every block, two loads.
  bool Idle() const { return FBox.Empty() && !FReleaseDue.load(std::memory_order_relaxed); }
  // [audio] Each request in order, a release left over from a full box last.
  template <class F>
  void Take(F&& Handle) {
    if (!FBox.Empty()) FBox.Drain(Handle);
    if (FReleaseDue.load(std::memory_order_relaxed) && FReleaseDue.exchange(false, std::memory_order_acq_rel)) {
      TPreviewRequest R;
      R.Kind = TPreviewRequest::Release;
      Handle(R);
    }
  }

private:
  TMailbox<TPreviewRequest, 4> FBox;
  std::atomic<bool> FReleaseDue{false};
};
