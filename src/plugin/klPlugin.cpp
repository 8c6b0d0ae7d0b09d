#include "klPlugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "klCommon.h"
#include "klMidiCommon.h"
#include "klPluginFactory.h"
#include "klStateStream.h"
#include "klText.h"
#include "klVSTEntry.h"
#include "klVersion.h"

namespace {

// A stored real as a parameter value: one beyond the float range becomes the largest float of its
// sign (converting it as it stands is undefined); infinities and NaN stay what they are.
float StoredFloat(double V) {
  constexpr double Largest = std::numeric_limits<float>::max();
  if (V > Largest && V != std::numeric_limits<double>::infinity()) return std::numeric_limits<float>::max();
  if (V < -Largest && V != -std::numeric_limits<double>::infinity()) return -std::numeric_limits<float>::max();
  return static_cast<float>(V);
}

}  // namespace

TVSTModule* CreateHarmoloModule() { return new TVSTPlugin(); }

IEngine* CreateHarmoloEngine(IEngineHost* Host) { return CreateVSTModule(Host, CreateHarmoloModule); }

TVSTPlugin::TVSTPlugin() {
  EffectName = "Harmolo";
  ProductName = "Harmolo";
  VendorName = "Kelvane";
  UniqueID = vstmodule::FourCC('k', 'l', '0', '5');
  VersionMajor = HARMOLO_EFFECT_VERSION_MAJOR;
  VersionMinor = HARMOLO_EFFECT_VERSION_MINOR;
  VersionRelease = HARMOLO_EFFECT_VERSION_RELEASE;
  PlugCategory = vstmodule::vpcSynth;
  Flags = vstmodule::effFlagsHasEditor | vstmodule::effFlagsCanReplacing | vstmodule::effFlagsProgramChunks |
          vstmodule::effFlagsIsSynth;
  NumInputs = 0;
  NumOutputs = 2;
  IORatio = 1;
  CanDos = {"sendVstEvents", "sendVstMidiEvent", "receiveVstMidiEvent", "2in2out"};
  Programs = {TVSTProgram{"Default", {}}};
  AddParameters();
}

TVSTPlugin::~TVSTPlugin() = default;

void TVSTPlugin::AddParameters() {
  using TDisplay = void (TVSTPlugin::*)(int, std::string&);
  static constexpr TDisplay kDisplays[] = {
      &TVSTPlugin::Note1Start_ParameterDisplay, &TVSTPlugin::Note1Velocity_ParameterDisplay,
      &TVSTPlugin::Note1VelocityRandom_ParameterDisplay, &TVSTPlugin::Transpose_CustomParameterDisplay};
  for (const TParameterInfo& Info : TParameterTable::All()) {
    TVSTParameterProperty P;
    P.DisplayName = Info.Name;
    P.ShortLabel = Info.ShortLabel;
    P.Min = Info.Min;
    P.Max = Info.Max;
    P.MinInteger = static_cast<int32_t>(Info.Min);
    P.MaxInteger = static_cast<int32_t>(Info.Max);
    // Every row parameter stores its value alike; Transpose keeps its rounded value too.
    if (Info.Id.IsTranspose())
      P.OnParameterChange = [this](int Index, float& Value) { Transpose_ParameterChange(Index, Value); };
    else
      P.OnParameterChange = [this](int Index, float& Value) { Note1Start_ParameterChange(Index, Value); };
    const TDisplay Display = kDisplays[static_cast<size_t>(Info.Display)];
    P.OnCustomParameterDisplay = [this, Display](int Index, std::string& Text) { (this->*Display)(Index, Text); };
    ParameterProperties.push_back(std::move(P));
  }
}

// ---- life cycle ---------------------------------------------------------------------------------

void TVSTPlugin::VSTModuleCreate() {
  FPluginVersion = HARMOLO_VERSION;
  FUserGuideFile = HARMOLO_USER_GUIDE;
  ChordSwitches = std::make_unique<TChordSwitches>(&ReadEpoch());
  LearnedOctave.store(-1);
  MidiEvents = std::make_unique<TMidiEvents>(kQueueCapacity);
  NoteList = std::make_unique<TMidiNoteList>();
  SampleCounter = 0;
  TransportPlaying = false;
  TransposeValue.store(0);
  FRandom.SetSeed(static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
                  reinterpret_cast<uintptr_t>(this));
  TVSTPluginBase::VSTModuleCreate();
}

void TVSTPlugin::VSTModuleDestroy() {
  ChordSwitches.reset();
  MidiEvents.reset();
  NoteList.reset();
  TVSTPluginBase::VSTModuleDestroy();
}

void TVSTPlugin::VSTModuleEditIdle() {
  TVSTPluginBase::VSTModuleEditIdle();
  ChordSwitches->Reclaim();
  NoteBlocks();
  int32_t Octave = LearnedOctave.exchange(-1);
  if (Octave < 0) return;
  IPluginEditor* E = Editor();
  if (E && E->ChordSetupPageOpen()) E->SetLearnedOctave(Octave);
}

void TVSTPlugin::InitParameterValues() {
  for (const TParameterInfo& Info : TParameterTable::All()) {
    if (Info.Id.IsTranspose()) {
      ParameterValues().AddValue(Info.Name, 0);
      continue;
    }
    ParameterValues().AddGroupedValue(Info.Name, 0, Info.Group);
    FRowItem[Info.Id.Row][Info.Id.Kind] = &ParameterValues().Items(Info.Index);
  }
}

void TVSTPlugin::PublishChordSetup(const TChordSetup& Setup) { ChordSwitches->SetSlots(Setup); }

void TVSTPlugin::ResetToDefaults() {
  TVSTPluginBase::ResetToDefaults();
  // The sounding chord belongs to the keys, not to the state: its key must still release it.
  ChordSwitches->Reset(true);
}

// ---- parameters ----------------------------------------------------------------------------------

void TVSTPlugin::StoreValue(int Index, float Value) {
  if (Index >= 0 && Index < ParameterValues().Count()) ParameterValues().Items(Index).SetValue(Value);
}

void TVSTPlugin::Note1Start_ParameterChange(int Index, float& Value) { StoreValue(Index, Value); }

void TVSTPlugin::Transpose_ParameterChange(int Index, float& Value) {
  StoreValue(Index, Value);
  TransposeValue.store(RoundInt(Value));
}

namespace {
int32_t DisplayedValue(TVSTPlugin& P, int Index) {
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

// ---- chord generation ----------------------------------------------------------------------------

void TVSTPlugin::VSTModuleProcessMidi(const TEngineMidi& Event) {
  TVSTPluginBase::VSTModuleProcessMidi(Event);
  int32_t Channel = Event.Status & 0x0F;
  uint8_t Kind = Event.Status & 0xF0;
  int32_t Data1 = Event.Data1 & 0x7F;
  int32_t Data2 = Event.Data2 & 0x7F;
  // While the transport stands still every event counts as arriving at the start of the coming block.
  const TEngineTransport& Transport = BlockTransport();
  bool Playing = Transport.Playing;
  double Base = Playing ? Transport.Position : static_cast<double>(SampleCounter);
  int32_t Delta = Playing ? Event.Offset : 0;
  double NoteTime = Base + Delta;

  if (Kind == 0x90 && Data2 > 0) {
    if (CollectChordKey(Channel, Data1, Data2, Delta)) return;
    PlayKey(Channel, Data1, Data2, NoteTime);
  } else if (Kind == 0x80 || Kind == 0x90) {
    ReleasePassedKey(Channel, Data1, Data2, Delta);
    // Also when the key went through as well: a key pressed again while its chord sounded.
    if (Data1 == ChordSwitches->LastNote()) ReleaseChord(NoteTime, false);
  } else {
    PassThrough(Kind, Channel, Data1, Data2, Delta);
  }
}

void TVSTPlugin::PlayKey(int32_t Channel, int32_t Key, int32_t Velocity, double Time) {
  int32_t Octave = NoteOctave(Key);
  if (LearnMode() == lmOctaveLearn) {
    LearnedOctave.store(Octave);
    EditorNeedsUpdate.store(true);
    SetLearnMode(lmNone);
    return;
  }
  if (Octave == ChordSwitches->Playing().OctaveSwitch) {
    ChordSwitches->SelectPlaying(NotePitchClass(Key));
    PostShowChordInfo();
    return;
  }
  const TklIntList& Offsets = ChordSwitches->Current().Notes();
  StartChord(Offsets.Items().data(), Offsets.Count(), Channel, Key, Velocity, Time);
}

void TVSTPlugin::StartChord(const int32_t* Offsets, int Count, int32_t Channel, int32_t Key, int32_t Velocity,
                            double Time) {
  if (ChordSwitches->LastNote() >= 0) ReleaseChord(Time, true);
  QueueChord(Offsets, Count, Channel, Key, Velocity, Time);
  ChordSwitches->SetLastNote(Key);
}

// ---- chords learned by playing them --------------------------------------------------------------

bool TVSTPlugin::CollectChordKey(int32_t Channel, int32_t Key, int32_t Velocity, int32_t Delta) {
  if (FChordLearnRow.load(std::memory_order_acquire) < 0) [[likely]]
    return false;
  const uint32_t Turn = FChordLearnTurn.load(std::memory_order_acquire);
  if (Turn != FCollectingTurn) {
    FCollectingTurn = Turn;
    FCollector.Reset();
    FCollected = false;
  }
  if (FCollected) return false;  // handed over; the editor ends learning at its next idle
  // The player hears what is played, as played.
  MidiNoteOn(Channel, Key, Velocity, Delta);
  FPassedKeys[Channel].Add(Key);
  FPassedChannels |= static_cast<uint16_t>(1u << Channel);
  FCollector.NoteOn(Key);
  return true;
}

bool TVSTPlugin::ReleasePassedKey(int32_t Channel, int32_t Key, int32_t Velocity, int32_t Delta) {
  if (FPassedChannels == 0) [[likely]]
    return false;
  // As for a chord's key, the key-up's channel is not compared: it ends the key on the channel the
  // key went through on, its own first.
  int32_t On = FPassedKeys[Channel].Has(Key) ? Channel : -1;
  for (int32_t C = 0; C < 16 && On < 0; ++C)
    if (FPassedKeys[C].Has(Key)) On = C;
  if (On < 0) return false;
  FPassedKeys[On].Remove(Key);
  if (FPassedKeys[On].Empty()) FPassedChannels &= static_cast<uint16_t>(~(1u << On));
  MidiNoteOff(On, Key, Velocity, Delta);
  const int32_t Row = FChordLearnRow.load(std::memory_order_acquire);
  const uint32_t Turn = FChordLearnTurn.load(std::memory_order_acquire);
  if (Row >= 0 && Turn == FCollectingTurn && !FCollected && FCollector.NoteOff(Key)) {
    FCollected = true;
    PostLearnedChord(Row, Turn, FCollector.Chord());
  }
  return true;
}

void TVSTPlugin::SendPassedKeysOff(int& Room) {
  for (int32_t Channel = 0; Channel < 16 && FPassedChannels != 0; ++Channel) {
    TNoteSet& Keys = FPassedKeys[Channel];
    for (int32_t Key = 0; Key < 128 && Room > 0 && !Keys.Empty(); ++Key) {
      if (!Keys.Has(Key)) continue;
      MidiNoteOff(Channel, Key, 0, 0);
      Keys.Remove(Key);
      --Room;
    }
    if (Keys.Empty()) FPassedChannels &= static_cast<uint16_t>(~(1u << Channel));
  }
  // For learning too the keys are up now: a chord being learned is collected afresh from the next
  // key, not left waiting for key-ups that end nothing.
  FCollector.Reset();
}

void TVSTPlugin::LearnChord(int Row) {
  // The turn first: the audio side that sees the new row sees its turn too.
  FChordLearnTurn.fetch_add(1, std::memory_order_acq_rel);
  FChordLearnRow.store(Row >= 0 && Row < TChordSetup::kCount ? Row : -1, std::memory_order_release);
}

void TVSTPlugin::LearnedChordIn(int Row, uint32_t Turn, const TNoteSet& Notes) {
  // A chord of a learn that has ended since, or been replaced, is dropped.
  if (Turn != FChordLearnTurn.load(std::memory_order_acquire) || Row != ChordLearnRow()) return;
  FChordLearnRow.store(-1, std::memory_order_release);
  if (IPluginEditor* E = Editor()) E->SetLearnedChord(Row, Notes.Notes());
}

// ---- chords heard from the editor ----------------------------------------------------------------

namespace {
int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// A host that has run no block for this long is not processing; a request it took longer to
// take would be heard late, not as the click's answer.
constexpr int64_t kPreviewPatience = 250'000'000;
}  // namespace

void TVSTPlugin::NoteBlocks() {
  const uint32_t Blocks = FBlocks.load(std::memory_order_relaxed);
  if (Blocks == FSeenBlocks) return;
  FSeenBlocks = Blocks;
  FSeenBlocksAt = SteadyNanos();
}

bool TVSTPlugin::PreviewChord(int32_t Key, const TklIntList& Offsets) {
  if (Key < 0 || Key > 127) return false;
  NoteBlocks();
  const int64_t Now = SteadyNanos();
  if (Now - FSeenBlocksAt > kPreviewPatience) return false;
  return FPreviews.Play(Key, Offsets, Now);
}

void TVSTPlugin::ReleasePreview() { FPreviews.Release(); }

void TVSTPlugin::TakePreviews(double BlockStart, uint32_t Frames) {
  FPreviews.Take([&](const TPreviewRequest& R) {
    if (R.Kind == TPreviewRequest::Release) {
      if (FPreviewLeft > 0) ReleaseChord(BlockStart, true);
      return;
    }
    if (SteadyNanos() - R.PostedAt > kPreviewPatience) return;
    StartChord(R.Offsets, R.Count, 0, R.Key, kPreviewVelocity, BlockStart);
    FPreviewLeft = std::max<int64_t>(RoundInt(0.5 * static_cast<double>(SampleRate())), 1);
  });
  if (FPreviewLeft <= 0) [[likely]]
    return;
  // Counted in the block's own samples, so that a jump in the host's time line cannot hold it.
  if (FPreviewLeft <= static_cast<int64_t>(Frames)) {
    ReleaseChord(BlockStart + static_cast<double>(FPreviewLeft), true);
  } else {
    FPreviewLeft -= Frames;
  }
}

namespace {

// A note's velocity after its row's scale: towards 0 or towards 127. A stored scale may lie far
// outside -100..100; the change is rounded with saturation and added in 64 bits, so the clamp
// gives what the formula gives.
[[gnu::always_inline]] inline int32_t ScaledVelocity(int32_t Velocity, int32_t Scale) {
  if (Scale == 0) return Velocity;  // velocities come in as 0..127
  int64_t Scaled = Velocity;
  if (Scale < 0)
    Scaled -= RoundInt(Velocity * (-static_cast<double>(Scale) / 100.0));
  else
    Scaled += RoundInt((127 - Velocity) * (Scale / 100.0));
  return static_cast<int32_t>(std::clamp<int64_t>(Scaled, 0, 127));
}

// A chord note's number, in 64 bits: key, transpose and offset may each be any stored value.
constexpr bool IsMidiNote(int64_t Note) { return static_cast<uint64_t>(Note) <= 127; }

// Rows 0..Count-1 (at most all five), as bits.
constexpr uint32_t RowMask(int Count) { return (1u << std::min(Count, TVSTPlugin::kRowCount)) - 1; }
}  // namespace

const TVSTPlugin::TRowPlan& TVSTPlugin::BuildRowPlan() {
  const uint32_t Changes = ParameterValues().Changes();
  const float Rate = SampleRate();
  TRowPlan& P = FRowPlan;
  const double SamplesPerMs = static_cast<double>(Rate) / 1000.0;
  P.Random = 0;
  for (int Row = 0; Row < kRowCount; ++Row) {
    for (int Kind = 0; Kind < rkKindCount; ++Kind) P.Values[Row][Kind] = RowValue(Row, Kind);
    const int32_t* V = P.Values[Row];
    P.StartSamples[Row] = V[rkStart] * SamplesPerMs;
    P.EndSamples[Row] = V[rkEnd] * SamplesPerMs;
    if (V[rkStartRandom] > 0 || V[rkVelocityRandom] > 0) P.Random |= 1u << Row;
  }
  P.Changes = Changes;
  P.Rate = Rate;
  P.Built = true;
  return P;
}

void TVSTPlugin::QueueChord(const int32_t* Offset, int NoteCount, int32_t Channel, int32_t Key, int32_t Velocity,
                            double Time) {
  const int64_t Base = int64_t{Key} + TransposeValue.load();
  if (NoteCount == 0) {
    if (IsMidiNote(Base) && NoteOnRoom() > 0)
      MidiEvents->AddEvent(TMidiEvents::kNoteOn, Channel, static_cast<int32_t>(Base), Velocity, Time);
    return;
  }
  const TRowPlan& Plan = RowPlan();
  if (Plan.Random & RowMask(NoteCount)) [[unlikely]] {
    QueueRandomChord(Plan, Offset, NoteCount, Base, Channel, Velocity, Time);
    return;
  }
  // Without randomness each row gives all its notes one time and one velocity.
  double RowTime[kRowCount];
  int32_t RowVelocity[kRowCount];
  for (int Row = 0; Row < std::min(NoteCount, kRowCount); ++Row) {
    RowTime[Row] = Time + Plan.StartSamples[Row];
    RowVelocity[Row] = ScaledVelocity(Velocity, Plan.Values[Row][rkVelocityScale]);
  }
  // Every note is written in the room reserved for the chord; one out of range is written over.
  // Only a chord larger than the room needs the room checked; notes past it are left out.
  TMidiEvent* const First = MidiEvents->Reserve();
  const int Room = NoteOnRoom();
  TMidiEvent* const Last = First + Room;
  TMidiEvent* Next = First;
  auto Write = [&](int i) {
    const int Row = std::min(i, kRowCount - 1);
    const int64_t Note = Base + Offset[i];
    *Next = TMidiEvent{RowTime[Row], Channel, static_cast<int32_t>(Note), RowVelocity[Row], TMidiEvents::kNoteOn};
    Next += IsMidiNote(Note);
  };
  if (NoteCount <= Room) [[likely]] {
    for (int i = 0; i < NoteCount; ++i) Write(i);
  } else {
    for (int i = 0; i < NoteCount && Next != Last; ++i) Write(i);
  }
  MidiEvents->Commit(static_cast<int>(Next - First));
}

// Kept apart so that the common chord, without randomness, runs a lean loop of its own. The
// draws are made in note order, start first.
void TVSTPlugin::QueueRandomChord(const TRowPlan& Plan, const int32_t* Offsets, int NoteCount, int64_t Base,
                                  int32_t Channel, int32_t Velocity, double Time) {
  const double SamplesPerMs = static_cast<double>(Plan.Rate) / 1000.0;
  TMidiEvent* Out = MidiEvents->Reserve();
  const int Room = NoteOnRoom();
  int Added = 0;
  for (int i = 0; i < NoteCount && Added < Room; ++i) {
    const int32_t* V = Plan.Values[std::min(i, kRowCount - 1)];
    const double NoteTime = Time + WithRandom(V[rkStart], V[rkStartRandom], 1000) * SamplesPerMs;
    const int32_t NoteVelocity =
        ScaledVelocity(Velocity, WithRandom(V[rkVelocityScale], V[rkVelocityRandom], 100));
    const int64_t Note = Base + Offsets[i];
    if (!IsMidiNote(Note)) continue;  // its random draws are made all the same
    Out[Added++] = TMidiEvent{NoteTime, Channel, static_cast<int32_t>(Note), NoteVelocity, TMidiEvents::kNoteOn};
  }
  MidiEvents->Commit(Added);
}

void TVSTPlugin::QueueRelease(double Time, bool Immediate) {
  TMidiEvents& Events = *MidiEvents;
  TMidiNoteList& Notes = *NoteList;
  // Pending note-ons go first; the note-offs added below are not touched by it, so the queue
  // ends up as if they were added before.
  if (Events.Count() > 0) Events.DeleteKind(TMidiEvents::kNoteOn);
  // Chords leave room for this (NoteOnRoom), so every sounding note gets its note-off.
  const int NoteCount = std::min(Notes.Count(), Events.Room());
  if (NoteCount == 0) return;
  // As for a chord's start: a row without randomness gives all its notes one time.
  const TRowPlan* Plan = Immediate ? nullptr : &RowPlan();
  const double SamplesPerMs = Plan ? static_cast<double>(Plan->Rate) / 1000.0 : 0;
  TMidiEvent* Out = Events.Reserve();
  for (int j = 0; j < NoteCount; ++j) {
    double EventTime = Time;
    if (Plan) {
      const int Row = std::min(j, kRowCount - 1);
      const int32_t* V = Plan->Values[Row];
      EventTime = V[rkEndRandom] > 0 ? Time + WithRandom(V[rkEnd], V[rkEndRandom], 1000) * SamplesPerMs
                                     : Time + Plan->EndSamples[Row];
    }
    const TMidiNoteItem& Item = Notes.Items(j);
    Out[j] = TMidiEvent{EventTime, Item.Channel, Item.Note, Item.Velocity, TMidiEvents::kNoteOff};
  }
  Events.Commit(NoteCount);
  Notes.Clear();
}

void TVSTPlugin::PassThrough(uint8_t Kind, int32_t Channel, int32_t Data1, int32_t Data2, int32_t Delta) {
  switch (Kind) {
    case 0xB0: MidiCC(Channel, Data1, Data2, Delta); break;
    case 0xA0: MidiPolyAftertouch(Channel, Data1, Data2, Delta); break;
    case 0xC0: MidiProgramChange(Channel, Data1, Delta); break;
    case 0xD0: MidiChannelAftertouch(Channel, Data1, Delta); break;
    case 0xE0: MidiPitchBend(Channel, Data1, Data2, Delta); break;
    default: break;  // system messages are dropped
  }
}

// ---- block scheduler -------------------------------------------------------------------------------

void TVSTPlugin::VSTModuleProcess32Replacing(const float* const* Inputs, float* const* Outputs,
                                             uint32_t SampleFrames) {
  TVSTPluginBase::VSTModuleProcess32Replacing(Inputs, Outputs, SampleFrames);
  const TEngineTransport& Transport = BlockTransport();
  bool Playing = Transport.Playing;
  double BlockStart;
  FBlocks.store(FBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (Playing) {
    if (!TransportPlaying) SetLearnMode(lmNone);
    BlockStart = Transport.Position;
  } else if (TransportPlaying) {
    SendAtStop();
    TransportPlaying = false;
    return;
  } else {
    BlockStart = SampleCounter;
    SampleCounter += SampleFrames;
  }
  TakePreviews(BlockStart, SampleFrames);
  DispatchDue(BlockStart, SampleFrames);
  TransportPlaying = Playing;
}

// The queued note-offs go out now, then one for every note still sounding (its key is held):
// nothing is left sounding once the transport stands. Those that find the output full wait, due
// at once, for the next block.
void TVSTPlugin::SendAtStop() {
  TMidiEvents& Events = *MidiEvents;
  int Room = kMaxMidiOut - MidiOutCount();
  int Kept = 0;
  for (int i = 0; i < Events.Count(); ++i) {
    const TMidiEvent E = Events.Items(i);
    if (E.Kind != TMidiEvents::kNoteOff) continue;
    if (Room > 0) {
      MidiNoteOff(E.Channel, E.Note, E.Velocity, 0);
      --Room;
    } else {
      Events.Items(Kept++) = TMidiEvent{0, E.Channel, E.Note, E.Velocity, TMidiEvents::kNoteOff};
    }
  }
  Events.Truncate(Kept);
  // The queue keeps room for a note-off of every sounding note (NoteOnRoom), so none is lost.
  const TMidiNoteList& Notes = *NoteList;
  for (int j = 0; j < Notes.Count(); ++j) {
    const TMidiNoteItem& N = Notes.Items(j);
    if (Room > 0) {
      MidiNoteOff(N.Channel, N.Note, N.Velocity, 0);
      --Room;
    } else {
      Events.AddEvent(TMidiEvents::kNoteOff, N.Channel, N.Note, N.Velocity, 0);
    }
  }
  NoteList->Clear();
  FPreviewLeft = 0;
  // Keys that went through while a chord was learned: their key-ups find nothing to end.
  SendPassedKeysOff(Room);
  SampleCounter = 0;
}

void TVSTPlugin::DispatchDue(double BlockStart, uint32_t Frames) {
  TMidiEvents& Events = *MidiEvents;
  const int Count = Events.Count();
  if (Count == 0) return;
  // With room for the whole queue (always, short of a flood) no record needs the full-buffer check.
  Frames = std::min<uint32_t>(Frames, INT32_MAX);
  const int Kept = Count <= kMaxMidiOut - MidiOutCount() ? DispatchDueIn<false>(BlockStart, Frames)
                                                         : DispatchDueIn<true>(BlockStart, Frames);
  Events.Truncate(Kept);
}

// Due events go out in queue order; the rest close up in order behind them. Returns how many stay.
// With FullCheck, due events that find the output buffer full stay queued for the next block
// rather than writing over its last record: a lost note-off would leave its note hanging.
template <bool FullCheck>
int TVSTPlugin::DispatchDueIn(double BlockStart, uint32_t Frames) {
  TMidiOutRun Out(*this);
  TMidiEvents& Events = *MidiEvents;
  TMidiNoteList& Notes = *NoteList;
  const double BlockEnd = BlockStart + Frames;
  const double Length = Frames;
  TMidiEvent* const Items = Events.Data();
  TMidiEvent* const End = Items + Events.Count();
  TMidiEvent* E = Items;
  // As a rule the queue leads with the events due, at offsets within the block, and their notes
  // are MIDI note numbers: those go out in a loop that calls nothing, so that it keeps everything
  // in registers. The first event that needs more is handled, with the rest, by the loop after it.
  if constexpr (!FullCheck) {
    for (; E != End; ++E) {
      const double Ahead = E->Time - BlockStart;
      if (!(Ahead >= 0 && Ahead <= Length)) break;
      const int32_t Channel = E->Channel, Note = E->Note, Velocity = E->Velocity;
      const bool NoteOn = E->Kind == TMidiEvents::kNoteOn;
      if (NoteOn && !Notes.AddNoteInRoom(Channel, Note, Velocity)) break;
      Out.Add<false>(NoteOn ? 0x90 : 0x80, Channel, Note, Velocity, static_cast<int32_t>(Ahead + 0.5));
    }
  }
  int Room = kMaxMidiOut - MidiOutCount() - static_cast<int>(E - Items);
  TMidiEvent* Kept = Items;  // everything before E has gone out
  for (; E != End; ++E) {
    const double Time = E->Time;
    if (Time > BlockEnd || (FullCheck && Room == 0)) {
      if (Kept != E) *Kept = *E;
      ++Kept;
      continue;
    }
    // Read whole before the record is written: the record's bytes may alias anything.
    const int32_t Channel = E->Channel, Note = E->Note, Velocity = E->Velocity;
    const bool NoteOn = E->Kind == TMidiEvents::kNoteOn;
    // Late events (before the block) go out with negative offsets, rounded like any other.
    const int32_t Offset = RoundInt(Time - BlockStart);
    Out.Add<FullCheck>(NoteOn ? 0x90 : 0x80, Channel, Note, Velocity, Offset);
    --Room;
    if (NoteOn) Notes.AddNote(Channel, Note, Velocity);
  }
  return static_cast<int>(Kept - Items);
}

// ---- stored state ------------------------------------------------------------------------------------

void TVSTPlugin::WritePluginData(TStateWriter& W) {
  W.WriteListBegin();
  for (int Row = 0; Row < kRowCount; ++Row) {
    W.WriteListBegin();
    for (int Kind = 0; Kind < rkKindCount; ++Kind) W.WriteFloat(FRowItem[Row][Kind]->Value());
    W.WriteListEnd();
  }
  W.WriteListEnd();
  const TChordSetup Setup = ChordSwitches->Copy();  // one whole version
  W.WriteListBegin();
  W.WriteFloat(Setup.OctaveSwitch);
  W.WriteFloat(ParameterValues().Items(TParameterTable::IndexOf(TParameterId::Transpose())).Value());
  W.WriteListEnd();
  W.WriteListBegin();
  W.WriteInteger(Setup.SelectedIndex);
  W.WriteListEnd();
  W.WriteListBegin();
  for (const TChordSwitch& S : Setup.Slots) {
    W.WriteListBegin();
    W.WriteListBegin();
    W.WriteString(S.Name);
    W.WriteListEnd();
    W.WriteListBegin();
    const TklIntList& Notes = S.Notes();
    for (int i = 0; i < Notes.Count(); ++i) {
      W.WriteListBegin();
      W.WriteInteger(Notes[i]);
      W.WriteListEnd();
    }
    W.WriteListEnd();
    W.WriteListEnd();
  }
  W.WriteListEnd();
}

void TVSTPlugin::BeginPluginData() { FLoading = TChordSetup::Defaults(); }

void TVSTPlugin::PublishPluginData() {
  ChordSwitches->Publish(FLoading);
  FLoading = TChordSetup();  // the offsets' memory goes now, not at the next load
}

void TVSTPlugin::ReadPluginData(TStateReader& R, const std::string& Version) {
  // Bodies before 1.10 have no list level of their own around the note rows.
  bool Current = Utf8ToUtf16(Version) >= std::u16string(u"1.10");
  if (Current) R.ReadListBegin();
  // By name: a row the plug-in does not have is an error of the stored state.
  for (int Row = 0; !R.EndOfList(); ++Row) {
    R.ReadListBegin();
    for (int Kind = 0; Kind < rkKindCount; ++Kind) {
      float Value = StoredFloat(R.ReadFloat());
      SetParameterByName(TParameterTable::RowName(Row, static_cast<TRowKind>(Kind)), Value);
    }
    R.ReadListEnd();
  }
  R.ReadListEnd();

  R.ReadListBegin();
  FLoading.OctaveSwitch = RoundInt(R.ReadFloat());
  SetParameterByName(TParameterTable::NameOf(TParameterId::Transpose()), StoredFloat(R.ReadFloat()));
  R.ReadListEnd();

  R.ReadListBegin();
  FLoading.SelectedIndex = R.ReadInteger();
  R.ReadListEnd();

  R.ReadListBegin();
  for (int Slot = 0; !R.EndOfList(); ++Slot) {
    R.ReadListBegin();
    R.ReadListBegin();
    if (Slot >= TChordSetup::kCount) throw EklError("List index out of bounds (" + std::to_string(Slot) + ")");
    TChordSwitch& S = FLoading.Slots[Slot];
    S.Name = R.ReadString();
    R.ReadListEnd();
    S.SetNotes(TklIntList());
    TklIntList Notes;
    R.ReadListBegin();
    while (!R.EndOfList()) {
      R.ReadListBegin();
      Notes.Add(R.ReadInteger());
      R.ReadListEnd();
    }
    R.ReadListEnd();
    S.SetNotes(Notes);
    R.ReadListEnd();
  }
  if (Current) R.ReadListEnd();
}
