/*
 * Connects the module platform's events to the plug-in's parts. On the audio thread, controller
 * messages are either learned as a binding or mapped onto the bound parameters; learning results
 * are posted as notices, drained at the next edit idle. State saves and loads go through
 * TStateStore, which calls back here: a load gathers parameter values in FLoaded and publishes
 * each one once. Host chunk calls run inside a THostCall, so message boxes and preset-button
 * updates wait for the editor's idle instead of touching its toolkit. Settings, skins, presets and
 * learning commands are handed on to their parts.
 */
#include "klVSTPluginBase.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

#include "klCommon.h"
#include "klFactoryPresetInstaller.h"
#include "klFiles.h"
#include "klIniFile.h"
#include "klMemoryStreamChunk.h"
#include "klMessageBox.h"
#include "klMidiCommon.h"
#include "klRegistry.h"
#include "klStateStream.h"
#include "klText.h"

namespace {

// The Value by which VSTModuleVendorSpecific recognises the host's mouse-wheel notice.
constexpr intptr_t kWheelNotice = 0x57686565;  // "Whee"

}  // namespace

// The editor's size starts at the registered editor class's designed size; with no class
// registered it keeps its initial value.
TVSTPluginBase::TVSTPluginBase()
    : FactoryPresetsSource([] { return FactoryPresetsFolderOf(LibraryFilePath()); }),
      FEditorLink(*this) {
  if (const TEditorClass* Class = EditorClass()) {
    EditorWidth = Class->Width;
    EditorHeight = Class->Height;
  }
}

TVSTPluginBase::~TVSTPluginBase() = default;

// ---- module events -----------------------------------------------------------------------

void TVSTPluginBase::VSTModuleCreate() {
  // The bindings list and the value table exist before the settings, parameters and presets that
  // use them.
  FMidiCCList = std::make_unique<TMidiCCList>();
  SetLearnMode(lmNone);
  FParameterValues = std::make_unique<TVSTParameterValues>(this);
  FSettings.ResolveFolders(ProductName);
  LoadSettings();
  InitParameterValues();
  // FLoaded gets one slot per parameter, only after InitParameterValues has filled the table;
  // SetParameterLoaded ignores indexes outside it.
  FLoaded.assign(static_cast<size_t>(FParameterValues->Count()), 0.0f);
  FMidiCCList->SetParameters(FParameterValues.get());
  // Factory presets are installed before the init preset is loaded from them.
  FPresets.InstallFactoryPresetsOnce();
  FPresets.LoadInitPreset();
}

void TVSTPluginBase::VSTModuleDestroy() {
  // The bindings, which were given the value table, are released before it.
  FMidiCCList.reset();
  FParameterValues.reset();
}

void TVSTPluginBase::ControllerIn(int32_t Number, int32_t Value) {
  // In CC learn mode the controller is bound instead of moving a parameter; a negative Target
  // means nothing was learned, and the mode stays on.
  if (LearnMode() == lmCCLearn) {
    const int32_t Target = FLearning.LearnController(*FMidiCCList, Number);
    if (Target < 0) return;
    NotifyStateChanged();
    // This runs on the audio thread, so the editor hears of the binding only through the notice,
    // drained at the next edit idle.
    FLearning.Post({TLearning::TNotice::nkLearnedController, static_cast<int16_t>(Target), Number, {}});
    EditorNeedsUpdate.store(true);
    SetLearnMode(lmNone);
    return;
  }
  MapController(Number, Value);
}

void TVSTPluginBase::MapController(int32_t Number, int32_t Value) {
  // At most kMaxParameters bound indexes are taken; any index beyond ParameterProperties is
  // skipped.
  int Bound[TMidiCCList::kMaxParameters];
  int Count = FMidiCCList->BoundTo(Number, Bound, TMidiCCList::kMaxParameters);
  for (int k = 0; k < Count; ++k) {
    int i = Bound[k];
    if (i >= static_cast<int>(ParameterProperties.size())) continue;
    double Min = ParameterProperties[static_cast<size_t>(i)].Min;
    double Max = ParameterProperties[static_cast<size_t>(i)].Max;
    // The 0..127 controller value spans the width |Min| + |Max| from Min. With Min -1 and Max 1:
    // value 0 gives -1, 127 gives 1, 64 gives about 0.008.
    float X = static_cast<float>(Min + (std::fabs(Min) + std::fabs(Max)) * (Value / 127.0));
    SetParameterAutomated(i, X);
  }
}

void TVSTPluginBase::VSTModuleEditIdle() {
  // The platform gives the editor its idle time on every call; here the controls follow the
  // parameters (set from anywhere since the last call), then the hand-overs.
  if (IPluginEditor* E = Editor()) E->UpdateControls();
  // Notices posted from the audio thread are handled here, on the editor's thread.
  FLearning.Drain([this](const TLearning::TNotice& N) { HandleNotice(N); });
  FEditorLink.HandlePosts();
}

void TVSTPluginBase::HandleNotice(const TLearning::TNotice& N) {
  if (N.Kind == TLearning::TNotice::nkChordLine) {
    ShowInfo("");
  } else if (N.Kind == TLearning::TNotice::nkLearnedController && N.Parameter >= 0 &&
             N.Parameter < FParameterValues->Count()) {
    // The information line shows the parameter's name and the controller number; the range check
    // drops notices for unknown parameters.
    ShowInfo(FParameterValues->Items(N.Parameter).Name + " = CC# " + IntToText(N.Number, false));
  } else if (N.Kind == TLearning::TNotice::nkLearnedChord) {
    LearnedChordIn(N.Parameter, static_cast<uint32_t>(N.Number), N.Notes);
  }
}

void TVSTPluginBase::PostLearnedChord(int Row, uint32_t Turn, const TNoteSet& Notes) {
  // The row and turn travel in the notice's Parameter and Number fields, and HandleNotice unpacks
  // them the same way.
  FLearning.Post({TLearning::TNotice::nkLearnedChord, static_cast<int16_t>(Row), static_cast<int32_t>(Turn), Notes});
  EditorNeedsUpdate.store(true);
}

void TVSTPluginBase::PostShowChordInfo() {
  FLearning.Post({TLearning::TNotice::nkChordLine, -1, 0, {}});
  EditorNeedsUpdate.store(true);
}

intptr_t TVSTPluginBase::VSTModuleVendorSpecific(int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  (void)Index, (void)Ptr, (void)Opt;
  // Only Value is checked; every call returns 0.
  if (Value == kWheelNotice)
    if (IPluginEditor* E = Editor()) E->FocusControlUnderMouse();
  return 0;
}

// Width and Height are in-out: with an editor open they are its actual size.
void TVSTPluginBase::VSTModuleEditGetSize(int& Width, int& Height) {
  if (IPluginEditor* E = Editor()) {
    Width = E->Width();
    Height = E->Height();
    return;
  }
  // Before the editor opens, its designed size at the zoom it will open with.
  const TEditorClass* Class = EditorClass();
  if (!Class || !Class->ZoomScale) return;
  const double Scale = Class->ZoomScale(FSettings.Zoom(), nullptr);
  // Without an editor, the passed size is scaled and rounded; e.g. 400 x 300 at scale 1.5 gives
  // 600 x 450. Without a class or a ZoomScale, the size stays as passed.
  Width = int(std::lround(Width * Scale));
  Height = int(std::lround(Height * Scale));
}

float TVSTPluginBase::VSTModuleGetChunkParameter(int Index) {
  // 0 before creation and for an index out of range.
  if (FParameterValues && Index >= 0 && Index < FParameterValues->Count())
    return FParameterValues->Items(Index).Value();
  return 0;
}

// ---- parameters as the editor sees them ----------------------------------------------------------

int TVSTPluginBase::ParameterCount() const { return FParameterValues ? FParameterValues->Count() : 0; }

std::string TVSTPluginBase::ParameterNameAt(int Index) const {
  return Index >= 0 && Index < ParameterCount() ? FParameterValues->Items(Index).Name : std::string();
}

int TVSTPluginBase::ParameterIndexOf(const std::string& Name) const {
  return FParameterValues ? FParameterValues->IndexOfName(Name) : -1;
}

bool TVSTPluginBase::ParameterRange(int Index, float& Min, float& Max) const {
  if (Index < 0 || Index >= ParameterCount()) return false;
  Min = ParameterProperties[static_cast<size_t>(Index)].Min;
  Max = ParameterProperties[static_cast<size_t>(Index)].Max;
  return true;
}

float TVSTPluginBase::ParameterValueAt(int Index) const {
  return Index >= 0 && Index < ParameterCount() ? FParameterValues->Items(Index).Value() : 0;
}

void TVSTPluginBase::ResetParameter(int Index) {
  if (Index >= 0 && Index < ParameterCount()) FParameterValues->Items(Index).Reset(false);
}

// ---- stored state ---------------------------------------------------------------------------

void TVSTPluginBase::ResetToDefaults() {
  // The lock keeps a load or save from running between the three resets.
  auto Lock = FState.Hold();
  SetPresetName("");
  FParameterValues->ResetAll();
  FMidiCCList->Clear();
}

std::string TVSTPluginBase::PresetName() const { return FState.PresetName(); }

void TVSTPluginBase::SetPresetName(const std::string& Name) { FState.SetPresetName(Name); }

void TVSTPluginBase::PresetNameChanged(bool InHostCall) {
  // Inside a host chunk call the preset button is updated through a post at the next idle;
  // otherwise directly, and only while an editor is open.
  if (InHostCall)
    FEditorLink.PostPresetButton();
  else if (IPluginEditor* E = Editor())
    E->UpdatePresetButton();
}

bool TVSTPluginBase::SaveState(TMemoryStreamChunk& Chunk, void* Owner) {
  // The lock is taken here as well, so the message box is shown while the state's writers are
  // still held out.
  auto Lock = FState.Hold();
  try {
    FState.Write(Chunk, FPluginVersion);
    return true;
  } catch (const std::exception& E) {
    ShowError("Save Preset", "Error saving preset.", E.what(), Owner);
    return false;
  }
}

bool TVSTPluginBase::LoadState(TMemoryStreamChunk& Chunk, bool CheckFile, void* Owner) {
  std::string Error;
  if (ReadState(Chunk, CheckFile, Error)) return true;
  ShowError("Load Preset", "Error loading preset.", Error, Owner);
  return false;
}

bool TVSTPluginBase::ReadState(TMemoryStreamChunk& Chunk, bool CheckFile, std::string& Error,
                               bool DefaultsOnFailure) {
  std::function<bool(const std::string&)> Exists;
  // Without CheckFile, Exists stays empty and any preset name that was read is kept.
  if (CheckFile) Exists = [this](const std::string& Name) { return FileIsPresent(PresetFile(Name)); };
  return FState.Read(Chunk, Exists, Error, DefaultsOnFailure);
}

void TVSTPluginBase::ResetParameters() {
  // Each slot starts at its parameter's default, so a parameter the state does not mention loads
  // as its default.
  for (int i = 0; i < FParameterValues->Count(); ++i) FLoaded[static_cast<size_t>(i)] = FParameterValues->Items(i).DefaultValue;
}

void TVSTPluginBase::PublishParameters(bool Defaults) {
  // Each value is set once; the host hears of those that changed, as of any change, and of no other.
  for (int i = 0; i < FParameterValues->Count(); ++i) {
    const TVSTParameterValue& Item = FParameterValues->Items(i);
    const float Value = Defaults ? Item.DefaultValue : FLoaded[static_cast<size_t>(i)];
    // Comparing bits rather than floats makes 0.0 and -0.0 count as a change, and lets an
    // identical NaN count as no change.
    if (std::bit_cast<uint32_t>(Value) == std::bit_cast<uint32_t>(Item.Value()))
      SetParameter(i, Value);
    else
      SetParameterAutomated(i, Value);
  }
}

void TVSTPluginBase::VSTPluginBasePrograms0StoreChunk(int ProgramIndex) {
  // An index outside Programs is ignored and nothing is stored.
  if (ProgramIndex < 0 || ProgramIndex >= static_cast<int>(Programs.size())) return;
  // The state's writers then leave the editor to its own thread.
  TStateStore::THostCall Call(FState);
  TMemoryStreamChunk Chunk;
  SaveState(Chunk, nullptr);
  Programs[static_cast<size_t>(ProgramIndex)].Chunk = Chunk.SaveToBytes();
}

bool TVSTPluginBase::VSTPluginBasePrograms0LoadChunk(int ProgramIndex) {
  if (ProgramIndex < 0 || ProgramIndex >= static_cast<int>(Programs.size())) return false;
  const std::vector<uint8_t>& Bytes = Programs[static_cast<size_t>(ProgramIndex)].Chunk;
  // Chunks shorter than 9 bytes are refused with no read and no message box.
  if (Bytes.size() < 9) return false;
  // The state's writers then leave the editor to its own thread.
  TStateStore::THostCall Call(FState);
  TMemoryStreamChunk Chunk;
  try {
    // A container that cannot be unpacked is reported before ReadState runs, so nothing of it is
    // read.
    Chunk.LoadFromBytes(Bytes.data(), Bytes.size());
  } catch (const std::exception& E) {
    // A damaged container from the host: the parameters go back to their defaults and the user hears of it.
    PublishParameters(true);
    ShowError("Load Preset", "Error loading preset.", E.what(), nullptr);
    return false;
  }
  // A failed load leaves the parameters at their defaults; the rest holds what was read.
  std::string Error;
  // ReadState checks the preset file and asks for defaults on failure; the bindings and name still
  // take what was read.
  if (ReadState(Chunk, true, Error, true)) return true;
  ShowError("Load Preset", "Error loading preset.", Error, nullptr);
  return false;
}

// ---- settings, skins and host ------------------------------------------------------------------

bool TVSTPluginBase::RequestEditorSize(int Width, int Height) {
  IEngineHost* Host = EngineHost();
  // False when no host is attached, or when the host refuses.
  return Host && Host->RequestEditorSize(Width, Height);
}

// Each check compares the product name the host reports with one fixed name.
bool TVSTPluginBase::IsHostLive() { return HostProduct() == "Live"; }
bool TVSTPluginBase::IsHostBitwig() { return HostProduct() == "Bitwig Studio"; }
bool TVSTPluginBase::IsHostUnknown() { return HostProduct() == "Unknown"; }

void TVSTPluginBase::TouchParameter(int Index) {
  // No change is sent to these three hosts, nor for an index out of range.
  if (IsHostLive() || IsHostBitwig() || IsHostUnknown()) return;
  if (Index < 0 || Index >= ParameterCount()) return;
  if (IEngineHost* Host = EngineHost()) Host->ParameterChanged(Index, FParameterValues->Items(Index).Value());
}

void TVSTPluginBase::ParameterGesture(int Index, bool Begins) {
  if (IEngineHost* Host = EngineHost()) Host->ParameterGesture(Index, Begins);
}

void TVSTPluginBase::NotifyStateChanged() {
  // In the host's own words: a parameter write would record a stray automation point.
  IEngineHost* Host = EngineHost();
  // No notice while the module is still being created.
  if (Host && !Creating()) Host->StateChanged();
}

// ---- editor side ---------------------------------------------------------------------------------

bool TVSTPluginBase::EditOpen(void* ParentWindow) { return FEditorLink.Open(*this, ParentWindow); }

void TVSTPluginBase::EditClose() { FEditorLink.Close(); }

void TVSTPluginBase::ShowError(const std::string& Caption, const std::string& Text, const std::string& Message,
                               void* Owner) {
  // E.g. Text "Error saving preset." and Message "disk full" give the text, two blank lines, then
  // "disk full" in quotes.
  std::string Box = Text + "\r\n\r\n\"" + Message + "\"";
  // A host call may come on any thread: it never reaches the editor's toolkit itself.
  if (FState.InHostCall()) return FEditorLink.ShowFromHostCall(Caption, Box);
  // Outside host calls, the box blocks on the presenter in use, over the given Owner.
  FEditorLink.Presenter().ShowMessageBox(Owner, Box, Caption, TMsgKind::Warning, TMsgButtons::OK);
}

void TVSTPluginBase::ShowCommandError(const std::string& Caption, const std::string& Text, const std::string& Message,
                                      std::function<void()> Then) {
  // The box does not block; Then, when not empty, runs once after it is answered, whatever the
  // result.
  FEditorLink.Presenter().ShowMessageBoxAsync(OwnerWindow(), Text + "\r\n\r\n\"" + Message + "\"", Caption, TMsgKind::Warning,
                                 TMsgButtons::OK, [Then = std::move(Then)](TMsgResult) {
                                   if (Then) Then();
                                 });
}
