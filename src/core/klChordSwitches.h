// The twelve chord slots (one per pitch class), the selected slot, the octave switch and the
// note of the sounding chord.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "klIntList.h"
#include "klPublished.h"

// One slot as a plain value: a name and its ordered offsets.
class TChordSwitch {
public:
  std::string Name;

  const TklIntList& Notes() const { return FNotes; }
  void SetNotes(const TklIntList& Notes) { FNotes = Notes; }

  void Clear();                                // empty name, no offsets
  void Assign(const TChordSwitch& Other);      // copies name and offsets
  std::string GetNotesText() const;            // "0,4,7"
  void SetNotesText(const std::string& Text);  // reads offsets, keeps Name
  bool operator==(const TChordSwitch& Other) const { return Name == Other.Name && FNotes == Other.FNotes; }

private:
  TklIntList FNotes;
};

// Everything a key plays from, as one whole version: the slots, the octave switch and the slot
// selected when the version was made.
struct TChordSetup {
  static constexpr int kCount = 12;
  TChordSwitch Slots[kCount];
  int32_t OctaveSwitch = 7;
  int32_t SelectedIndex = 0;
  // Which publication of a selected slot this version carries; set when it is published, so that
  // a switch key pressed on [audio] since then counts, and one pressed before a load does not.
  uint32_t SelectionTag = 0;

  static TChordSetup Defaults();  // default names and offsets, slot 0, octave switch 7
};

// The audio thread reads the current version through one pointer per call and never waits;
// writers build a new version apart and publish it whole, serialised among themselves by a
// mutex that the audio thread never takes. Old versions are freed on the writers' side.
class TChordSwitches {
public:
  static constexpr int kCount = TChordSetup::kCount;
  explicit TChordSwitches(const TReadEpoch* Epoch = nullptr);

  int Count() const { return kCount; }

  // ---- [audio], inside a call bracketed by the read epoch ----------------------------------
  // Takes the version the call plays from; it stays valid until the call ends.
  void EnterCall() { FPlaying = &FSetup.Read(); }
  const TChordSetup& Playing() const { return *FPlaying; }
  int32_t PlayingIndex() const { return SelectedIn(*FPlaying); }
  const TChordSwitch& Current() const { return FPlaying->Slots[PlayingIndex()]; }
  // A switch key: selects a slot of the version being played, without publishing.
  void SelectPlaying(int32_t Index);

  // ---- [any] but [audio]: whole copies, taken under the writers' mutex ---------------------
  TChordSetup Copy() const;  // SelectedIndex counts a switch key pressed since publication
  const TChordSwitch Items(int Index) const;  // a copy: edits go through the writers below
  int32_t SelectedIndex() const;
  int32_t OctaveSwitch() const;

  // ---- [any] but [audio]: writers -----------------------------------------------------------
  // Replaces everything, the selected slot included, in one step.
  void Publish(const TChordSetup& Next);
  // Defaults in one step. With KeepLastNote the sounding chord's key stays, so that a key held
  // meanwhile still releases its chord.
  void Reset(bool KeepLastNote = false);
  // One slot or the octave switch changed, the rest (and the selected slot) kept.
  void SetSlot(int Index, const TChordSwitch& Slot);
  void SetName(int Index, const std::string& Name);
  void SetNotes(int Index, const TklIntList& Notes);
  void SetNotesText(int Index, const std::string& Text);
  // Every slot and the octave switch as edited, in one step; the selected slot stays.
  void SetSlots(const TChordSetup& Edited);
  void SetOctaveSwitch(int32_t V);
  // Kept inside 0..11 whatever a stored state says.
  void SetSelectedIndex(int32_t V);
  // Frees replaced versions that the audio thread has finished with (at edit idle).
  void Reclaim();

  // [any] The key of the sounding chord, which [audio] keeps; -1 for none.
  int32_t LastNote() const { return FLastNote.load(std::memory_order_relaxed); }
  void SetLastNote(int32_t V) { FLastNote.store(V, std::memory_order_relaxed); }

private:
  static uint64_t SelectionWord(uint32_t Tag, int32_t Index) {
    return (static_cast<uint64_t>(Tag) << 32) | static_cast<uint32_t>(Index);
  }
  int32_t SelectedIn(const TChordSetup& Setup) const;
  template <class F>
  void Edit(F&& Change);  // copy, change, publish, keeping the selection

  mutable std::mutex FWriters;
  TPublished<TChordSetup> FSetup;
  uint32_t FLastTag = 0;            // under FWriters
  const TChordSetup* FPlaying;      // [audio]
  // The slot a switch key chose, with the SelectionTag of the version it was chosen in.
  std::atomic<uint64_t> FSelection{0};
  std::atomic<int32_t> FLastNote{-1};
};

// Offsets in the slot text format: decimal, hyphen-minus for negatives, joined by "," ("0,4,7").
std::string NotesToText(const TklIntList& Notes);
