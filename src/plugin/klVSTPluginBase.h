// The reusable base module between the VST module platform and the plug-in: the module events,
// composed of its parts: the stored state, the settings, controller learning, the editor link and
// the preset and learning commands, to which the editor's calls are handed on.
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
#include "klLearnCommands.h"
#include "klLearning.h"
#include "klPluginEditor.h"
#include "klPluginSettings.h"
#include "klPresetCommands.h"
#include "klSettingsCommands.h"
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
  TVSTPluginBase();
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
  void VSTModuleProcessMidi(const TEngineMidi& Event) override {
    if ((Event.Status & 0xF0) == 0xB0) ControllerIn(Event.Data1 & 0x7F, Event.Data2 & 0x7F);
  }
  void VSTModuleEditIdle() override;
  // [ui] The host's mouse-wheel notice focuses the editor's control under the mouse.
  intptr_t VSTModuleVendorSpecific(int32_t Index, intptr_t Value, void* Ptr, float Opt) override;
  void VSTModuleEditGetSize(int& Width, int& Height) override;
  float VSTModuleGetChunkParameter(int Index) override;
  void ProgramStoreChunk(int ProgramIndex) override { VSTPluginBasePrograms0StoreChunk(ProgramIndex); }  // [any]
  bool ProgramLoadChunk(int ProgramIndex) override { return VSTPluginBasePrograms0LoadChunk(ProgramIndex); }  // [any]
  void AudioCallEnter() override { FReadEpoch.Enter(); }
  void AudioCallLeave() override { FReadEpoch.Leave(); }

  // ---- hooks of the plug-in --------------------------------------------------------
  // A state load and save run one at a time, with the state's writers kept out (see LoadState).
  virtual void InitParameterValues() = 0;  // [ui] at creation
  // [any] but [audio]. Reads the plug-in section into a state built apart, which starts at the
  // defaults in BeginPluginData and replaces the one in use, in one step, in PublishPluginData.
  void ReadPluginData(TStateReader& Reader, const std::string& Version) override = 0;
  void BeginPluginData() override {}                                  // [any] but [audio]
  void PublishPluginData() override {}                                // [any] but [audio]
  void WritePluginData(TStateWriter& Writer) override = 0;            // [any] but [audio]
  virtual void ResetToDefaults();  // [any] but [audio]

  // ---- parameter values --------------------------------------------------------------
  // [any] The value table; each value is read and written whole.
  TVSTParameterValues& ParameterValues() { return *FParameterValues; }
  const TVSTParameterValues& ParameterValues() const { return *FParameterValues; }
  void SetParameterValue(int Index, float Value) override { SetParameterAutomated(Index, Value); }  // [any]
  int ParameterCount() const override;                                         // [ui]
  std::string ParameterNameAt(int Index) const override;                       // [ui]
  bool ParameterRange(int Index, float& Min, float& Max) const override;      // [ui]
  float ParameterValueAt(int Index) const override;                            // [ui]
  void SetParameterAt(int Index, float Value) override { SetParameterAutomated(Index, Value); }  // [ui]
  void ResetParameter(int Index) override;                                     // [ui]
  // [any] The one lookup by name, in the value table: -1 when none (or before creation).
  int ParameterIndexOf(const std::string& Name) const override;
  // By display name, as hosts, tools and stored bindings name parameters: the index looked up once.
  using TVSTModule::SetParameterByName;  // [any] raises "Unknown parameter name: <name>"
  void TouchParameter(const std::string& Name) { TouchParameter(ParameterIndexOf(Name)); }  // [ui]
  bool LearnControlPressed(const std::string& Name) { return LearnControlPressed(ParameterIndexOf(Name)); }  // [ui]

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
  bool VSTPluginBasePrograms0LoadChunk(int ProgramIndex);  // false when the chunk could not be read

  // ---- presets: the preset commands part -------------------------------------------------
  std::string PresetFile(const std::string& Name) const { return FPresets.PresetFile(Name); }  // [any]
  void LoadInitPreset() { FPresets.LoadInitPreset(); }                                  // [ui]
  void CmdInit() override { FPresets.Init(); }                                          // [ui] menu "Init"
  void CmdLoadPreset() override { FPresets.LoadPreset(); }                              // [ui] menu "Load Preset"
  void CmdSavePreset() override { FPresets.SavePreset(); }                              // [ui] menu "Save Preset"
  int FactoryPresetCount() const override { return FPresets.FactoryPresetCount(); }     // [ui]
  void CmdRestoreFactoryPresets() override { FPresets.RestoreFactoryPresets(); }        // [ui]

  // ---- settings, skins and host ----------------------------------------------------------
  const std::string& BaseFolder() const override { return FSettings.BaseFolder(); }        // [any]
  const std::string& PresetsFolder() const override { return FSettings.PresetsFolder(); }  // [any]
  const std::string& SettingsFile() const { return FSettings.SettingsFile(); }             // [any]
  int32_t Style() const override { return FSettings.Style(); }                             // [ui]
  int32_t Zoom() const override { return FSettings.Zoom(); }  // [ui] percent of the editor's size, 0 following the system
  // [ui] The zoom item of the menu: stored at once; an open editor takes it as the host allows.
  void ChooseZoom(int32_t Zoom) override { FSettingsCommands.ChooseZoom(Zoom); }
  // [ui] Asks the host to give the editor's window this size in pixels; false when it cannot.
  bool RequestEditorSize(int Width, int Height) override;
  int32_t LowestOctave() const override { return FSettings.LowestOctave(); }  // [ui]
  // The settings commands part. [ui]
  void LoadSettings() { FSettingsCommands.Load(); }
  bool SaveSettings() { return FSettingsCommands.Save(); }  // false (after its message box) when not written
  void WriteSettings() { FSettingsCommands.Write(); }       // raises when the file cannot be written
  void SetStyle(int32_t V) { FSettingsCommands.SetStyle(V); }
  void SetLowestOctave(int32_t V) override { FSettingsCommands.SetLowestOctave(V); }
  void ChooseSkin(int32_t Index) override { FSettingsCommands.ChooseSkin(Index); }  // a skin item of the menu
  void ApplySkin() override { FSettingsCommands.ApplySkin(); }  // before the editor window is created
  virtual void ReadExtraSettings(TIniFile& Ini) { (void)Ini; }   // [ui]
  virtual void WriteExtraSettings(TIniFile& Ini) { (void)Ini; }  // [ui]
  bool IsHostLive();     // [ui]
  bool IsHostBitwig();   // [ui]
  bool IsHostUnknown();  // [ui]
  void TouchParameter(int Index) override;  // [ui]
  void ParameterGesture(int Index, bool Begins) override;  // [ui]
  void NotifyStateChanged() override;            // [any]

  // ---- controller learning ------------------------------------------------------------
  // [any] The bindings; each of its members says on which thread it runs.
  TMidiCCList& MidiCCList() { return *FMidiCCList; }
  TLearnMode LearnMode() const override { return FLearning.Mode(); }  // [any]
  void SetLearnMode(TLearnMode Mode) override { FLearning.SetMode(Mode); }  // [any]
  // The learning commands part. [ui]
  std::string LearnTarget() const override { return FLearnCommands.LearnTarget(); }
  void CmdMidiCCLearn() override { FLearnCommands.MidiCCLearn(); }  // menu "MIDI CC Learn"
  void CmdMidiSetCC() override { FLearnCommands.MidiSetCC(); }      // menu "MIDI Set CC"
  bool LearnControlPressed(int Index) override { return FLearnCommands.ControlPressed(Index); }
  void CancelLearn() override { FLearnCommands.Cancel(); }
  std::vector<TMidiCCRemoveEntry> MidiCCRemoveEntries() const override { return FLearnCommands.RemoveEntries(); }
  void RemoveMidiCC(const std::string& ParameterName) override { FLearnCommands.Remove(ParameterName); }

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
  // [any] but [audio], under the state's lock. A parameter value read by a state load, by index:
  // kept apart until the load publishes it.
  void SetParameterLoaded(int Index, float Value) {
    if (Index >= 0 && Index < static_cast<int>(FLoaded.size())) FLoaded[static_cast<size_t>(Index)] = Value;
  }
  // [audio] Asks the editor to show the chord line; carried to [ui] at the next idle.
  void PostShowChordInfo();
  // [audio] A chord learned by playing it, carried to LearnedChordIn at the next idle.
  void PostLearnedChord(int Row, uint32_t Turn, const TNoteSet& Notes);
  virtual void LearnedChordIn(int Row, uint32_t Turn, const TNoteSet& Notes) { (void)Row, (void)Turn, (void)Notes; }

private:
  // The command parts use the state's lock, its reader, the settings and the boxes of an error.
  friend class TPresetCommands;
  friend class TSettingsCommands;

  TPluginSettings FSettings;

  void HandleNotice(const TLearning::TNotice& N);
  // The editor session's view of the plug-in: where it lends its window, boxes and dialogs. [ui]
  IEditorPlugin& Plugin() override { return *this; }
  void LendPresenter(IMessagePresenter* P) override { FEditorLink.LendPresenter(P); }
  void LendDialogs(IPluginDialogs* D) override { FEditorLink.LendDialogs(D); }
  void AttachEditor(IPluginEditor* E) override { FEditorLink.Attach(E); }
  // LoadState without its message box: false with the error's text.
  bool ReadState(TMemoryStreamChunk& Chunk, bool CheckFile, std::string& Error, bool DefaultsOnFailure = false);
  void ControllerIn(int32_t Number, int32_t Value);    // [audio]
  void MapController(int32_t Number, int32_t Value);  // [audio]

  TReadEpoch FReadEpoch;
  std::unique_ptr<TVSTParameterValues> FParameterValues;
  std::unique_ptr<TMidiCCList> FMidiCCList;
  // The state store's view of the plug-in. [any] but [audio], under the state's lock.
  void ResetParameters() override;
  void PublishParameters(bool Defaults) override;
  std::vector<float> FLoaded;  // a load's parameter values, by index, until it publishes them
  void PresetNameChanged(bool InHostCall) override;
  TStateStore FState{*this, [this]() -> TMidiCCList& { return *FMidiCCList; }};
  TEditorLink FEditorLink;  // after everything its session may still call while it closes
  TLearning FLearning;
  TPresetCommands FPresets{*this};
  TSettingsCommands FSettingsCommands{*this};
  TLearnCommands FLearnCommands{*this, FLearning};
};
