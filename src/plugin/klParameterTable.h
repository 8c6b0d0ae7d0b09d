// The plug-in's parameters, made in one place: each one's identity, index, name, short label,
// range and display. The names are the keys the stored state, the controller bindings and the
// lookups by name use; everything else addresses a parameter by its identity.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a note row's parameter sets, in parameter order within a row.
enum TRowKind : uint8_t { rkStart, rkStartRandom, rkEnd, rkEndRandom, rkVelocityScale, rkVelocityRandom, rkKindCount };

// A parameter's identity: one kind of a note row (Row 0..4), or Transpose.
struct TParameterId {
  int8_t Row = -1;  // -1: Transpose
  TRowKind Kind = rkStart;
  static constexpr TParameterId Note(int Row, TRowKind Kind) { return {static_cast<int8_t>(Row), Kind}; }
  static constexpr TParameterId Transpose() { return {}; }
  constexpr bool IsTranspose() const { return Row < 0; }
  friend constexpr bool operator==(TParameterId A, TParameterId B) {
    return A.Row == B.Row && (A.Row < 0 || A.Kind == B.Kind);
  }
};

// How the host is shown a value.
enum class TParameterDisplay : uint8_t { Milliseconds, Percent, Plain, Signed };

struct TParameterInfo {
  TParameterId Id;
  int Index = 0;
  std::string Name;        // "Note2 End Random", "Transpose"
  std::string ShortLabel;  // "Note2 E", "Transpo"
  float Min = 0, Max = 1;
  int32_t Group = 0;       // the row of a note row's parameter
  TParameterDisplay Display = TParameterDisplay::Plain;
};

// [any] The table is made once, on first use, and never changes.
class TParameterTable {
public:
  static constexpr int kRowCount = 5;
  static constexpr int kCount = kRowCount * rkKindCount + 1;

  static const std::vector<TParameterInfo>& All();  // in index order
  static constexpr int IndexOf(TParameterId Id) { return Id.IsTranspose() ? kCount - 1 : Id.Row * rkKindCount + Id.Kind; }
  static const TParameterInfo& Of(TParameterId Id) { return All()[static_cast<size_t>(IndexOf(Id))]; }
  static const std::string& NameOf(TParameterId Id) { return Of(Id).Name; }
  // The name a note row's parameter has, for any row (0-based), also one the table does not hold:
  // a stored state may name rows the plug-in does not have.
  static std::string RowName(int Row, TRowKind Kind);
  // The host's text for a rounded value: "250 ms", "+10%", "30", "-12".
  static std::string DisplayText(TParameterDisplay Display, int32_t Value);
};
