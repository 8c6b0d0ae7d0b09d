// Controller learning: the learn mode and its target, the notices the audio thread hands to the
// editor (a learned controller, a learned chord, the chord line) and the "MIDI CC Remove" entries.
// [any] as each member says; no lock: the mode and target are atomics and the notices go through
// a single-producer mailbox from [audio] to [ui].
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "klChordCollector.h"
#include "klEditorPlugin.h"
#include "klMailbox.h"

class TMidiCCList;

class TLearning {
public:
  // A notice for the editor's next idle.
  struct TNotice {
    enum TKind : uint8_t { nkNone, nkChordLine, nkLearnedController, nkLearnedChord };
    TKind Kind = nkNone;
    int16_t Parameter = -1;  // the learned controller's parameter, or the learned chord's row
    int32_t Number = 0;      // the controller number, or the chord learn's turn
    TNoteSet Notes;
  };

  TLearnMode Mode() const { return FMode.load(std::memory_order_acquire); }  // [any]
  void SetMode(TLearnMode Mode);  // [any] leaving CC learn forgets the target
  int32_t Target() const { return FTarget.load(std::memory_order_acquire); }  // [any] parameter index, -1 none
  void SetTarget(int32_t Index) { FTarget.store(Index, std::memory_order_release); }  // [ui]

  // [audio] A controller moved while learning with a target: binds it there and returns the
  // target; -1 (nothing bound) without one.
  int32_t LearnController(TMidiCCList& Bindings, int32_t Number);

  // [audio] The notices; false when the mailbox is full and the notice is dropped.
  bool Post(const TNotice& Notice) { return FNotices.Post(Notice); }
  // [ui] Hands every waiting notice to Handle, oldest first.
  template <class F>
  void Drain(F&& Handle) {
    FNotices.Drain(Handle);
  }

  // [ui] The entries of the "MIDI CC Remove" submenu: sorted by the controller number written
  // with three digits, then the parameter name, without regard to case.
  static std::vector<TMidiCCRemoveEntry> RemoveEntries(const TMidiCCList& Bindings);

private:
  std::atomic<TLearnMode> FMode{lmNone};
  std::atomic<int32_t> FTarget{-1};  // parameter index
  TMailbox<TNotice, 64> FNotices;
};
