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

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

std::string TrimBlanks(const std::string& S) {
  size_t First = 0, Last = S.size();
  while (First < Last && IsBlank(S[First])) ++First;
  while (Last > First && IsBlank(S[Last - 1])) --Last;
  return S.substr(First, Last - First);
}

// Comma-separated fields; commas inside double quotes do not split, outer quotes are dropped.
std::vector<std::string> SplitNoteFields(const std::string& S) {
  std::vector<std::string> Fields;
  std::string Field;
  bool InQuotes = false;
  auto Finish = [&] {
    if (!Field.empty() && Field.front() == '"') Field.erase(0, 1);
    if (!Field.empty() && Field.back() == '"') Field.pop_back();
    Fields.push_back(Field);
    Field.clear();
  };
  for (char C : S) {
    if (C == '"') InQuotes = !InQuotes;
    if (C == ',' && !InQuotes)
      Finish();
    else
      Field += C;
  }
  Finish();
  return Fields;
}

// Optional sign and decimal digits; anything else, or a value too long to hold, is out of range.
int32_t FieldValue(const std::string& Field) {
  size_t I = 0;
  bool Negative = false;
  if (I < Field.size() && (Field[I] == '+' || Field[I] == '-')) Negative = Field[I++] == '-';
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
  for (char& C : S)
    if (C == ' ') C = ',';
  TklIntList Notes;
  for (const std::string& Field : SplitNoteFields(TrimBlanks(S))) {
    int32_t Value = FieldValue(Field);
    if (Value >= -kMaxOffset && Value <= kMaxOffset) Notes.Add(Value);
  }
  return Notes;
}

}  // namespace

std::string NotesToText(const TklIntList& Notes) {
  std::string Text;
  for (int I = 0; I < Notes.Count(); ++I) {
    if (I > 0) Text += ',';
    Text += std::to_string(Notes[I]);
  }
  return Text;
}

TChordSwitch::TChordSwitch(const TReadEpoch* Epoch) : FNotes(std::make_unique<TklIntList>(), Epoch) {}

void TChordSwitch::SetNotes(const TklIntList& Notes) { FNotes.Publish(std::make_unique<TklIntList>(Notes)); }

void TChordSwitch::Clear() {
  Name.clear();
  SetNotes(TklIntList());
}

void TChordSwitch::Assign(const TChordSwitch& Other) {
  Name = Other.Name;
  SetNotes(Other.Notes());
}

std::string TChordSwitch::GetNotesText() const { return NotesToText(Notes()); }

void TChordSwitch::SetNotesText(const std::string& Text) { SetNotes(ParseNotesText(Text)); }

TChordSwitches::TChordSwitches(const TReadEpoch* Epoch) {
  for (auto& Item : FItems) Item = std::make_unique<TChordSwitch>(Epoch);
  Reset();
}

void TChordSwitches::Reset(bool KeepLastNote) {
  if (!KeepLastNote) SetLastNote(-1);
  SetSelectedIndex(0);
  SetOctaveSwitch(7);
  for (int I = 0; I < kCount; ++I) {
    const TDefaultSlot& Row = kDefaultSlots[I];
    TklIntList Notes;
    for (int K = 0; K < Row.Count; ++K) Notes.Add(Row.Notes[K]);
    FItems[I]->Name = Row.Name;
    FItems[I]->SetNotes(Notes);  // one publication per slot, not a cleared one first
  }
}

void TChordSwitches::Reclaim() {
  for (auto& Item : FItems) Item->Reclaim();
}

void TChordSwitches::SetSelectedIndex(int32_t V) {
  FSelectedIndex.store(Clamp(V, 0, kCount - 1), std::memory_order_relaxed);
}
