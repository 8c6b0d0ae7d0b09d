#include "klParameterTable.h"

#include "klCommon.h"

namespace {

struct TRowKindRow {
  const char* Suffix;       // after "NoteN"
  const char* ShortSuffix;  // after "NoteN" in the short label
  float Min, Max;
  TParameterDisplay Display;
};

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
  for (int Row = 0; Row < TParameterTable::kRowCount; ++Row)
    for (int K = 0; K < rkKindCount; ++K) {
      const TRowKindRow& R = kRowKinds[K];
      const TRowKind Kind = static_cast<TRowKind>(K);
      Table.push_back({TParameterId::Note(Row, Kind), static_cast<int>(Table.size()), TParameterTable::RowName(Row, Kind),
                       "Note" + std::to_string(Row + 1) + R.ShortSuffix, R.Min, R.Max, Row, R.Display});
    }
  Table.push_back({TParameterId::Transpose(), static_cast<int>(Table.size()), "Transpose", "Transpo", -36, 36, 0,
                   TParameterDisplay::Signed});
  return Table;
}

}  // namespace

const std::vector<TParameterInfo>& TParameterTable::All() {
  static const std::vector<TParameterInfo> Table = MakeTable();
  return Table;
}

std::string TParameterTable::RowName(int Row, TRowKind Kind) {
  return "Note" + std::to_string(Row + 1) + kRowKinds[Kind].Suffix;
}

std::string TParameterTable::DisplayText(TParameterDisplay Display, int32_t Value) {
  switch (Display) {
    case TParameterDisplay::Milliseconds: return IntToText8(Value, false) + " ms";
    case TParameterDisplay::Percent: return IntToText8(Value, true) + "%";
    case TParameterDisplay::Plain: return IntToText8(Value, false);
    case TParameterDisplay::Signed: return IntToText8(Value, true);
  }
  return IntToText8(Value, false);
}
