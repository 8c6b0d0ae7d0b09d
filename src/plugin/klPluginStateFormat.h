// The plug-in's own section of the stored state: the note rows, the octave switch and Transpose,
// the selected slot and the twelve chord slots, in the layout every stored state has.
#pragma once
#include <functional>
#include <string>

#include "klChordSwitches.h"
#include "klVSTParameterValues.h"

class TStateReader;
class TStateWriter;

class TPluginStateFormat {
public:
  // [any] but [audio]. The section from the value table and one whole version of the slots.
  static void Write(TStateWriter& Writer, const TVSTParameterValues& Values, const TChordSetup& Setup);
  // [any] but [audio]. Reads the section written under Version: each parameter read goes to
  // SetParameter by index, the rest into Loading. Raises on a section that does not fit, a row the
  // plug-in does not have with the error its name gives ("Unknown parameter name: Note6 Start").
  static void Read(TStateReader& Reader, const std::string& Version, TChordSetup& Loading,
                   const std::function<void(int Index, float Value)>& SetParameter);
};
