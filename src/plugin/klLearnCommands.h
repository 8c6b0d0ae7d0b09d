// The menu's controller-learning commands: "MIDI CC Learn", "MIDI Set CC" and "MIDI CC Remove",
// and a control pressed while one of them waits. [ui], on the learning part's mode and target and
// on the controller bindings.
#pragma once
#include <string>
#include <vector>

#include "klEditorPlugin.h"

class TVSTPluginBase;
class TLearning;

class TLearnCommands {
public:
  TLearnCommands(TVSTPluginBase& Plugin, TLearning& Learning)  // [ui] with the module
      : FPlugin(Plugin), FLearning(Learning) {}

  std::string LearnTarget() const;  // [ui] the parameter picked to learn, "" if none
  void MidiCCLearn();               // [ui] menu "MIDI CC Learn": chosen again, it stops waiting
  void MidiSetCC();                 // [ui] menu "MIDI Set CC": chosen again, it stops waiting
  // [ui] A press on a parameter's control; true when learning took it (the control must not react).
  bool ControlPressed(int Index);
  void Cancel();                                                 // [ui] a click on the editor's main panel
  std::vector<TMidiCCRemoveEntry> RemoveEntries() const;         // [ui] the submenu, sorted
  void Remove(const std::string& ParameterName);                 // [ui] a submenu entry chosen

private:
  void ToggleWaitForControl(TLearnMode Mode, const char* Prompt);

  TVSTPluginBase& FPlugin;
  TLearning& FLearning;
};
