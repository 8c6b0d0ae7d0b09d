// The reusable base module between the VST module platform and the plug-in: the module events,
// presets and the menu's commands, composed of its parts: the stored state, the settings,
// controller learning and the editor link.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TVSTModule.h"
#include "klChordCollector.h"
#include "klMidiCC.h"
#include "klEditorClass.h"
#include "klEditorLink.h"
#include "klEditorPlugin.h"
#include "klLearning.h"
#include "klPluginEditor.h"
#include "klPluginSettings.h"
#include "klPublished.h"
#include "klStateStore.h"
#include "klVSTParameterValues.h"

class TStateReader;
class TStateWriter;
class TMemoryStreamChunk;
class TIniFile;
class IRegistry;
class IMessagePresenter;

class TVSTPluginBase : public TVSTModule,
                       public IParameterOwner,
                       public IEditorPlugin,
                       private IEditorSite,
                       private IStateOwner {
public:
  explicit TVSTPluginBase(TVstHostCallback Host);
  ~TVSTPluginBase() override;

  // ---- identity, filled by the plug-in module -------------------------------------------
  const std::string& ProductTitle() const override { return ProductName; }
  const std::string& PluginVersion() const override { return FPluginVersion; }
  const std::string& UserGuideFile() const override { return FUserGuideFile; }

  // ---- services the tests and the tools may replace before creation ------------------
  // [ui] The message boxes and dialogs used while no editor lends its own (null: the system's boxes).
  void SetMessagePresenter(IMessagePresenter* P) { FEditorLink.SetOwnPresenter(P); }
  void SetDialogs(IPluginDialogs* D) { FEditorLink.SetOwnDialogs(D); }
  IPluginDialogs* Dialogs() const { return FEditorLink.Dialogs(); }  // [ui] the dialogs in use
  IMessagePresenter& MessagePresenter() override { return FEditorLink.Presenter(); }
  // [ui] The settings part: its registry and documents folder services are set before creation.
  TPluginSettings& Settings() { return FSettings; }
  const TPluginSettings& Settings() const { return FSettings; }
  std::function<std::string()> FactoryPresetsSource;         // the presets shipped beside the library

  // ---- module events ---------------------------------------------------------------
  void VSTModuleCreate() override;
  void VSTModuleDestroy() override;
  // [audio] Controller learning and mapping; every other message passes untouched.
  void VSTModuleProcessMidi(const TVstMidiEvent& Event) override {
    if ((Event.midiData[0] & 0xF0) == 0xB0) ControllerIn(Event.midiData[1] & 0x7F, Event.midiData[2] & 0x7F);
  }
  void VSTModuleProcess32Replacing(const float* const* Inputs, float* const* Outputs,
                                   uint32_t SampleFrames) override;
  void VSTModuleEditIdle() override;
  // [ui] The host's mouse-wheel notice focuses the editor's control under the mouse.
  intptr_t VSTModuleVendorSpecific(int32_t Index, intptr_t Value, void* Ptr, float Opt) override;
  void VSTModuleEditGetSize(int& Width, int& Height) override;
  float VSTModuleGetChunkParameter(int Index) override;
  void ProgramStoreChunk(int ProgramIndex) override { VSTPluginBasePrograms0StoreChunk(ProgramIndex); }  // [any]
  void ProgramLoadChunk(int ProgramIndex) override { VSTPluginBasePrograms0LoadChunk(ProgramIndex); }    // [any]
  void AudioCallEnter() override { FReadEpoch.Enter(); }
  void AudioCallLeave() override { FReadEpoch.Leave(); }

  // ---- hooks of the plug-in --------------------------------------------------------
  // A state load and save run one at a time, with the state's writers kept out (see LoadState).
  virtual void InitParameterValues() = 0;
  // Reads the plug-in section into a state built apart, which starts at the defaults in
  // BeginPluginData and replaces the one in use, in one step, in PublishPluginData.
  void ReadPluginData(TStateReader& Reader, const std::string& Version) override = 0;
  void BeginPluginData() override {}
  void PublishPluginData() override {}
  void WritePluginData(TStateWriter& Writer) override = 0;
  virtual void ResetToDefaults();  // [any] but [audio]

  // ---- parameter values --------------------------------------------------------------
  // [any] The value table; each value is read and written whole.
  TVSTParameterValues& ParameterValues() { return *FParameterValues; }
  const TVSTParameterValues& ParameterValues() const { return *FParameterValues; }
  void SetParameterValue(int Index, float Value) override { SetParameterAutomated(Index, Value); }
  int ParameterCount() const override;                                                   // [ui]
  std::string ParameterNameAt(int Index) const override;                                 // [ui]
  bool ParameterRange(const std::string& Name, float& Min, float& Max) const override;   // [ui]
  float ParameterValueOf(const std::string& Name) const override;                        // [ui]
  void ResetParameter(const std::string& Name) override;                                 // [ui]
  // [any] The one lookup by name, in the value table: -1 when none (or before creation).
  int ParameterIndexOf(const std::string& Name) const override;
  // [any] Sets by display name and tells the host; raises "Unknown parameter name: <name>".
  void SetParameterByName(const std::string& Name, float Value) override {
    TVSTModule::SetParameterByName(Name, Value);
  }

  // ---- stored state ------------------------------------------------------------------
  std::string PresetName() const override;       // [any] but [audio]
  void SetPresetName(const std::string& Name);   // [any] but [audio]
  // [any] but [audio]. The whole state, read under the writers' lock.
  bool SaveState(TMemoryStreamChunk& Chunk, void* OwnerWindow);
  // [any] but [audio]. Everything read replaces the state in use at once, at the end (also after
  // an error, with what was read up to it), so the audio thread never sees it half loaded.
  bool LoadState(TMemoryStreamChunk& Chunk, bool CheckFile, void* OwnerWindow);
  // [any] but [audio]. The host's chunk calls, on whichever thread the host chose: what they have
  // to tell the editor reaches it at the next edit idle.
  void VSTPluginBasePrograms0StoreChunk(int ProgramIndex);
  void VSTPluginBasePrograms0LoadChunk(int ProgramIndex);

  // ---- presets -------------------------------------------------------------------------
  std::string PresetFile(const std::string& Name) const;  // PresetsFolder + Name + ".kelvanep"
  void LoadInitPreset();                                   // [ui]
  void CmdInit() override;                                 // [ui] menu "Init"
  void CmdLoadPreset() override;                           // [ui] menu "Load Preset"
  void CmdSavePreset() override;                           // [ui] menu "Save Preset"
  int FactoryPresetCount() const override;                 // [ui] presets shipped beside the library
  void CmdRestoreFactoryPresets() override;                // [ui] menu "Restore Factory Presets"

  // ---- settings, skins and host ----------------------------------------------------------
  const std::string& BaseFolder() const override { return FSettings.BaseFolder(); }        // [any]
  const std::string& PresetsFolder() const override { return FSettings.PresetsFolder(); }  // [any]
  const std::string& SettingsFile() const { return FSettings.SettingsFile(); }             // [any]
  int32_t Style() const override { return FSettings.Style(); }                             // [ui]
  int32_t Zoom() const override { return FSettings.Zoom(); }  // [ui] percent of the editor's size, 0 following the system
  // [ui] The zoom item of the menu: stored at once; an open editor takes it as the host allows.
  void ChooseZoom(int32_t Zoom) override;
  // [ui] Asks the host to give the editor's window this size in pixels; false when it cannot.
  bool RequestEditorSize(int Width, int Height) override;
  int32_t LowestOctave() const override { return FSettings.LowestOctave(); }  // [ui]
  void LoadSettings();           // [ui]
  bool SaveSettings();           // [ui] false (after its message box) when the file was not written
  void WriteSettings();          // [ui] raises when the file cannot be written
  void SetStyle(int32_t V);      // [ui]
  void SetLowestOctave(int32_t V) override;  // [ui]
  void ChooseSkin(int32_t Index) override;   // [ui] a skin item of the menu
  // [ui] Activates the skin of Style before the editor window is created; when that fails, the
  // "Load Skin" box (no owner) and the skin that was active stays.
  void ApplySkin() override;
  virtual void ReadExtraSettings(TIniFile& Ini) { (void)Ini; }
  virtual void WriteExtraSettings(TIniFile& Ini) { (void)Ini; }
  bool IsHostLive();     // [ui]
  bool IsHostBitwig();   // [ui]
  bool IsHostUnknown();  // [ui]
  void TouchParameter(const std::string& Name) override;  // [ui]
  void ParameterGesture(int Index, bool Begins) override;  // [ui]
  void NotifyStateChanged() override;            // [any]

  // ---- controller learning ------------------------------------------------------------
  // [any] The bindings; each of its members says on which thread it runs.
  TMidiCCList& MidiCCList() { return *FMidiCCList; }
  TLearnMode LearnMode() const override { return FLearning.Mode(); }  // [any]
  void SetLearnMode(TLearnMode Mode) override;  // [any]
  std::string LearnTarget() const override;  // [ui] parameter name picked in learn mode 1, "" if none
  void CmdMidiCCLearn() override;            // [ui] menu "MIDI CC Learn"
  void CmdMidiSetCC() override;              // [ui] menu "MIDI Set CC"
  // [ui] A press on a parameter's control; true when learning took it (the control must not react).
  bool LearnControlPressed(const std::string& ParameterName) override;
  void CancelLearn() override;                                     // [ui] click on the editor's main panel
  std::vector<TMidiCCRemoveEntry> MidiCCRemoveEntries() const override;  // [ui] the submenu, sorted
  void RemoveMidiCC(const std::string& ParameterName) override;    // [ui] a submenu entry chosen

  // ---- editor side ---------------------------------------------------------------------
  // [ui] Skin first, then the registered editor as a child of the host's window; an editor still
  // open is closed first. False when the library has no editor or it cannot open.
  bool EditOpen(void* ParentWindow) override;
  void EditClose() override;  // [ui] the editor and all it installed go; harmless twice
  IPluginEditor* Editor() const { return FEditorLink.Editor(); }        // [any] the open editor, or none
  void ShowInfo(const std::string& Text) { FEditorLink.ShowInfo(Text); }  // [ui] on the information line, if open
  void* OwnerWindow() const { return FEditorLink.OwnerWindow(); }         // [ui] owner of message boxes, or none

protected:
  std::string FPluginVersion;     // filled by the plug-in module at creation
  std::string FUserGuideFile;

  // A message box for an error caught at command level: Text, CR LF CR LF, "<message>". [ui], or
  // inside a host chunk call, where it waits for the editor's next idle if an editor is open.
  void ShowError(const std::string& Caption, const std::string& Text, const std::string& Message, void* Owner);
  // [ui] The same box over the editor from a user command, without blocking; Then runs once it is answered.
  void ShowCommandError(const std::string& Caption, const std::string& Text, const std::string& Message,
                        std::function<void()> Then);
  const TReadEpoch& ReadEpoch() const { return FReadEpoch; }
  // [audio] Asks the editor to show the chord line; carried to [ui] at the next idle.
  void PostShowChordInfo();
  // [audio] A chord learned by playing it, carried to LearnedChordIn at the next idle.
  void PostLearnedChord(int Row, uint32_t Turn, const TNoteSet& Notes);
  virtual void LearnedChordIn(int Row, uint32_t Turn, const TNoteSet& Notes) { (void)Row, (void)Turn, (void)Notes; }

private:
  TPluginSettings FSettings;
  std::string FFactoryPresetsFolder;

  void HandleNotice(const TLearning::TNotice& N);
  // The editor session's view of the plug-in: where it lends its window, boxes and dialogs. [ui]
  IEditorPlugin& Plugin() override { return *this; }
  void LendPresenter(IMessagePresenter* P) override { FEditorLink.LendPresenter(P); }
  void LendDialogs(IPluginDialogs* D) override { FEditorLink.LendDialogs(D); }
  void AttachEditor(IPluginEditor* E) override { FEditorLink.Attach(E); }
  // LoadState without its message box: false with the error's text.
  bool ReadState(TMemoryStreamChunk& Chunk, bool CheckFile, std::string& Error);
  void LoadPresetFile(const std::string& Path);                           // [ui] Load Preset with OK
  void SavePresetFile(const std::string& Name, const std::string& Path);  // [ui] Save Preset, once allowed
  void InstallFactoryPresetsOnce();  // [ui] a first start fills the presets folder it makes
  void ControllerIn(int32_t Number, int32_t Value);    // [audio]
  void MapController(int32_t Number, int32_t Value);  // [audio]

  TReadEpoch FReadEpoch;
  std::unique_ptr<TVSTParameterValues> FParameterValues;
  std::unique_ptr<TMidiCCList> FMidiCCList;
  // The state store's view of the plug-in.
  void ResetParameters() override { FParameterValues->ResetAll(); }
  void PresetNameChanged(bool InHostCall) override;
  TStateStore FState{*this, [this]() -> TMidiCCList& { return *FMidiCCList; }};
  TEditorLink FEditorLink;  // after everything its session may still call while it closes
  TLearning FLearning;
};
