#include "klChordEngine.h"

#include <cmath>

#include "klCommon.h"
#include "klPublished.h"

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
constexpr uint32_t RowMask(int Count) { return (1u << std::min(Count, TChordEngine::kRowCount)) - 1; }

}  // namespace

// ---- life cycle ---------------------------------------------------------------------------------

void TChordEngine::Create(const TReadEpoch& Epoch, uint64_t Seed) {
  FSwitches = std::make_unique<TChordSwitches>(&Epoch);
  FEvents = std::make_unique<TMidiEvents>(kQueueCapacity);
  FNotes = std::make_unique<TMidiNoteList>();
  FSampleCounter = 0;
  FTransportPlaying = false;
  FEndsIn = 0;
  FTranspose.store(0);
  FRandom.SetSeed(Seed);
}

void TChordEngine::Destroy() {
  FSwitches.reset();
  FEvents.reset();
  FNotes.reset();
}

void TChordEngine::BindParameters(const TVSTParameterValues& Values) {
  FValues = &Values;
  for (const TParameterInfo& Info : TParameterTable::All())
    if (!Info.Id.IsGlobal()) FRowItem[Info.Id.Row][Info.Id.Kind] = &Values.Items(Info.Index);
  FDelayUnit = &Values.Items(TParameterTable::IndexOf(TParameterId::Of(gkDelayUnit)));
  FStrum = &Values.Items(TParameterTable::IndexOf(TParameterId::Of(gkStrum)));
}

// ---- chords ---------------------------------------------------------------------------------------

const TChordEngine::TRowPlan& TChordEngine::BuildRowPlan() {
  const uint32_t Changes = FValues->Changes();
  const float Rate = FPort.SampleRate();
  TRowPlan& P = FRowPlan;
  const double SamplesPerMs = static_cast<double>(Rate) / 1000.0;
  P.Random = 0;
  P.EndRandom = 0;
  P.NoteValues = FDelayUnit->IntValue() == duNoteValues;
  for (int Row = 0; Row < kRowCount; ++Row) {
    for (int Kind = 0; Kind < rkKindCount; ++Kind) P.Values[Row][Kind] = FRowItem[Row][Kind]->IntValue();
    const int32_t* V = P.Values[Row];
    P.StartSamples[Row] = V[rkStart] * SamplesPerMs;
    P.EndSamples[Row] = V[rkEnd] * SamplesPerMs;
    bool StartRandom = V[rkStartRandom] > 0, EndRandom = V[rkEndRandom] > 0;
    if (P.NoteValues) {
      for (int Kind = rkStart; Kind < rkVelocityScale; ++Kind)
        P.Beats[Row][Kind] = TNoteValues::Beats(TNoteValues::IndexOf(FRowItem[Row][Kind]->Value()));
      StartRandom = P.Beats[Row][rkStartRandom] > 0;
      EndRandom = P.Beats[Row][rkEndRandom] > 0;
    }
    if (StartRandom || V[rkVelocityRandom] > 0) P.Random |= 1u << Row;
    if (EndRandom) P.EndRandom |= 1u << Row;
  }
  P.Changes = Changes;
  P.Rate = Rate;
  P.Built = true;
  return P;
}

void TChordEngine::QueueChord(const int32_t* Offset, int NoteCount, int32_t Channel, int32_t Key, int32_t Velocity,
                              double Time) {
  const int64_t Base = int64_t{Key} + FTranspose.load();
  if (NoteCount == 0) {
    if (IsMidiNote(Base) && NoteOnRoom() > 0)
      FEvents->AddEvent(TMidiEvents::kNoteOn, Channel, static_cast<int32_t>(Base), Velocity, Time);
    return;
  }
  int32_t Strummed[kMaxStrum];
  if (FStrum->IntValue() != stOff && NoteCount > 1) [[unlikely]]
    Offset = StrumOrder(Offset, NoteCount, Strummed);
  const TRowPlan& Plan = RowPlan();
  if (Plan.Random & RowMask(NoteCount)) [[unlikely]] {
    QueueRandomChord(Plan, Offset, NoteCount, Base, Channel, Velocity, Time);
    return;
  }
  // Without randomness each row gives all its notes one time and one velocity.
  double RowTime[kRowCount];
  int32_t RowVelocity[kRowCount];
  const int Rows = std::min(NoteCount, kRowCount);
  for (int Row = 0; Row < Rows; ++Row) {
    RowTime[Row] = Time + Plan.StartSamples[Row];
    RowVelocity[Row] = ScaledVelocity(Velocity, Plan.Values[Row][rkVelocityScale]);
  }
  if (Plan.NoteValues) [[unlikely]]
    for (int Row = 0; Row < Rows; ++Row) RowTime[Row] = Time + DelaySamples(Plan, Row, rkStart, false);
  // Every note is written in the room reserved for the chord; one out of range is written over.
  // Only a chord larger than the room needs the room checked; notes past it are left out.
  TMidiEvent* const First = FEvents->Reserve();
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
  FEvents->Commit(static_cast<int>(Next - First));
}

// Kept apart so that the common chord, without randomness, runs a lean loop of its own. The
// draws are made in note order, start first.
void TChordEngine::QueueRandomChord(const TRowPlan& Plan, const int32_t* Offsets, int NoteCount, int64_t Base,
                                    int32_t Channel, int32_t Velocity, double Time) {
  const double SamplesPerMs = static_cast<double>(Plan.Rate) / 1000.0;
  TMidiEvent* Out = FEvents->Reserve();
  const int Room = NoteOnRoom();
  int Added = 0;
  for (int i = 0; i < NoteCount && Added < Room; ++i) {
    const int Row = std::min(i, kRowCount - 1);
    const int32_t* V = Plan.Values[Row];
    const double NoteTime = Time + (Plan.NoteValues ? DelaySamples(Plan, Row, rkStart, true)
                                                    : WithRandom(V[rkStart], V[rkStartRandom], 1000) * SamplesPerMs);
    const int32_t NoteVelocity =
        ScaledVelocity(Velocity, WithRandom(V[rkVelocityScale], V[rkVelocityRandom], 100));
    const int64_t Note = Base + Offsets[i];
    if (!IsMidiNote(Note)) continue;  // its random draws are made all the same
    Out[Added++] = TMidiEvent{NoteTime, Channel, static_cast<int32_t>(Note), NoteVelocity, TMidiEvents::kNoteOn};
  }
  FEvents->Commit(Added);
}

double TChordEngine::DelaySamples(const TRowPlan& P, int Row, TRowKind Kind, bool Draw) {
  if (!(FTempo > 0 && FTempo < 1e6)) FTempo = TNoteValues::kDefaultTempo;  // none from the host
  const double PerBeat = SamplesPerBeat(P);
  const double Beats = P.Beats[Row][Kind];
  const double RangeBeats = P.Beats[Row][Kind + 1];
  if (!Draw || RangeBeats <= 0) return Beats * PerBeat;
  // The draw counts whole milliseconds, as without note values; the sum stops at a whole note.
  const double MsPerBeat = 60000.0 / FTempo;
  const auto Range = static_cast<int32_t>(std::min(std::floor(RangeBeats * MsPerBeat + 0.5), 1e9));
  const double Ms = std::min(Beats * MsPerBeat + FRandom.UpTo(Range), TNoteValues::Beats(TNoteValues::kCount - 1) * MsPerBeat);
  return Ms * (P.Rate / 1000.0);
}

const int32_t* TChordEngine::StrumOrder(const int32_t* Offsets, int& Count, int32_t* Ordered) {
  Count = std::min(Count, kMaxStrum);
  std::copy(Offsets, Offsets + Count, Ordered);
  TStrum Strum = static_cast<TStrum>(std::clamp<int32_t>(FStrum->IntValue(), stOff, stCount - 1));
  if (Strum == stAlternate) {
    Strum = FAlternateDown ? stDown : stUp;
    FAlternateDown = !FAlternateDown;
  }
  // Sorted in place (a stable sort would ask for memory; equal offsets are the same note anyway).
  switch (Strum) {
    case stUp: std::sort(Ordered, Ordered + Count); break;
    case stDown: std::sort(Ordered, Ordered + Count, [](int32_t A, int32_t B) { return A > B; }); break;
    case stRandom:
      // Each order equally likely: every note drawn from those not yet placed.
      for (int i = Count - 1; i > 0; --i) std::swap(Ordered[i], Ordered[FRandom.UpTo(i)]);
      break;
    default: break;
  }
  return Ordered;
}

void TChordEngine::QueueRelease(double Time, bool Immediate) {
  TMidiEvents& Events = *FEvents;
  TMidiNoteList& Notes = *FNotes;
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
  const bool NoteValues = Plan && Plan->NoteValues;
  for (int j = 0; j < NoteCount; ++j) {
    double EventTime = Time;
    if (Plan) {
      const int Row = std::min(j, kRowCount - 1);
      const int32_t* V = Plan->Values[Row];
      if (NoteValues) [[unlikely]]
        EventTime = Time + DelaySamples(*Plan, Row, rkEnd, true);
      else
        EventTime = V[rkEndRandom] > 0 ? Time + WithRandom(V[rkEnd], V[rkEndRandom], 1000) * SamplesPerMs
                                       : Time + Plan->EndSamples[Row];
    }
    const TMidiNoteItem& Item = Notes.Items(j);
    Out[j] = TMidiEvent{EventTime, Item.Channel, Item.Note, Item.Velocity, TMidiEvents::kNoteOff};
  }
  Events.Commit(NoteCount);
  Notes.Clear();
}

// ---- block scheduler --------------------------------------------------------------------------------

// Counted in the block's own samples, so that a jump in the host's time line cannot hold it.
void TChordEngine::CountChordEnd(double BlockStart, uint32_t Frames) {
  if (FEndsIn <= static_cast<int64_t>(Frames))
    ReleaseChord(BlockStart + static_cast<double>(FEndsIn), true);
  else
    FEndsIn -= Frames;
}

// The queued note-ons of Channel (every channel: -1) go, its queued note-offs and one for each of
// its sounding notes go out now, at Offset. Those that find the output full wait, due at once, for
// the next block; the queue keeps room for a note-off of every sounding note (NoteOnRoom), so none
// is lost. Returns the room left in the output.
int TChordEngine::EndNow(int32_t Channel, int32_t Offset) {
  TMidiEvents& Events = *FEvents;
  int Room = FPort.Room();
  auto Ends = [Channel](int32_t Of) { return Channel < 0 || Of == Channel; };
  int Kept = 0;
  for (int i = 0; i < Events.Count(); ++i) {
    const TMidiEvent E = Events.Items(i);
    if (!Ends(E.Channel)) {
      Events.Items(Kept++) = E;
    } else if (E.Kind == TMidiEvents::kNoteOff) {
      if (Room > 0) {
        FPort.NoteOff(E.Channel, E.Note, E.Velocity, Offset);
        --Room;
      } else {
        Events.Items(Kept++) = TMidiEvent{0, E.Channel, E.Note, E.Velocity, TMidiEvents::kNoteOff};
      }
    }
  }
  Events.Truncate(Kept);
  const TMidiNoteList& Notes = *FNotes;
  for (int j = 0; j < Notes.Count(); ++j) {
    const TMidiNoteItem& N = Notes.Items(j);
    if (!Ends(N.Channel)) continue;
    if (Room > 0) {
      FPort.NoteOff(N.Channel, N.Note, N.Velocity, Offset);
      --Room;
    } else {
      Events.AddEvent(TMidiEvents::kNoteOff, N.Channel, N.Note, N.Velocity, 0);
    }
  }
  if (Channel < 0)
    FNotes->Clear();
  else
    FNotes->RemoveChannel(Channel);
  return Room;
}

void TChordEngine::Panic(int32_t Channel, int32_t Offset) {
  EndNow(Channel, Offset);
  // The chord has gone with its channel: its key's release ends nothing.
  if (FEvents->Count() == 0 && FNotes->Count() == 0) {
    FSwitches->SetLastNote(-1);
    FEndsIn = 0;
  }
}

int TChordEngine::SendAtStop() {
  const int Room = EndNow(-1, 0);
  FEndsIn = 0;
  FSampleCounter = 0;
  return Room;
}

void TChordEngine::DispatchDue(double BlockStart, uint32_t Frames) {
  TMidiEvents& Events = *FEvents;
  const int Count = Events.Count();
  if (Count == 0) return;
  // With room for the whole queue (always, short of a flood) no record needs the full-buffer check.
  Frames = std::min<uint32_t>(Frames, INT32_MAX);
  const int Kept = Count <= FPort.Room() ? DispatchDueIn<false>(BlockStart, Frames)
                                         : DispatchDueIn<true>(BlockStart, Frames);
  Events.Truncate(Kept);
}

// Due events go out in queue order; the rest close up in order behind them. Returns how many stay.
// With FullCheck, due events that find the output buffer full stay queued for the next block
// rather than writing over its last record: a lost note-off would leave its note hanging.
template <bool FullCheck>
int TChordEngine::DispatchDueIn(double BlockStart, uint32_t Frames) {
  TBlockPort::TRun Out = FPort.Run();
  TMidiEvents& Events = *FEvents;
  TMidiNoteList& Notes = *FNotes;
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
  int Room = FPort.Room() - static_cast<int>(E - Items);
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
