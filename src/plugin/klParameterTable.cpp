/*
 * Builds the parameter table once from a description of each row kind: five note rows of six kinds
 * each, then Transpose and the three choice settings. Indexes follow the order of the pushes,
 * which matches TParameterTable::IndexOf. It also turns values into the host's text and maps the
 * delay parameters' 0..1000 onto note-value steps.
 */
#include "klParameterTable.h"

#include <algorithm>
#include <cmath>

#include "klCommon.h"

namespace {

struct TRowKindRow {
  const char* Suffix;       // after "NoteN"
  const char* ShortSuffix;  // after "NoteN" in the short label
  float Min, Max;
  TParameterDisplay Display;
};

// Indexed by TRowKind, so its entries must follow that enum's order.
const TRowKindRow kRowKinds[rkKindCount] = {
    {" Start", " S", 0, 1000, TParameterDisplay::Milliseconds},
    {" Start Random", " S", 0, 1000, TParameterDisplay::Milliseconds},
    {" End", " E", 0, 1000, TParameterDisplay::Milliseconds},
    {" End Random", " E", 0, 1000, TParameterDisplay::Milliseconds},
    {" Velocity Scale", " V", -100, 100, TParameterDisplay::Percent},
    {" Velocity Random", " V", 0, 200, TParameterDisplay::Plain},
};

std::vector<TParameterInfo> MakeTable() {
  std::vector<TParameterInfo> Table;
  // The table is filled row by row: row 0 takes indexes 0..5 and row 1 takes 6..11, so Note2 End
  // Random is 1*6+3 = 9, as IndexOf computes.
  for (int Row = 0; Row < TParameterTable::kRowCount; ++Row)
    for (int K = 0; K < rkKindCount; ++K) {
      const TRowKindRow& R = kRowKinds[K];
      const TRowKind Kind = static_cast<TRowKind>(K);
      Table.push_back({TParameterId::Note(Row, Kind), static_cast<int>(Table.size()), TParameterTable::RowName(Row, Kind),
                       "Note" + std::to_string(Row + 1) + R.ShortSuffix, R.Min, R.Max, Row, R.Display, {}});
    }
  // Transpose takes index 30, right after the 5*6 row parameters, and is the last of the
  // kStoredCount parameters.
  Table.push_back({TParameterId::Transpose(), static_cast<int>(Table.size()), "Transpose", "Transpo", -36, 36, 0,
                   TParameterDisplay::Signed, {}});
  // Settings that came after the stored rows: each a choice, its default the first.
  Table.push_back({TParameterId::Of(gkDelayUnit), static_cast<int>(Table.size()), "Delay Unit", "DlyUnit", 0, 1, 0,
                   TParameterDisplay::Choice, {"ms", "Notes"}});
  // The range runs 0..stCount-1, so each TStrum value has its choice text, listed in the enum's
  // order.
  Table.push_back({TParameterId::Of(gkStrum), static_cast<int>(Table.size()), "Strum", "Strum", 0, stCount - 1, 0,
                   TParameterDisplay::Choice, {"Off", "Up", "Down", "Up/Down", "Random"}});
  Table.push_back({TParameterId::Of(gkProgramSlots), static_cast<int>(Table.size()), "Program Change Slots",
                   "PrgSlot", 0, 1, 0, TParameterDisplay::Choice, {"Off", "On"}});
  return Table;
}

}  // namespace

const std::vector<TParameterInfo>& TParameterTable::All() {
  // A function-local static, initialised once even when it is first reached from several threads,
  // and shared by every caller.
  static const std::vector<TParameterInfo> Table = MakeTable();
  return Table;
}

std::string TParameterTable::RowName(int Row, TRowKind Kind) {
  // Row is not checked, so rows beyond the table still get names such as "Note7 Start"; Kind must
  // be below rkKindCount.
  return "Note" + std::to_string(Row + 1) + kRowKinds[Kind].Suffix;
}

std::string TParameterTable::DisplayText(TParameterDisplay Display, int32_t Value) {
  switch (Display) {
    case TParameterDisplay::Milliseconds: return IntToText8(Value, false) + " ms";
    case TParameterDisplay::Percent: return IntToText8(Value, true) + "%";
    case TParameterDisplay::Plain: return IntToText8(Value, false);
    case TParameterDisplay::Signed: return IntToText8(Value, true);
    case TParameterDisplay::Choice: break;
  }
  // Choice has no text of its own here and falls back to the plain number; TextOf looks up the
  // choice's name before it gets this far.
  return IntToText8(Value, false);
}

std::string TParameterTable::TextOf(const TParameterInfo& Info, float Value) {
  const int32_t Rounded = RoundInt(Value);
  if (Info.Display == TParameterDisplay::Choice) {
    // The value is offset by Min and clamped into the list, so an out-of-range value still names a
    // choice: Strum at 4.6 rounds to 5, clamps to 4 and gives "Random".
    const int32_t Choice = std::clamp<int32_t>(Rounded - static_cast<int32_t>(Info.Min), 0,
                                               static_cast<int32_t>(Info.Choices.size()) - 1);
    return Info.Choices[static_cast<size_t>(Choice)];
  }
  return DisplayText(Info.Display, Rounded);
}

// ---- note values ------------------------------------------------------------------------------

namespace {

// One step of a delay in note values: its length in quarter-note beats and its label.
struct TNoteValueRow {
  double Beats;
  const char* Text;
};
// By length: a triplet is two thirds of its note, a dotted note one and a half.
const TNoteValueRow kNoteValueRows[TNoteValues::kCount] = {
    {0, "0"},           {1.0 / 24, "1/64T"}, {1.0 / 16, "1/64"}, {1.0 / 12, "1/32T"}, {3.0 / 32, "1/64D"},
    {1.0 / 8, "1/32"},  {1.0 / 6, "1/16T"},  {3.0 / 16, "1/32D"}, {1.0 / 4, "1/16"},  {1.0 / 3, "1/8T"},
    {3.0 / 8, "1/16D"}, {1.0 / 2, "1/8"},    {2.0 / 3, "1/4T"},  {3.0 / 4, "1/8D"},   {1, "1/4"},
    {4.0 / 3, "1/2T"},  {3.0 / 2, "1/4D"},   {2, "1/2"},         {8.0 / 3, "1/1T"},   {3, "1/2D"},
    {4, "1/1"},
};

}  // namespace

int TNoteValues::IndexOf(float Value) {
  // Zero and below map to step 0, the delay of none.
  if (!(Value > 0)) return 0;  // NaN too
  // Rounds to the nearest step of 50 and caps at the last one: 375 gives floor(7.5+0.5) = 8,
  // "1/16", and 1000 gives 20, "1/1".
  return static_cast<int>(std::min<double>(std::floor(Value / kStep + 0.5), kCount - 1));
}

// Indexes out of range clamp to the ends instead of reading past the table.
double TNoteValues::Beats(int Index) { return kNoteValueRows[std::clamp(Index, 0, kCount - 1)].Beats; }

const std::string& TNoteValues::Text(int Index) {
  // Built once from the row labels so that a reference can be returned.
  static const std::vector<std::string> Texts = [] {
    std::vector<std::string> T;
    for (const TNoteValueRow& R : kNoteValueRows) T.emplace_back(R.Text);
    return T;
  }();
  return Texts[static_cast<size_t>(std::clamp(Index, 0, kCount - 1))];
}
