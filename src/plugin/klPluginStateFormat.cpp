/*
 * Writes and reads the plug-in's section of the state as nested lists. The section holds one list
 * per note row with one float per row kind, then the octave switch with Transpose, then the
 * selected slot index. After those comes each chord slot as a list of its name and a list of
 * one-integer lists for its notes. Read walks the same structure: it hands parameters to
 * SetParameter by index and puts slot data into Loading. WriteTail and ReadTail carry the
 * parameters from kStoredCount on by name, so a name the reader does not know is simply passed
 * over.
 */
#include "klPluginStateFormat.h"

#include <algorithm>
#include <limits>

#include "klCommon.h"
#include "klParameterTable.h"
#include "klStateStream.h"
#include "klText.h"

namespace {

// A stored real as a parameter value: one beyond the float range becomes the largest float of its
// sign (converting it as it stands is undefined); infinities and NaN stay what they are.
float StoredFloat(double V) {
  // For example, 1e39 gives the largest float and -1e39 its negative, while 1e30 converts
  // unchanged.
  constexpr double Largest = std::numeric_limits<float>::max();
  if (V > Largest && V != std::numeric_limits<double>::infinity()) return std::numeric_limits<float>::max();
  if (V < -Largest && V != -std::numeric_limits<double>::infinity()) return -std::numeric_limits<float>::max();
  return static_cast<float>(V);
}

// Index of Transpose in the value table, looked up at compile time.
constexpr int kTransposeIndex = TParameterTable::IndexOf(TParameterId::Transpose());

}  // namespace

void TPluginStateFormat::Write(TStateWriter& W, const TVSTParameterValues& Values, const TChordSetup& Setup) {
  W.WriteListBegin();
  // Every row is written. Read accepts fewer rows than kRowCount and raises on more.
  for (int Row = 0; Row < TParameterTable::kRowCount; ++Row) {
    W.WriteListBegin();
    for (int Kind = 0; Kind < rkKindCount; ++Kind)
      W.WriteFloat(Values.Items(TParameterTable::IndexOf(TParameterId::Note(Row, static_cast<TRowKind>(Kind)))).Value());
    W.WriteListEnd();
  }
  W.WriteListEnd();
  W.WriteListBegin();
  // Written as a float and read back rounded to an integer.
  W.WriteFloat(Setup.OctaveSwitch);
  W.WriteFloat(Values.Items(kTransposeIndex).Value());
  W.WriteListEnd();
  W.WriteListBegin();
  W.WriteInteger(Setup.SelectedIndex);
  W.WriteListEnd();
  W.WriteListBegin();
  // Every slot is written, empty or not.
  for (const TChordSwitch& S : Setup.Slots) {
    W.WriteListBegin();
    W.WriteListBegin();
    W.WriteString(S.Name);
    W.WriteListEnd();
    W.WriteListBegin();
    const TklIntList& Notes = S.Notes();
    for (int i = 0; i < Notes.Count(); ++i) {
      W.WriteListBegin();
      // Each note sits in a list of its own, and Read expects exactly that.
      W.WriteInteger(Notes[i]);
      W.WriteListEnd();
    }
    W.WriteListEnd();
    W.WriteListEnd();
  }
  W.WriteListEnd();
}

void TPluginStateFormat::Read(TStateReader& R, const std::string& Version, TChordSetup& Loading,
                              const std::function<void(int Index, float Value)>& SetParameter) {
  // Bodies before 1.10 have no list level of their own around the note rows.
  bool Current = Utf8ToUtf16(Version) >= std::u16string(u"1.10");
  // Opens the section's outer list only in the newer layout; the matching close is the last step
  // of Read.
  if (Current) R.ReadListBegin();
  // The stored state names its rows: one the plug-in does not have is an error of the state.
  for (int Row = 0; !R.EndOfList(); ++Row) {
    R.ReadListBegin();
    for (int Kind = 0; Kind < rkKindCount; ++Kind) {
      // The value is read before the row is checked. A row beyond the table therefore raises at
      // its first kind, and the message names that row and kind.
      float Value = StoredFloat(R.ReadFloat());
      if (Row >= TParameterTable::kRowCount)
        throw EklError("Unknown parameter name: " + TParameterTable::RowName(Row, static_cast<TRowKind>(Kind)));
      SetParameter(TParameterTable::IndexOf(TParameterId::Note(Row, static_cast<TRowKind>(Kind))), Value);
    }
    R.ReadListEnd();
  }
  R.ReadListEnd();

  R.ReadListBegin();
  Loading.OctaveSwitch = RoundInt(R.ReadFloat());
  SetParameter(kTransposeIndex, StoredFloat(R.ReadFloat()));
  R.ReadListEnd();

  R.ReadListBegin();
  Loading.SelectedIndex = R.ReadInteger();
  R.ReadListEnd();

  R.ReadListBegin();
  for (int Slot = 0; !R.EndOfList(); ++Slot) {
    R.ReadListBegin();
    R.ReadListBegin();
    // Checked after the slot's lists are opened; a slot at index kCount or beyond raises with that
    // index in the message.
    if (Slot >= TChordSetup::kCount) throw EklError("List index out of bounds (" + std::to_string(Slot) + ")");
    TChordSwitch& S = Loading.Slots[Slot];
    S.Name = R.ReadString();
    R.ReadListEnd();
    // The slot is emptied before its notes are read, so a failure partway leaves no notes rather
    // than the former ones; the name is already replaced by then.
    S.SetNotes(TklIntList());
    TklIntList Notes;
    R.ReadListBegin();
    while (!R.EndOfList()) {
      R.ReadListBegin();
      Notes.Add(R.ReadInteger());
      R.ReadListEnd();
    }
    R.ReadListEnd();
    S.SetNotes(Notes);
    R.ReadListEnd();
  }
  if (Current) R.ReadListEnd();
}

void TPluginStateFormat::WriteTail(TStateWriter& W, const TVSTParameterValues& Values) {
  // Bounded by both counts, so only parameters present in both the value table and the parameter
  // table are written.
  const int Count = std::min<int>(Values.Count(), TParameterTable::kCount);
  bool Any = false;
  // This first pass only decides whether any tail list is written at all.
  for (int i = TParameterTable::kStoredCount; i < Count; ++i) Any |= Values.Items(i).Value() != Values.Items(i).DefaultValue;
  if (!Any) return;
  W.WriteListBegin();
  for (int i = TParameterTable::kStoredCount; i < Count; ++i) {
    const TVSTParameterValue& V = Values.Items(i);
    // Parameters exactly equal to their defaults are left out, so ReadTail leaves them as they
    // stand.
    if (V.Value() == V.DefaultValue) continue;
    W.WriteListBegin();
    W.WriteString(V.Name);
    W.WriteFloat(V.Value());
    W.WriteListEnd();
  }
  W.WriteListEnd();
}

void TPluginStateFormat::ReadTail(TStateReader& R, const std::function<void(int Index, float Value)>& SetParameter) {
  const auto& All = TParameterTable::All();
  R.ReadListBegin();
  while (!R.EndOfList()) {
    R.ReadListBegin();
    const std::string Name = R.ReadString();
    const float Value = StoredFloat(R.ReadFloat());
    R.ReadListEnd();
    // Every parameter from kStoredCount on whose name matches gets the value; a name that matches
    // none is dropped without error.
    for (int i = TParameterTable::kStoredCount; i < TParameterTable::kCount; ++i)
      if (All[static_cast<size_t>(i)].Name == Name) SetParameter(i, Value);
  }
  R.ReadListEnd();
}
