/*
 * Keeps the twelve chord slots as whole versions that are never changed once published. Writers
 * copy the current TChordSetup, change the copy and publish it under FWriters. The audio side
 * reads the version it took in EnterCall. The selected slot lives apart, in one 64-bit atomic
 * holding a tag and an index. SelectedIn trusts that word only when its tag equals the version's
 * SelectionTag, and otherwise uses the version's own SelectedIndex. Publish hands out a new tag
 * and Edit keeps the current one.
 */
#include "klChordSwitches.h"

#include <vector>

#include "klCommon.h"

namespace {

constexpr int32_t kNotANumber = 999;  // what an unreadable field counts as; always dropped
constexpr int32_t kMaxOffset = 127;

struct TDefaultSlot {
  const char* Name;
  int Count;
  int32_t Notes[5];
};

// One row per slot; the last slot holds "No Chord" with no offsets.
constexpr TDefaultSlot kDefaultSlots[TChordSwitches::kCount] = {
    {"Major", 3, {0, 4, 7}},
    {"Sus 2", 3, {0, 2, 7}},
    {"Minor", 3, {0, 3, 7}},
    {"Sus 4", 3, {0, 5, 7}},
    {"Major 7", 4, {0, 4, 7, 11}},
    {"Minor 7", 4, {0, 3, 7, 10}},
    {"Major 6", 4, {0, 4, 7, 9}},
    {"Dominant 7", 4, {0, 4, 7, 10}},
    {"Major 9", 5, {0, 4, 7, 11, 14}},
    {"Add 9", 4, {0, 4, 7, 14}},
    {"Minor 9", 5, {0, 3, 7, 10, 14}},
    {"No Chord", 0, {}},
};

// Comma-separated fields; commas inside double quotes do not split, outer quotes are dropped.
std::vector<std::string> SplitNoteFields(const std::string& S) {
  // Quoted commas stay inside the field: 0,"4,7" gives "0" and "4,7".
  std::vector<std::string> Fields;
  std::string Field;
  bool InQuotes = false;
  auto Finish = [&] {
    // Only one quote at each end is removed.
    if (!Field.empty() && Field.front() == '"') Field.erase(0, 1);
    if (!Field.empty() && Field.back() == '"') Field.pop_back();
    Fields.push_back(Field);
    Field.clear();
  };
  for (char C : S) {
    // A quote toggles the state and is still added to the field.
    if (C == '"') InQuotes = !InQuotes;
    if (C == ',' && !InQuotes)
      Finish();
    else
      Field += C;
  }
  // Always runs, so empty input gives one empty field and a trailing comma adds one; both are
  // later dropped by FieldValue.
  Finish();
  return Fields;
}

// Optional sign and decimal digits; anything else, or a value too long to hold, is out of range.
int32_t FieldValue(const std::string& Field) {
  size_t I = 0;
  bool Negative = false;
  if (I < Field.size() && (Field[I] == '+' || Field[I] == '-')) Negative = Field[I++] == '-';
  // An empty field or a lone sign counts as unreadable.
  if (I == Field.size()) return kNotANumber;
  int32_t Value = 0;
  for (; I < Field.size(); ++I) {
    if (Field[I] < '0' || Field[I] > '9') return kNotANumber;
    // Saturates so that a long digit run stays out of range without overflowing.
    if (Value <= kMaxOffset) Value = Value * 10 + (Field[I] - '0');
  }
  return Negative ? -Value : Value;
}

TklIntList ParseNotesText(const std::string& Text) {
  std::string S = Text;
  // Spaces become commas, so "0 4 7" reads like "0,4,7"; the empty fields from repeated separators
  // are dropped.
  for (char& C : S)
    if (C == ' ') C = ',';
  TklIntList Notes;
  for (const std::string& Field : SplitNoteFields(TrimBlanks(S))) {
    int32_t Value = FieldValue(Field);
    // Offsets from -127 to 127 are kept in the order written, duplicates included.
    if (Value >= -kMaxOffset && Value <= kMaxOffset) Notes.Add(Value);
  }
  return Notes;
}

}  // namespace

std::string NotesToText(const TklIntList& Notes) {
  // No spaces are written, and an empty list gives empty text.
  std::string Text;
  for (int I = 0; I < Notes.Count(); ++I) {
    if (I > 0) Text += ',';
    Text += std::to_string(Notes[I]);
  }
  return Text;
}

void TChordSwitch::Clear() {
  Name.clear();
  FNotes.Clear();
}

void TChordSwitch::Assign(const TChordSwitch& Other) {
  Name = Other.Name;
  FNotes = Other.FNotes;
}

std::string TChordSwitch::GetNotesText() const { return NotesToText(FNotes); }

void TChordSwitch::SetNotesText(const std::string& Text) { FNotes = ParseNotesText(Text); }

TChordSetup TChordSetup::Defaults() {
  TChordSetup S;
  for (int I = 0; I < kCount; ++I) {
    const TDefaultSlot& Row = kDefaultSlots[I];
    S.Slots[I].Name = Row.Name;
    TklIntList Notes;
    for (int K = 0; K < Row.Count; ++K) Notes.Add(Row.Notes[K]);
    S.Slots[I].SetNotes(Notes);
  }
  return S;
}

TChordSwitches::TChordSwitches(const TReadEpoch* Epoch)
    : FSetup(std::make_unique<TChordSetup>(TChordSetup::Defaults()), Epoch) {
  // The first version is the defaults, and FPlaying already points at it, so Playing() is usable
  // before any EnterCall.
  FPlaying = &FSetup.Read();
}

void TChordSwitches::SelectPlaying(int32_t Index) {
  // Stamped with the tag of the version being played, so once a newer version is published this
  // choice no longer counts in it. The index is clamped: 15 gives 11.
  FSelection.store(SelectionWord(FPlaying->SelectionTag, Clamp(Index, 0, kCount - 1)), std::memory_order_release);
}

int32_t TChordSwitches::SelectedIn(const TChordSetup& Setup) const {
  // High 32 bits hold the tag and low 32 the index: tag 3 with slot 5 is 0x0000000300000005. At
  // start both the word and the defaults' tag are 0, so slot 0 is read from the word.
  const uint64_t W = FSelection.load(std::memory_order_acquire);
  return static_cast<uint32_t>(W >> 32) == Setup.SelectionTag ? static_cast<int32_t>(static_cast<uint32_t>(W))
                                                              : Setup.SelectedIndex;
}

TChordSetup TChordSwitches::Copy() const {
  std::lock_guard<std::mutex> Lock(FWriters);
  TChordSetup S = FSetup.Read();
  // Folds the live selection into the copy, so the copy stands on its own.
  S.SelectedIndex = SelectedIn(S);
  return S;
}

const TChordSwitch TChordSwitches::Items(int Index) const {
  std::lock_guard<std::mutex> Lock(FWriters);
  // Returned by value, so the caller holds nothing that points into a version Reclaim may later
  // free.
  return FSetup.Read().Slots[Index];
}

int32_t TChordSwitches::SelectedIndex() const {
  std::lock_guard<std::mutex> Lock(FWriters);
  return SelectedIn(FSetup.Read());
}

int32_t TChordSwitches::OctaveSwitch() const {
  std::lock_guard<std::mutex> Lock(FWriters);
  return FSetup.Read().OctaveSwitch;
}

void TChordSwitches::Publish(const TChordSetup& Next) {
  auto Version = std::make_unique<TChordSetup>(Next);
  // Clamped before publishing: -3 gives 0.
  Version->SelectedIndex = Clamp(Version->SelectedIndex, 0, kCount - 1);
  std::lock_guard<std::mutex> Lock(FWriters);
  // A new tag makes a switch key pressed in an older version count no more.
  Version->SelectionTag = ++FLastTag;
  FSetup.Publish(std::move(Version));
}

void TChordSwitches::Reset(bool KeepLastNote) {
  // The last note is cleared before the defaults are published.
  if (!KeepLastNote) SetLastNote(-1);
  Publish(TChordSetup::Defaults());
}

template <class F>
void TChordSwitches::Edit(F&& Change) {
  // Copy, change and publish all happen under the lock, so two edits cannot drop each other's
  // change.
  std::lock_guard<std::mutex> Lock(FWriters);
  // The copy keeps the current tag, so a switch key pressed meanwhile still holds in the new version.
  auto Version = std::make_unique<TChordSetup>(FSetup.Read());
  Change(*Version);
  FSetup.Publish(std::move(Version));
}

void TChordSwitches::SetSlot(int Index, const TChordSwitch& Slot) {
  // Index must be 0 to 11; the slot writers use it without a check.
  Edit([&](TChordSetup& S) { S.Slots[Index] = Slot; });
}

void TChordSwitches::SetName(int Index, const std::string& Name) {
  Edit([&](TChordSetup& S) { S.Slots[Index].Name = Name; });
}

void TChordSwitches::SetNotes(int Index, const TklIntList& Notes) {
  Edit([&](TChordSetup& S) { S.Slots[Index].SetNotes(Notes); });
}

void TChordSwitches::SetNotesText(int Index, const std::string& Text) {
  // Parsed before Edit, outside the lock.
  TklIntList Notes = ParseNotesText(Text);
  SetNotes(Index, Notes);
}

void TChordSwitches::SetSlots(const TChordSetup& Edited) {
  Edit([&](TChordSetup& S) {
    // SelectedIndex and SelectionTag are kept from the current version.
    for (int i = 0; i < kCount; ++i) S.Slots[i] = Edited.Slots[i];
    S.OctaveSwitch = Edited.OctaveSwitch;
  });
}

void TChordSwitches::SetOctaveSwitch(int32_t V) {
  Edit([&](TChordSetup& S) { S.OctaveSwitch = V; });
}

void TChordSwitches::SetSelectedIndex(int32_t V) {
  std::lock_guard<std::mutex> Lock(FWriters);
  // Stamped with the published version's tag and not published itself, so the choice holds until
  // the next Publish.
  FSelection.store(SelectionWord(FSetup.Read().SelectionTag, Clamp(V, 0, kCount - 1)), std::memory_order_release);
}

void TChordSwitches::Reclaim() {
  // Taken under the writers' lock so freeing never overlaps a publication.
  std::lock_guard<std::mutex> Lock(FWriters);
  FSetup.Reclaim();
}
