/*
 * Carries out the controller-learning menu commands over the plug-in and the shared learning
 * state. Choosing a command sets the learn mode and shows a prompt. A control pressed next either
 * picks the CC learn target or opens a number dialog for Set CC, and the dialog's answer stores
 * the binding and ends the mode. Removal works on the binding list directly.
 */
#include "klLearnCommands.h"

#include "klCommon.h"
#include "klVSTPluginBase.h"

std::string TLearnCommands::LearnTarget() const {
  int32_t Target = FLearning.Target();
  return FPlugin.ParameterNameAt(Target);
}

void TLearnCommands::ToggleWaitForControl(TLearnMode Mode, const char* Prompt) {
  // Choosing the command that is already waiting turns learning off and clears the prompt; any
  // other mode is replaced.
  const bool Waiting = FLearning.Mode() == Mode;
  FLearning.SetMode(Waiting ? lmNone : Mode);
  FPlugin.ShowInfo(Waiting ? "" : Prompt);
}

void TLearnCommands::MidiCCLearn() { ToggleWaitForControl(lmCCLearn, "MIDI Learn: Click control"); }

void TLearnCommands::MidiSetCC() { ToggleWaitForControl(lmSetCC, "MIDI Set CC: Click control"); }

bool TLearnCommands::ControlPressed(int Index) {
  TLearnMode Mode = FLearning.Mode();
  const bool Known = Index >= 0 && Index < FPlugin.ParameterCount();
  if (Mode == lmCCLearn) {
    // An index outside the parameter list leaves no target, so a controller moved afterwards binds
    // nothing.
    FLearning.SetTarget(Known ? Index : -1);
    FPlugin.ShowInfo("MIDI Learn: Move MIDI controller");
    return true;
  }
  if (Mode != lmSetCC) return false;
  // A binding names its parameter as the stored state does.
  const std::string ParameterName = FPlugin.ParameterNameAt(Index);
  TMidiCCList& Bindings = FPlugin.MidiCCList();
  int Existing = Bindings.IndexOfParameter(ParameterName);
  // An existing binding's number is the dialog's starting value; a parameter without a binding
  // starts at 1.
  double Initial = Existing >= 0 ? Bindings.Items()[static_cast<size_t>(Existing)].CCNumber : 1;
  IPluginDialogs* Dialogs = FPlugin.Dialogs();
  // Without dialogs or a valid parameter, Set CC ends quietly but still reports the press as
  // taken, so the control does not react.
  if (!Dialogs || !Known) {
    FLearning.SetMode(lmNone);
    return true;
  }
  Dialogs->InputNumber("MIDI Set CC: " + ParameterName, "CC# (0-127)", Initial, 0, 0, 127,
                       [this, ParameterName](bool Ok, double Value) {
                         if (Ok) {
                           int32_t Number = RoundInt(Value);
                           FPlugin.MidiCCList().SetCC(ParameterName, Number);
                           FPlugin.ShowInfo(ParameterName + " = CC# " + IntToText(Number, false));
                           FPlugin.NotifyStateChanged();
                         } else {
                           FPlugin.ShowInfo("");
                         }
                         // The mode stays lmSetCC until the dialog answers, whether it is
                         // confirmed or cancelled.
                         FLearning.SetMode(lmNone);
                       });
  return true;
}

void TLearnCommands::Cancel() {
  FLearning.SetMode(lmNone);
  FPlugin.ShowInfo("");
}

std::vector<TMidiCCRemoveEntry> TLearnCommands::RemoveEntries() const {
  return TLearning::RemoveEntries(FPlugin.MidiCCList());
}

void TLearnCommands::Remove(const std::string& ParameterName) {
  TMidiCCList& Bindings = FPlugin.MidiCCList();
  int Index = Bindings.IndexOfParameter(ParameterName);
  if (Index < 0) return;
  Bindings.Delete(Index);
  FPlugin.NotifyStateChanged();
}
