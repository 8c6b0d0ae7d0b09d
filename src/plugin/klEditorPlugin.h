// The plug-in as its editor sees it: everything the editor window, the note editor, the chord
// setup page and the preset browser read and call, and nothing of the audio thread's state.
// Every member runs on [ui].
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "klChordSwitches.h"
#include "klPluginEditor.h"

class IMessagePresenter;

enum TLearnMode : uint8_t { lmNone = 0, lmCCLearn = 1, lmSetCC = 2, lmOctaveLearn = 3 };

// One entry of the "MIDI CC Remove" submenu.
struct TMidiCCRemoveEntry {
  std::string Caption;        // "CC# 74 - Transpose"
  std::string ParameterName;  // the binding it removes
};

class IEditorPlugin {
public:
  virtual ~IEditorPlugin() = default;

  // ---- parameters, addressed by their index in the parameter table ---------------------------
  // An index outside 0..count-1 names no parameter: nothing is changed, and what is read is empty.
  virtual int ParameterCount() const = 0;
  virtual std::string ParameterNameAt(int Index) const = 0;  // ""
  // The parameter's range in its own units; false for no parameter.
  virtual bool ParameterRange(int Index, float& Min, float& Max) const = 0;
  // The value in the parameter's own units; 0 for no parameter.
  virtual float ParameterValueAt(int Index) const = 0;
  // Sets a value in its own units and tells the host.
  virtual void SetParameterAt(int Index, float Value) = 0;
  // Tells the host that the user touched a parameter (where the host wants to hear of it).
  virtual void TouchParameter(int Index) = 0;
  // Back to its default value through the module, when it differs.
  virtual void ResetParameter(int Index) = 0;
  // The user begins (true) or ends (false) changing the parameter of this index: the host takes
  // the values between as one gesture.
  virtual void ParameterGesture(int Index, bool Begins) { (void)Index, (void)Begins; }

  // ---- presets ---------------------------------------------------------------------------------
  virtual std::string PresetName() const = 0;
  virtual void CmdInit() = 0;
  virtual void CmdLoadPreset() = 0;
  virtual void CmdSavePreset() = 0;
  // The presets shipped beside the library; those missing from the presets folder are copied
  // there, and the information line tells how many.
  virtual int FactoryPresetCount() const = 0;
  virtual void CmdRestoreFactoryPresets() = 0;

  // ---- controller learning -----------------------------------------------------------------------
  virtual TLearnMode LearnMode() const = 0;
  virtual void SetLearnMode(TLearnMode Mode) = 0;
  virtual std::string LearnTarget() const = 0;  // the name of the parameter picked, "" if none
  virtual void CmdMidiCCLearn() = 0;
  virtual void CmdMidiSetCC() = 0;
  // A press on a parameter's control; true when learning took it (the control must not react).
  virtual bool LearnControlPressed(int Index) = 0;
  virtual void CancelLearn() = 0;
  virtual std::vector<TMidiCCRemoveEntry> MidiCCRemoveEntries() const = 0;
  // Removes the binding an entry shows: named as the binding is, as a stored state may name a
  // parameter the plug-in does not have.
  virtual void RemoveMidiCC(const std::string& ParameterName) = 0;

  // ---- settings and folders -------------------------------------------------------------------
  virtual int32_t Style() const = 0;
  virtual void ChooseSkin(int32_t Index) = 0;  // a skin item of the menu
  // The editor's zoom in percent, 0 following the system; a zoom item of the menu; the host asked
  // to give the editor's window a new size (false when it cannot).
  virtual int32_t Zoom() const { return 0; }
  virtual void ChooseZoom(int32_t Zoom) { (void)Zoom; }
  virtual bool RequestEditorSize(int Width, int Height) {
    (void)Width, (void)Height;
    return false;
  }
  virtual int32_t LowestOctave() const = 0;
  virtual void SetLowestOctave(int32_t V) = 0;
  virtual const std::string& BaseFolder() const = 0;
  virtual const std::string& PresetsFolder() const = 0;

  // ---- chord slots --------------------------------------------------------------------------------
  // A whole copy of the slots, the octave switch and the selected slot.
  virtual TChordSetup ChordSetupCopy() const = 0;
  // The edited slots and octave switch made current in one step; the selected slot stays.
  virtual void PublishChordSetup(const TChordSetup& Setup) = 0;
  // The name of the selected slot, as a switch key may just have chosen it.
  virtual std::string SelectedChordName() const {
    TChordSetup S = ChordSetupCopy();
    return S.Slots[S.SelectedIndex].Name;
  }
  // The chord of these offsets heard as Key (a MIDI note) plays it, for half a second; false, with
  // nothing queued, while the host processes nothing.
  virtual bool PreviewChord(int32_t Key, const TklIntList& Offsets) = 0;
  // A preview still sounding ends at once.
  virtual void ReleasePreview() = 0;
  // Keys played from now on pass through unchanged, and the keys held together become the chord
  // of Row, handed to the editor (IPluginEditor::SetLearnedChord); -1 ends learning.
  virtual void LearnChord(int Row) = 0;
  virtual int ChordLearnRow() const = 0;
  // Tells the host that the state changed, so that it marks its project as modified.
  virtual void NotifyStateChanged() = 0;

  // ---- identity and the editor's services ---------------------------------------------------------
  virtual const std::string& ProductTitle() const = 0;  // "Harmolo"
  virtual const std::string& PluginVersion() const = 0;
  virtual const std::string& UserGuideFile() const = 0;
  // The message boxes of the plug-in's commands, for the editor's own (About, user guide).
  virtual IMessagePresenter& MessagePresenter() = 0;
};
