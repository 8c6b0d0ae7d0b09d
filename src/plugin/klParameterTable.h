// The plug-in's parameters, made in one place: each one's identity, index, name, short label,
// range and display. The names are the keys the stored state, the controller bindings and the
// lookups by name use; everything else addresses a parameter by its identity.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a note row's parameter sets, in parameter order within a row.
enum TRowKind : uint8_t { rkStart, rkStartRandom, rkEnd, rkEndRandom, rkVelocityScale, rkVelocityRandom, rkKindCount };

// The parameters that belong to no note row, in index order after the rows.
enum TGlobalKind : uint8_t { gkTranspose, gkDelayUnit, gkStrum, gkProgramSlots, gkGlobalCount };

// How the rows' delays count: milliseconds, or note values at the host's tempo.
enum TDelayUnit : uint8_t { duMilliseconds, duNoteValues };
// Which chord note takes which row: the slot's order, lowest first, highest first, the two by
// turns, or shuffled.
enum TStrum : uint8_t { stOff, stUp, stDown, stAlternate, stRandom, stCount };

// A parameter's identity: one kind of a note row (Row 0..4), or one of the global ones.
struct TParameterId {
  int8_t Row = -1;  // -1: a global parameter
  TRowKind Kind = rkStart;
  TGlobalKind Global = gkTranspose;
  static constexpr TParameterId Note(int Row, TRowKind Kind) { return {static_cast<int8_t>(Row), Kind, gkTranspose}; }
  static constexpr TParameterId Transpose() { return {}; }
  static constexpr TParameterId Of(TGlobalKind Global) { return {-1, rkStart, Global}; }
  constexpr bool IsGlobal() const { return Row < 0; }
  constexpr bool IsTranspose() const { return Row < 0 && Global == gkTranspose; }
  friend constexpr bool operator==(TParameterId A, TParameterId B) {
    return A.Row == B.Row && (A.Row < 0 ? A.Global == B.Global : A.Kind == B.Kind);
  }
};

// How the host is shown a value.
enum class TParameterDisplay : uint8_t { Milliseconds, Percent, Plain, Signed, Choice };

struct TParameterInfo {
  TParameterId Id;
  int Index = 0;
  std::string Name;        // "Note2 End Random", "Transpose"
  std::string ShortLabel;  // "Note2 E", "Transpo"
  float Min = 0, Max = 1;
  int32_t Group = 0;       // the row of a note row's parameter
  TParameterDisplay Display = TParameterDisplay::Plain;
  std::vector<std::string> Choices;  // a choice's texts, by value from Min
};

// [any] The table is made once, on first use, and never changes.
class TParameterTable {
public:
  static constexpr int kRowCount = 5;
  // The parameters every version has stored in the plug-in's section: the rows and Transpose.
  static constexpr int kStoredCount = kRowCount * rkKindCount + 1;
  static constexpr int kCount = kRowCount * rkKindCount + gkGlobalCount;

  static const std::vector<TParameterInfo>& All();  // in index order
  static constexpr int IndexOf(TParameterId Id) {
    return Id.IsGlobal() ? kRowCount * rkKindCount + Id.Global : Id.Row * rkKindCount + Id.Kind;
  }
  static const TParameterInfo& Of(TParameterId Id) { return All()[static_cast<size_t>(IndexOf(Id))]; }
  static const std::string& NameOf(TParameterId Id) { return Of(Id).Name; }
  // The name a note row's parameter has, for any row (0-based), also one the table does not hold:
  // a stored state may name rows the plug-in does not have.
  static std::string RowName(int Row, TRowKind Kind);
  // The host's text for a rounded value: "250 ms", "+10%", "30", "-12".
  static std::string DisplayText(TParameterDisplay Display, int32_t Value);
  // The text of a value of any parameter: a choice's name, or as DisplayText gives it.
  static std::string TextOf(const TParameterInfo& Info, float Value);
};

// Delays in note values: a delay parameter's 0..1000 holds 21 steps of 50, from none through
// 1/64 triplet to a whole note, each longer than the one before (a quarter note is one beat).
struct TNoteValues {
  static constexpr int kCount = 21;
  static constexpr float kStep = 50;
  static int IndexOf(float Value);              // the step a parameter value stands for
  static double Beats(int Index);               // its length in quarter notes
  static const std::string& Text(int Index);    // "0", "1/16T", "1/8", "1/8D", "1/1"
  static float ValueOf(int Index) { return Index * kStep; }  // the parameter value of a step
  static constexpr double kDefaultTempo = 120;  // beats per minute when the host gives none
};
