// The plug-in's own section of the stored state: the note rows, the octave switch and Transpose,
// the selected slot and the twelve chord slots, in the layout every stored state has; and the
// settings that came after, in a tail of the state that earlier readers never reach.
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

  // The tail, after the controller list, which readers before the settings came never reach: the
  // settings that differ from their defaults, each as a list of its name and its value. Nothing
  // at all when every setting is at its default, so that such a state has the bytes it always had.
  static void WriteTail(TStateWriter& Writer, const TVSTParameterValues& Values);  // [any] but [audio]
  // [any] but [audio]. Reads a tail: each setting the plug-in knows by its name goes to
  // SetParameter by index; names it does not know (a later version's) are passed over.
  static void ReadTail(TStateReader& Reader, const std::function<void(int Index, float Value)>& SetParameter);
};
