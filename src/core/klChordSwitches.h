// The twelve chord slots (one per pitch class), the selected slot, the octave switch and the
// note of the sounding chord.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "klIntList.h"
#include "klPublished.h"

class TChordSwitch {
public:
  explicit TChordSwitch(const TReadEpoch* Epoch = nullptr);

  std::string Name;  // [ui]

  // [any] The offsets as one whole version; on [audio] valid until the end of the current call.
  const TklIntList& Notes() const { return FNotes.Read(); }
  // [ui] Replaces all offsets at once.
  void SetNotes(const TklIntList& Notes);

  void Clear();                           // [ui] empty name, no offsets
  void Assign(const TChordSwitch& Other);  // [ui] copies name and offsets
  std::string GetNotesText() const;       // [ui] "0,4,7"
  void SetNotesText(const std::string& Text);  // [ui] reads offsets, keeps Name
  // [ui] Frees replaced offset versions that the reader has finished with.
  void Reclaim() { FNotes.Reclaim(); }

private:
  TPublished<TklIntList> FNotes;
};

class TChordSwitches {
public:
  static constexpr int kCount = 12;
  explicit TChordSwitches(const TReadEpoch* Epoch = nullptr);

  int Count() const { return kCount; }
  TChordSwitch& Items(int Index) { return *FItems[Index]; }
  const TChordSwitch& Items(int Index) const { return *FItems[Index]; }
  TChordSwitch& Current() { return *FItems[SelectedIndex()]; }  // [any]
  const TChordSwitch& Current() const { return *FItems[SelectedIndex()]; }

  // [ui] Default names and offsets, LastNote -1, SelectedIndex 0, OctaveSwitch 7.
  // With KeepLastNote the sounding chord's key stays, so a state loaded while a key is held
  // still lets that key release its chord.
  void Reset(bool KeepLastNote = false);
  // [ui] Reclaim on every slot, e.g. at edit idle.
  void Reclaim();

  int32_t LastNote() const { return FLastNote.load(std::memory_order_relaxed); }
  void SetLastNote(int32_t V) { FLastNote.store(V, std::memory_order_relaxed); }
  int32_t SelectedIndex() const { return FSelectedIndex.load(std::memory_order_relaxed); }
  // Kept inside 0..11 whatever a stored state says.
  void SetSelectedIndex(int32_t V);
  int32_t OctaveSwitch() const { return FOctaveSwitch.load(std::memory_order_relaxed); }
  void SetOctaveSwitch(int32_t V) { FOctaveSwitch.store(V, std::memory_order_relaxed); }

private:
  std::unique_ptr<TChordSwitch> FItems[kCount];
  std::atomic<int32_t> FLastNote{-1};
  std::atomic<int32_t> FSelectedIndex{0};
  std::atomic<int32_t> FOctaveSwitch{7};
};

// Offsets in the slot text format: decimal, hyphen-minus for negatives, joined by "," ("0,4,7").
std::string NotesToText(const TklIntList& Notes);
