// The menu's controller-learning commands: "MIDI CC Learn", "MIDI Set CC" and "MIDI CC Remove",
// acting on the learning part's mode and target and on the controller bindings. [ui]
#include <string>
#include <vector>

#include "klCommon.h"
#include "klVSTPluginBase.h"

void TVSTPluginBase::SetLearnMode(TLearnMode Mode) { FLearning.SetMode(Mode); }

std::string TVSTPluginBase::LearnTarget() const {
  int32_t Target = FLearning.Target();
  if (Target < 0 || !FParameterValues || Target >= FParameterValues->Count()) return "";
  return FParameterValues->Items(Target).Name;
}

namespace {
// A menu command that waits for a control to be clicked: chosen again, it stops waiting.
void ToggleWaitForControl(TVSTPluginBase& Plugin, TLearnMode Mode, const char* Prompt) {
  const bool Waiting = Plugin.LearnMode() == Mode;
  Plugin.SetLearnMode(Waiting ? lmNone : Mode);
  Plugin.ShowInfo(Waiting ? "" : Prompt);
}
}  // namespace

void TVSTPluginBase::CmdMidiCCLearn() { ToggleWaitForControl(*this, lmCCLearn, "MIDI Learn: Click control"); }

void TVSTPluginBase::CmdMidiSetCC() { ToggleWaitForControl(*this, lmSetCC, "MIDI Set CC: Click control"); }

bool TVSTPluginBase::LearnControlPressed(const std::string& ParameterName) {
  TLearnMode Mode = LearnMode();
  if (Mode == lmCCLearn) {
    FLearning.SetTarget(ParameterIndexOf(ParameterName));
    ShowInfo("MIDI Learn: Move MIDI controller");
    return true;
  }
  if (Mode != lmSetCC) return false;
  int Existing = FMidiCCList->IndexOfParameter(ParameterName);
  double Initial = Existing >= 0 ? FMidiCCList->Items()[static_cast<size_t>(Existing)].CCNumber : 1;
  if (!Dialogs()) {
    SetLearnMode(lmNone);
    return true;
  }
  Dialogs()->InputNumber("MIDI Set CC: " + ParameterName, "CC# (0-127)", Initial, 0, 0, 127,
                       [this, ParameterName](bool Ok, double Value) {
                         if (Ok) {
                           int32_t Number = RoundInt(Value);
                           FMidiCCList->SetCC(ParameterName, Number);
                           ShowInfo(ParameterName + " = CC# " + IntToText(Number, false));
                           NotifyStateChanged();
                         } else {
                           ShowInfo("");
                         }
                         SetLearnMode(lmNone);
                       });
  return true;
}

void TVSTPluginBase::CancelLearn() {
  SetLearnMode(lmNone);
  ShowInfo("");
}

std::vector<TMidiCCRemoveEntry> TVSTPluginBase::MidiCCRemoveEntries() const {
  return TLearning::RemoveEntries(*FMidiCCList);
}

void TVSTPluginBase::RemoveMidiCC(const std::string& ParameterName) {
  int Index = FMidiCCList->IndexOfParameter(ParameterName);
  if (Index < 0) return;
  FMidiCCList->Delete(Index);
  NotifyStateChanged();
}
