// Keys to chords: the timed event queue, the sounding notes, the row plan that turns the note rows
// into times and velocities, and the block scheduler that sends what is due. [audio] unless a
// member says otherwise.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "klBlockPort.h"
#include "klChordSwitches.h"
#include "klMidiEvents.h"
#include "klMidiNoteList.h"
#include "klParameterTable.h"
#include "klRandom.h"
#include "klVSTParameterValues.h"

class TReadEpoch;

class TChordEngine {
public:
  static constexpr int kRowCount = TParameterTable::kRowCount;
  // Fixed room for pending events. A chord queues only the notes that leave room for a note-off
  // for every sounding note; the rest of it is left out, so a release always fits.
  static constexpr size_t kQueueCapacity = 16384;

  explicit TChordEngine(TBlockPort& Port) : FPort(Port) {}  // [ui] with the module

  // [ui] At the module's creation: the slots read under Epoch, an empty queue, the transport at rest.
  void Create(const TReadEpoch& Epoch, uint64_t Seed);
  void Destroy();  // [ui] at the module's end
  // [ui] At creation, once the value table holds every parameter: the rows' entries, by identity.
  void BindParameters(const TVSTParameterValues& Values);

  bool Ready() const { return FSwitches != nullptr; }  // [any] between Create and Destroy
  TChordSwitches& Switches() { return *FSwitches; }              // [any] each member says its thread
  const TChordSwitches& Switches() const { return *FSwitches; }  // [any]
  void SetTranspose(int32_t Semitones) { FTranspose.store(Semitones); }  // [any]
  // [audio] The host's tempo for the keys that come next (beats per minute; 0 or none: 120): delays
  // in note values become samples at the tempo their key or key-up came at.
  void SetTempo(double Bpm) { FTempo = Bpm; }  // looked at only where a delay counts in note values
  float SampleRate() const { return FPort.SampleRate(); }                // [any]

  // [audio] When an event Delta frames into the coming block sounds; while the transport stands
  // still, events count from the engine's own sample count (and come with no delta).
  double EventTime(bool Playing, double Position, int32_t Delta) const {
    return (Playing ? Position : static_cast<double>(FSampleCounter)) + Delta;
  }
  // [audio] A key's chord from these offsets, after the sounding one is released.
  void StartChord(const int32_t* Offsets, int Count, int32_t Channel, int32_t Key, int32_t Velocity, double Time) {
    if (FSwitches->LastNote() >= 0) ReleaseChord(Time, true);
    QueueChord(Offsets, Count, Channel, Key, Velocity, Time);
    FSwitches->SetLastNote(Key);
  }
  // [audio] The key-up of Key: ends the chord it started, if it is the sounding one.
  void KeyUp(int32_t Key, double Time) {
    if (Key == FSwitches->LastNote()) ReleaseChord(Time, false);
  }
  // [audio] Queues a note-off for every sounding note and cancels waiting note-ons.
  void ReleaseChord(double Time, bool Immediate) {
    FSwitches->SetLastNote(-1);
    FEndsIn = 0;  // a timed chord, if it was one, has gone
    if (FEvents->Count() > 0 || FNotes->Count() > 0) QueueRelease(Time, Immediate);
  }
  // [audio] The chord just started ends by itself Samples after it began (at least one).
  void EndChordAfter(int64_t Samples) { FEndsIn = std::max<int64_t>(Samples, 1); }
  bool ChordEnds() const { return FEndsIn > 0; }  // [audio] a chord with its own end sounds

  // [audio] The transport of the coming block: where it starts, and whether it has just started
  // or stopped. A stopped block sends nothing but SendAtStop.
  enum TTransport : uint8_t { ttRunning, ttStarted, ttStopped };
  TTransport Transport(bool Playing, double Position, uint32_t Frames, double& BlockStart) {
    const bool Was = FTransportPlaying;
    FTransportPlaying = Playing;
    if (Playing) {
      BlockStart = Position;
      return Was ? ttRunning : ttStarted;
    }
    if (Was) return ttStopped;
    BlockStart = FSampleCounter;
    FSampleCounter += Frames;
    return ttRunning;
  }
  // [audio] The queued note-offs go out now, then one for every note still sounding: nothing is left
  // sounding once the transport stands. Returns the room left in the output.
  int SendAtStop();
  // [audio] A host's All Notes Off or All Sound Off for Channel, Offset frames into the block: its
  // queued note-ons go, its queued note-offs and one for each of its sounding notes go out now.
  void Panic(int32_t Channel, int32_t Offset);
  // [audio] What is due in the block goes out; a chord that ends by itself ends first.
  void Dispatch(double BlockStart, uint32_t Frames) {
    if (FEndsIn > 0) [[unlikely]]
      CountChordEnd(BlockStart, Frames);
    DispatchDue(BlockStart, Frames);
  }

private:
  friend struct TPluginInternals;  // the tests' window on the queue and the transport

  void QueueChord(const int32_t* Offsets, int Count, int32_t Channel, int32_t Key, int32_t Velocity, double Time);
  void QueueRelease(double Time, bool Immediate);
  int EndNow(int32_t Channel, int32_t Offset);
  void CountChordEnd(double BlockStart, uint32_t Frames);
  void DispatchDue(double BlockStart, uint32_t Frames);
  template <bool FullCheck>
  int DispatchDueIn(double BlockStart, uint32_t Frames);

  // How many note-ons may still be queued: the queue keeps room for a note-off for every note that
  // is sounding or may start from it.
  int NoteOnRoom() const { return std::max(FEvents->Room() - FNotes->Count(), 0); }
  // Value raised by a draw in 0..RandomRange, capped; no draw when the range is empty. The sum is
  // taken wide: a stored value may be anywhere in 32 bits.
  int32_t WithRandom(int32_t Value, int32_t RandomRange, int32_t Cap) {
    if (RandomRange <= 0) return Value;
    return static_cast<int32_t>(std::min<int64_t>(int64_t{Value} + FRandom.UpTo(RandomRange), Cap));
  }

  // What the note rows give a chord: their values, and the delays in samples that a row without
  // randomness gives all its notes. Worked out again only after a parameter value or the sample
  // rate has changed.
  struct TRowPlan {
    bool Built = false;
    uint32_t Changes = 0;  // the value table's count of changes it was worked out at
    float Rate = 0;
    int32_t Values[kRowCount][rkKindCount] = {};
    double StartSamples[kRowCount] = {};
    double EndSamples[kRowCount] = {};
    uint32_t Random = 0;  // rows with start or velocity randomness, a bit each
    uint32_t EndRandom = 0;  // rows with end randomness, a bit each
    // Delays in note values: each delay's length in beats, which the key's tempo makes samples of.
    bool NoteValues = false;
    double Beats[kRowCount][rkVelocityScale] = {};  // by row kind: start, its range, end, its range
  };
  // Samples of one beat at the tempo of the moment, and one millisecond's.
  double SamplesPerBeat(const TRowPlan& P) const { return P.Rate * 60.0 / FTempo; }
  // A delay and its random range as a plan holds them, as samples from the key; draws as Random
  // does, capped at 1000 ms, or with note values at a whole note.
  double DelaySamples(const TRowPlan& P, int Row, TRowKind Kind, bool Draw);
  // The order in which a chord's notes take the rows, as offsets in Ordered (at most kMaxStrum);
  // Count comes back as the number of offsets in it.
  const int32_t* StrumOrder(const int32_t* Offsets, int& Count, int32_t* Ordered);
  static constexpr int kMaxStrum = 128;
  const TRowPlan& RowPlan() {
    const TRowPlan& P = FRowPlan;
    if (P.Built && P.Changes == FValues->Changes() && P.Rate == FPort.SampleRate()) [[likely]]
      return P;
    return BuildRowPlan();
  }
  [[gnu::noinline]] const TRowPlan& BuildRowPlan();
  [[gnu::noinline]] void QueueRandomChord(const TRowPlan& Plan, const int32_t* Offsets, int Count, int64_t Base,
                                          int32_t Channel, int32_t Velocity, double Time);

  TBlockPort& FPort;
  std::unique_ptr<TChordSwitches> FSwitches;  // [audio] plays from it; writers publish
  std::unique_ptr<TMidiEvents> FEvents;
  std::unique_ptr<TMidiNoteList> FNotes;
  uint32_t FSampleCounter = 0;
  bool FTransportPlaying = false;  // the transport state of the previous block
  int64_t FEndsIn = 0;             // samples left of a chord that ends by itself (0: none)
  std::atomic<int32_t> FTranspose{0};  // [any]
  TklRandom FRandom;
  TRowPlan FRowPlan;
  const TVSTParameterValues* FValues = nullptr;
  // Each row parameter's entry, by its identity, and the settings' entries.
  const TVSTParameterValue* FRowItem[kRowCount][rkKindCount] = {};
  const TVSTParameterValue* FDelayUnit = nullptr;
  const TVSTParameterValue* FStrum = nullptr;
  double FTempo = TNoteValues::kDefaultTempo;
  bool FAlternateDown = false;  // the next chord strummed by turns goes down
};
