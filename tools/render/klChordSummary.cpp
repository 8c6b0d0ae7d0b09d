/*
 * Turns a render's incoming and outgoing events into a readable report. Group pairs each played
 * incoming key with the note-ons sent after it, ChordName names each group by its intervals
 * against the chord dictionary, and Text formats the counts and chords as aligned lines.
 */
#include "klChordSummary.h"

#include <algorithm>
#include <cstdio>

#include "klChordList.h"

namespace {

// A note-on with velocity zero counts as a note-off.
bool IsNoteOn(const TRenderedEvent& E) { return (E.Status & 0xF0) == 0x90 && E.Data2 > 0; }

// Intervals above the lowest note: 64, 60, 67 give 0, 4, 7.
std::vector<int> Intervals(std::vector<int> Notes) {
  std::sort(Notes.begin(), Notes.end());
  const int Lowest = Notes.empty() ? 0 : Notes.front();
  for (int& N : Notes) N -= Lowest;
  return Notes;
}

std::vector<int> Offsets(const TChordListItem& Item) {
  std::vector<int> Offsets(Item.Notes.Items().begin(), Item.Notes.Items().end());
  std::sort(Offsets.begin(), Offsets.end());
  return Offsets;
}

std::string Padded(std::string S, size_t Width) {
  if (S.size() < Width) S.append(Width - S.size(), ' ');
  return S;
}

}  // namespace

std::string NoteName(int Note) {
  static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  if (Note < 0 || Note > 127) return "?";
  // Octave numbers start at -1 for note 0, so 60 gives C4 and 61 gives C#4.
  return kNames[Note % 12] + std::to_string(Note / 12 - 1);
}

std::string ChordName(const std::vector<int>& Notes) {
  if (Notes.size() == 1) return "single note";
  const std::vector<int> Wanted = Intervals(Notes);
  // Built once: the dictionary never changes.
  static const TChordList Dictionary;
  for (int i = 0; i < Dictionary.Count(); ++i)
    if (Offsets(Dictionary.Items(i)) == Wanted) return Dictionary.Items(i).Name;
  return "custom";
}

TChordSummary::TChordSummary(const std::vector<TRenderedEvent>& In, const std::vector<TRenderedEvent>& Out)
    : FInCount(In.size()), FOutCount(Out.size()) {
  Group(In, Out);
}

// A chord's notes are the note-ons sent from the block of its incoming note-on until the block
// of the next playing key: a new chord drops whatever its predecessor still had waiting.
void TChordSummary::Group(const std::vector<TRenderedEvent>& In, const std::vector<TRenderedEvent>& Out) {
  std::vector<const TRenderedEvent*> Keys;
  for (const TRenderedEvent& E : In)
    if (IsNoteOn(E) && E.Block >= 0 && !IsSwitchKey(E.Data1)) Keys.push_back(&E);
  // The sort is stable, so keys in the same block keep their order, and the later one collects all
  // of that block's notes.
  std::stable_sort(Keys.begin(), Keys.end(),
                   [](const TRenderedEvent* A, const TRenderedEvent* B) { return A->Block < B->Block; });
  std::vector<TPlayedChord> Chords(Keys.size());
  size_t k = 0;
  for (const TRenderedEvent& E : Out) {
    if (!IsNoteOn(E)) continue;
    while (k < Keys.size() && Keys[k]->Block <= E.Block) ++k;
    if (k > 0) Chords[k - 1].Notes.push_back(E.Data1);
  }
  for (size_t i = 0; i < Keys.size(); ++i) {
    if (Chords[i].Notes.empty()) continue;  // every note out of range
    TPlayedChord& C = Chords[i];
    C.Tick = Keys[i]->Tick;
    C.Key = Keys[i]->Data1;
    std::sort(C.Notes.begin(), C.Notes.end());
    C.Name = ChordName(C.Notes);
    FChords.push_back(std::move(C));
  }
}

std::string TChordSummary::Text() const {
  std::string S = "Events in: " + std::to_string(FInCount) + ", out: " + std::to_string(FOutCount) + "\n";
  S += "Chords played: " + std::to_string(FChords.size()) + "\n";
  for (const TPlayedChord& C : FChords) {
    char Tick[32];
    // Right-aligned in eight columns so the rows line up.
    std::snprintf(Tick, sizeof Tick, "%8lld", static_cast<long long>(C.Tick));
    std::string Notes;
    for (int N : C.Notes) Notes += (Notes.empty() ? "" : " ") + NoteName(N);
    S += "  tick " + std::string(Tick) + "  " + Padded(NoteName(C.Key), 4) + "  " + Padded(C.Name, 14) + "  " +
         Notes + "\n";
  }
  return S;
}
