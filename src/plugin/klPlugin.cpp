/*
 * Sets up the chord plug-in module and routes host events into its parts. The constructor fills in
 * the module's identity and one host parameter per table entry. Creation starts the chord engine,
 * and edit idle hands results from the audio side to the editor. On the audio thread each MIDI
 * message becomes a chord start, a key release, a panic or a pass-through. Each block writes
 * silence, releases what sounds after a suspend, follows the transport and dispatches queued
 * notes. A loaded state's slots are read into a side copy and given to the engine in one step.
 */
#include "klPlugin.h"

#include <chrono>

#include "klCommon.h"
#include "klMidiCommon.h"
#include "klPluginFactory.h"
#include "klPluginStateFormat.h"
#include "klVSTEntry.h"
#include "klVersion.h"

// Both entry paths build the module through this one function.
TVSTModule* CreateHarmoloModule() { return new TVSTPlugin(); }

IEngine* CreateHarmoloEngine(IEngineHost* Host) { return CreateVSTModule(Host, CreateHarmoloModule); }

TVSTPlugin::TVSTPlugin() {
  EffectName = "Harmolo";
  ProductName = "Harmolo";
  VendorName = "Kelvane";
  // VST hosts identify the plug-in by this four-character ID, and saved projects refer to it.
  UniqueID = vstmodule::FourCC('k', 'l', '0', '5');
  VersionMajor = HARMOLO_EFFECT_VERSION_MAJOR;
  VersionMinor = HARMOLO_EFFECT_VERSION_MINOR;
  VersionRelease = HARMOLO_EFFECT_VERSION_RELEASE;
  PlugCategory = vstmodule::vpcSynth;
  Flags = vstmodule::effFlagsHasEditor | vstmodule::effFlagsCanReplacing | vstmodule::effFlagsProgramChunks |
          vstmodule::effFlagsIsSynth;
  NumInputs = 0;
  // There are no audio inputs and two outputs; the module makes MIDI and writes silence to the
  // outputs each block.
  NumOutputs = 2;
  IORatio = 1;
  CanDos = {"sendVstEvents", "sendVstMidiEvent", "receiveVstMidiEvent", "2in2out"};
  // A single program; with effFlagsProgramChunks the state travels as a chunk.
  Programs = {TVSTProgram{"Default", {}}};
  AddParameters();
}

TVSTPlugin::~TVSTPlugin() = default;

void TVSTPlugin::AddParameters() {
  using TDisplay = void (TVSTPlugin::*)(int, std::string&);
  // The handlers follow the order of TParameterDisplay's first four values, so Info.Display picks
  // one directly.
  static constexpr TDisplay kDisplays[] = {
      &TVSTPlugin::Note1Start_ParameterDisplay, &TVSTPlugin::Note1Velocity_ParameterDisplay,
      &TVSTPlugin::Note1VelocityRandom_ParameterDisplay, &TVSTPlugin::Transpose_CustomParameterDisplay};
  for (const TParameterInfo& Info : TParameterTable::All()) {
    TVSTParameterProperty P;
    P.DisplayName = Info.Name;
    P.ShortLabel = Info.ShortLabel;
    P.Min = Info.Min;
    P.Max = Info.Max;
    // The integer range is truncated from the float range; every range in the table is whole.
    P.MinInteger = static_cast<int32_t>(Info.Min);
    P.MaxInteger = static_cast<int32_t>(Info.Max);
    // Every row parameter stores its value alike; Transpose keeps its rounded value too.
    if (Info.Id.IsTranspose())
      P.OnParameterChange = [this](int Index, float& Value) { Transpose_ParameterChange(Index, Value); };
    else
      P.OnParameterChange = [this](int Index, float& Value) { Note1Start_ParameterChange(Index, Value); };
    const TDisplay Display = kDisplays[static_cast<size_t>(Info.Display)];
    // The member pointer is captured by value, so each parameter calls its display's handler on
    // this module.
    P.OnCustomParameterDisplay = [this, Display](int Index, std::string& Text) { (this->*Display)(Index, Text); };
    // Formats the value it is given rather than the stored one, so the host can get the text of
    // any value.
    P.OnValueDisplay = [Kind = Info.Display](float Value) { return TParameterTable::DisplayText(Kind, RoundInt(Value)); };
    // Group is the 0-based row, so row 0's parameters go in "Note1".
    if (!Info.Id.IsTranspose()) P.Group = "Note" + std::to_string(Info.Group + 1);
    ParameterProperties.push_back(std::move(P));
  }
}

// ---- life cycle ---------------------------------------------------------------------------------

void TVSTPlugin::VSTModuleCreate() {
  FPluginVersion = HARMOLO_VERSION;
  FUserGuideFile = HARMOLO_USER_GUIDE;
  // -1 means no octave has been learned; edit idle acts only on values from 0 up.
  LearnedOctave.store(-1);
  // The seed mixes the clock with the module's address, so two instances made at the same tick
  // still get different seeds.
  FEngine.Create(ReadEpoch(),
                 static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
                     reinterpret_cast<uintptr_t>(this));
  TVSTPluginBase::VSTModuleCreate();
}

void TVSTPlugin::VSTModuleDestroy() {
  FEngine.Destroy();
  TVSTPluginBase::VSTModuleDestroy();
}

void TVSTPlugin::VSTModuleEditIdle() {
  TVSTPluginBase::VSTModuleEditIdle();
  FEngine.Switches().Reclaim();
  FPreviews.NoteBlocks();
  // exchange takes the value and resets it in one step, so an octave the audio thread stores in
  // between is neither lost nor shown twice.
  int32_t Octave = LearnedOctave.exchange(-1);
  if (Octave < 0) return;
  IPluginEditor* E = Editor();
  // The octave is passed on only while the chord setup page is open; otherwise it is dropped.
  if (E && E->ChordSetupPageOpen()) E->SetLearnedOctave(Octave);
}

void TVSTPlugin::InitParameterValues() {
  for (const TParameterInfo& Info : TParameterTable::All()) {
    // Transpose joins no group, and every other parameter joins its row's group. Values are added
    // in table order, so their indexes match the parameters'.
    if (Info.Id.IsTranspose())
      ParameterValues().AddValue(Info.Name, 0);
    else
      ParameterValues().AddGroupedValue(Info.Name, 0, Info.Group);
  }
  // Binding comes after every value exists, so the engine sees the full list.
  FEngine.BindParameters(ParameterValues());
}

void TVSTPlugin::PublishChordSetup(const TChordSetup& Setup) { FEngine.Switches().SetSlots(Setup); }

void TVSTPlugin::ResetToDefaults() {
  TVSTPluginBase::ResetToDefaults();
  // The sounding chord belongs to the keys, not to the state: its key must still release it.
  FEngine.Switches().Reset(true);
}

// ---- parameters ----------------------------------------------------------------------------------

void TVSTPlugin::StoreValue(int Index, float Value) {
  // Indexes outside the value list are ignored.
  if (Index >= 0 && Index < ParameterValues().Count()) ParameterValues().Items(Index).SetValue(Value);
}

void TVSTPlugin::Note1Start_ParameterChange(int Index, float& Value) { StoreValue(Index, Value); }

void TVSTPlugin::Transpose_ParameterChange(int Index, float& Value) {
  StoreValue(Index, Value);
  // The rounded semitone count also goes to the engine, so the next key played uses it.
  FEngine.SetTranspose(RoundInt(Value));
}

namespace {
int32_t DisplayedValue(TVSTPlugin& P, int Index) {
  // 0 for an index that has no stored value.
  return (Index >= 0 && Index < P.ParameterValues().Count()) ? P.ParameterValues().Items(Index).IntValue() : 0;
}
}  // namespace

void TVSTPlugin::Note1Start_ParameterDisplay(int Index, std::string& Text) {
  Text = TParameterTable::DisplayText(TParameterDisplay::Milliseconds, DisplayedValue(*this, Index));
}
void TVSTPlugin::Note1Velocity_ParameterDisplay(int Index, std::string& Text) {
  Text = TParameterTable::DisplayText(TParameterDisplay::Percent, DisplayedValue(*this, Index));
}
void TVSTPlugin::Note1VelocityRandom_ParameterDisplay(int Index, std::string& Text) {
  Text = TParameterTable::DisplayText(TParameterDisplay::Plain, DisplayedValue(*this, Index));
}
void TVSTPlugin::Transpose_CustomParameterDisplay(int Index, std::string& Text) {
  Text = TParameterTable::DisplayText(TParameterDisplay::Signed, DisplayedValue(*this, Index));
}

// ---- keys in ---------------------------------------------------------------------------------------

void TVSTPlugin::VSTModuleProcessMidi(const TEngineMidi& Event) {
  TVSTPluginBase::VSTModuleProcessMidi(Event);
  const TEngineTransport& Transport = BlockTransport();
  // The low nibble of Status is the channel and the high nibble the message kind; the data bytes
  // are cut to 7 bits, and the position is 0 while the transport is stopped.
  const bool Playing = Transport.Playing;
  // A key keeps its offset within the block whether or not the transport plays: played live into
  // a stopped host, a chord starts where its key came, not at the block's start.
  NoteIn(Event.Status & 0x0F, Event.Status & 0xF0, Event.Data1 & 0x7F, Event.Data2 & 0x7F, Event.Offset, Playing,
         Playing ? Transport.Position : 0);
}

void TVSTPlugin::NoteIn(int32_t Channel, uint8_t Kind, int32_t Data1, int32_t Data2, int32_t Delta, bool Playing,
                        double Position) {
  // The event's time is worked out once, before the message kind is checked.
  const double NoteTime = FEngine.EventTime(Playing, Position, Delta);
  // A note-on with velocity 0 is a release, as MIDI allows, so it falls to the next branch.
  if (Kind == 0x90 && Data2 > 0) {
    // While a chord is being learned the learner may take the key; then no chord is started.
    if (FLearner.CollectKey(Channel, Data1, Data2, Delta)) return;
    PlayKey(Channel, Data1, Data2, NoteTime);
  } else if (Kind == 0x80 || Kind == 0x90) {
    FLearner.ReleasePassedKey(Channel, Data1, Data2, Delta);
    // Also when the key went through as well: a key pressed again while its chord sounded.
    FEngine.KeyUp(Data1, NoteTime);
  } else {
    // All Sound Off and All Notes Off end what the channel's chords have sounding or queued first.
    if (Kind == 0xB0 && (Data1 == 120 || Data1 == 123)) [[unlikely]]
      FEngine.Panic(Channel, Delta);
    // Every other message, including a panic, is passed on unchanged.
    FPort.PassThrough(Kind, Channel, Data1, Data2, Delta);
  }
}

void TVSTPlugin::SetProcessing(bool On) {
  TVSTPluginBase::SetProcessing(On);
  // The host stops calling for blocks: what sounds is released at the first block it calls again.
  if (!On) FReleaseDue.store(true, std::memory_order_release);
}

void TVSTPlugin::PlayKey(int32_t Channel, int32_t Key, int32_t Velocity, double Time) {
  // Octave learn takes the key's octave instead of playing it, flags the editor for an update and
  // ends the mode after one key.
  int32_t Octave = NoteOctave(Key);
  if (LearnMode() == lmOctaveLearn) {
    LearnedOctave.store(Octave);
    EditorNeedsUpdate.store(true);
    SetLearnMode(lmNone);
    return;
  }
  TChordSwitches& Switches = FEngine.Switches();
  // A key in the switch octave selects a chord by its pitch class and sounds nothing.
  if (Octave == Switches.Playing().OctaveSwitch) {
    Switches.SelectPlaying(NotePitchClass(Key));
    PostShowChordInfo();
    return;
  }
  const TklIntList& Offsets = Switches.Current().Notes();
  // Any other key plays the current slot's offsets from the key.
  FEngine.StartChord(Offsets.Items().data(), Offsets.Count(), Channel, Key, Velocity, Time);
}

void TVSTPlugin::LearnedChordIn(int Row, uint32_t Turn, const TNoteSet& Notes) {
  // The chord goes to the editor only when the learner accepts this row and turn.
  if (!FLearner.TakeLearned(Row, Turn)) return;
  if (IPluginEditor* E = Editor()) E->SetLearnedChord(Row, Notes.Notes());
}

// ---- blocks ---------------------------------------------------------------------------------------------

void TVSTPlugin::VSTModuleProcess32Replacing(const float* const* Inputs, float* const* Outputs,
                                             uint32_t SampleFrames) {
  (void)Inputs;
  // Replacing processing must fill the outputs; the module sounds nothing, so they get zeros.
  WriteSilence(Outputs, SampleFrames);
  const TEngineTransport& Transport = BlockTransport();
  const bool Playing = Transport.Playing;
  RunBlock(Playing, Playing ? Transport.Position : 0, SampleFrames);
}

void TVSTPlugin::ReceiveMidi(const TEngineMidi* Events, int Count, const TEngineTransport& Transport) {
  ReceiveMidiOf(*this, Events, Count, Transport);
}

void TVSTPlugin::ProcessBlock(uint32_t Frames, const TEngineTransport& Transport, float* const* Audio) {
  ProcessBlockOf(*this, Frames, Transport, Audio);
}

void TVSTPlugin::ReleaseAfterSuspend() {
  // The flag is cleared first, so the release runs once per suspend.
  FReleaseDue.store(false, std::memory_order_relaxed);
  FEngine.Switches().SetLastNote(-1);
  // The room that SendAtStop reports is passed on, and it bounds the key-offs the learner adds.
  int Room = FEngine.SendAtStop();
  FLearner.SendPassedKeysOff(Room);
}

void TVSTPlugin::RunBlock(bool Playing, double Position, uint32_t Frames) {
  // Each block is counted before anything can return early.
  FPreviews.CountBlock();
  if (FReleaseDue.load(std::memory_order_relaxed)) [[unlikely]]
    ReleaseAfterSuspend();
  double BlockStart = 0;
  switch (FEngine.Transport(Playing, Position, Frames, BlockStart)) {
    // The transport starting ends any learn mode.
    case TChordEngine::ttStarted: SetLearnMode(lmNone); break;
    case TChordEngine::ttStopped: {
      // Keys that went through while a chord was learned: their key-ups find nothing to end.
      int Room = FEngine.SendAtStop();
      FLearner.SendPassedKeysOff(Room);
      // A block in which the transport stops dispatches nothing more.
      return;
    }
    case TChordEngine::ttRunning: break;
  }
  // Previews are queued at the block's start before the queue is dispatched, so they sound in this
  // block.
  FPreviews.Take(FEngine, BlockStart);
  FEngine.Dispatch(BlockStart, Frames);
}

// ---- stored state ------------------------------------------------------------------------------------

void TVSTPlugin::WritePluginData(TStateWriter& W) {
  TPluginStateFormat::Write(W, ParameterValues(), FEngine.Switches().Copy());  // one whole version
}

// Loading starts from the defaults, so slots that a state lacks keep their default values.
void TVSTPlugin::BeginPluginData() { FLoading = TChordSetup::Defaults(); }

void TVSTPlugin::PublishPluginData() {
  // The engine sees the loaded slots only here, all at once, never half read.
  FEngine.Switches().Publish(FLoading);
  FLoading = TChordSetup();  // the offsets' memory goes now, not at the next load
}

void TVSTPlugin::ReadPluginData(TStateReader& R, const std::string& Version) {
  // Each parameter value that is read is set through SetParameterLoaded by its index.
  TPluginStateFormat::Read(R, Version, FLoading, [this](int Index, float Value) { SetParameterLoaded(Index, Value); });
}
