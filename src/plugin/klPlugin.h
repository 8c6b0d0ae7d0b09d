// The plug-in module: every key played becomes a chord from the selected chord slot.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "klChordCollector.h"
#include "klChordSwitches.h"
#include "klMidiEvents.h"
#include "klMidiNoteList.h"
#include "klParameterTable.h"
#include "klPreviewQueue.h"
#include "klRandom.h"
#include "klVSTPluginBase.h"

class TVSTPlugin : public TVSTPluginBase {
public:
  static constexpr int kRowCount = TParameterTable::kRowCount;
  static constexpr int kParameterCount = TParameterTable::kCount;
  // Fixed room for pending events. A chord queues only the notes that leave room for a note-off
  // for every sounding note; the rest of it is left out, so a release always fits.
  static constexpr size_t kQueueCapacity = 16384;

  TVSTPlugin();
  ~TVSTPlugin() override;

  void VSTModuleCreate() override;
  void VSTModuleDestroy() override;
  void VSTModuleEditIdle() override;  // [ui]
  // [audio] Also takes the chord slots' version that the call plays from.
  void AudioCallEnter() override {
    TVSTPluginBase::AudioCallEnter();
    if (ChordSwitches) ChordSwitches->EnterCall();
  }
  void VSTModuleProcessMidi(const TEngineMidi& Event) override;  // [audio]
  void VSTModuleProcess32Replacing(const float* const* Inputs, float* const* Outputs,
                                   uint32_t SampleFrames) override;  // [audio]

  // [ui] The chord slots as the editor's chord setup page sees them.
  TChordSetup ChordSetupCopy() const override { return ChordSwitches->Copy(); }
  void PublishChordSetup(const TChordSetup& Setup) override;
  std::string SelectedChordName() const override {  // [ui]
    return ChordSwitches->Items(ChordSwitches->SelectedIndex()).Name;
  }
  // [ui] A chord heard from the chord setup page: played from Key as a key is, for half a second;
  // false, with nothing queued, while the host runs no blocks.
  bool PreviewChord(int32_t Key, const TklIntList& Offsets) override;
  void ReleasePreview() override;  // [ui] a preview still sounding ends at the next block
  // [ui] Keys played from now on pass through unchanged and the keys held together become Row's
  // chord, handed to the editor at edit idle; -1 ends learning.
  void LearnChord(int Row) override;
  int ChordLearnRow() const override { return FChordLearnRow.load(std::memory_order_acquire); }
  // The preview's velocity.
  static constexpr int32_t kPreviewVelocity = 100;

  void InitParameterValues() override;
  void ReadPluginData(TStateReader& Reader, const std::string& Version) override;
  void BeginPluginData() override;
  void PublishPluginData() override;
  void WritePluginData(TStateWriter& Writer) override;
  void ResetToDefaults() override;

  // Parameter handlers, named after the Note1 parameter they were made for and shared by every
  // parameter that behaves alike. [any]
  void Note1Start_ParameterChange(int Index, float& Value);  // every row parameter
  void Transpose_ParameterChange(int Index, float& Value);
  void Note1Start_ParameterDisplay(int Index, std::string& Text);  // the four delays: "250 ms"
  void Note1Velocity_ParameterDisplay(int Index, std::string& Text);
  void Note1VelocityRandom_ParameterDisplay(int Index, std::string& Text);
  void Transpose_CustomParameterDisplay(int Index, std::string& Text);

private:
  // The tests' window on the audio side's state.
  friend struct TPluginInternals;

  std::unique_ptr<TChordSwitches> ChordSwitches;  // [audio] plays from it; writers publish
  std::unique_ptr<TMidiEvents> MidiEvents;    // [audio]
  std::unique_ptr<TMidiNoteList> NoteList;    // [audio]
  uint32_t SampleCounter = 0;                 // [audio]
  bool TransportPlaying = false;              // [audio] transport state of the previous block
  std::atomic<int32_t> TransposeValue{0};     // [any]
  std::atomic<int32_t> LearnedOctave{-1};     // [audio] writes, [ui] takes

  // [audio] Queues a note-off for every sounding note and cancels waiting note-ons.
  void ReleaseChord(double Time, bool Immediate) {
    ChordSwitches->SetLastNote(-1);
    FPreviewLeft = 0;  // a preview's chord, if it was one, has gone
    if (MidiEvents->Count() > 0 || NoteList->Count() > 0) QueueRelease(Time, Immediate);
  }

  void AddParameters();
  void StoreValue(int Index, float Value);
  // [audio] Rounded value of a row's parameter (Row 0..4); inline as a chord reads twenty.
  int32_t RowValue(int Row, int Kind) const { return FRowItem[Row][Kind]->IntValue(); }
  // [audio] Value raised by a draw in 0..RandomRange, capped; no draw when the range is empty.
  // The sum is taken wide: a stored value may be anywhere in 32 bits.
  int32_t WithRandom(int32_t Value, int32_t RandomRange, int32_t Cap) {
    if (RandomRange <= 0) return Value;
    return static_cast<int32_t>(std::min<int64_t>(int64_t{Value} + FRandom.UpTo(RandomRange), Cap));
  }
  // [audio] How many note-ons may still be queued: the queue keeps room for a note-off for every
  // note that is sounding or may start from it.
  int NoteOnRoom() const { return std::max(MidiEvents->Room() - NoteList->Count(), 0); }
  void PlayKey(int32_t Channel, int32_t Key, int32_t Velocity, double Time);  // [audio]
  // [audio] A key's chord from these offsets, after the sounding one is released.
  void StartChord(const int32_t* Offsets, int Count, int32_t Channel, int32_t Key, int32_t Velocity, double Time);
  void QueueChord(const int32_t* Offsets, int Count, int32_t Channel, int32_t Key, int32_t Velocity,
                  double Time);  // [audio]
  void QueueRelease(double Time, bool Immediate);                                 // [audio]
  // What the note rows give a chord: their values, and the delays in samples that a row without
  // randomness gives all its notes. Worked out again only after a parameter value or the sample
  // rate has changed. [audio]
  struct TRowPlan {
    bool Built = false;
    uint32_t Changes = 0;  // the parameter table's count of changes it was worked out at
    float Rate = 0;
    int32_t Values[kRowCount][rkKindCount] = {};
    double StartSamples[kRowCount] = {};
    double EndSamples[kRowCount] = {};
    uint32_t Random = 0;  // rows with start or velocity randomness, a bit each
  };
  const TRowPlan& RowPlan() {  // [audio]
    const TRowPlan& P = FRowPlan;
    if (P.Built && P.Changes == ParameterValues().Changes() && P.Rate == SampleRate()) [[likely]]
      return P;
    return BuildRowPlan();
  }
  [[gnu::noinline]] const TRowPlan& BuildRowPlan();  // [audio]
  [[gnu::noinline]] void QueueRandomChord(const TRowPlan& Plan, const int32_t* Offsets, int Count, int64_t Base,
                                          int32_t Channel, int32_t Velocity, double Time);  // [audio]
  // [audio] While a row's chord is learned, a key goes through unchanged and is collected: true.
  bool CollectChordKey(int32_t Channel, int32_t Key, int32_t Velocity, int32_t Delta);
  // [audio] The key-up of a key that went through unchanged goes through too: true.
  bool ReleasePassedKey(int32_t Channel, int32_t Key, int32_t Velocity, int32_t Delta);
  void SendPassedKeysOff(int& Room);                   // [audio] at a stop
  void TakePreviews(double BlockStart, uint32_t Frames);  // [audio]
  void NoteBlocks();                                   // [ui] follows the host's block count
  void LearnedChordIn(int Row, uint32_t Turn, const TNoteSet& Notes) override;  // [ui]
  void PassThrough(uint8_t Kind, int32_t Channel, int32_t Data1, int32_t Data2, int32_t Delta);  // [audio]
  void SendAtStop();                              // [audio]
  void DispatchDue(double BlockStart, uint32_t Frames);  // [audio]
  template <bool FullCheck>
  int DispatchDueIn(double BlockStart, uint32_t Frames);  // [audio]

  TklRandom FRandom;
  // Previews: requests from [ui]; on [audio] the samples left of the one sounding (0: none).
  TPreviewQueue FPreviews;
  int64_t FPreviewLeft = 0;              // [audio]
  std::atomic<uint32_t> FBlocks{0};      // [audio] counts, [ui] reads
  uint32_t FSeenBlocks = 0;              // [ui]
  int64_t FSeenBlocksAt = INT64_MIN / 2;  // [ui] steady clock, when the count last moved
  // Chord learning: the row and the learn it belongs to, set on [ui]; collected on [audio].
  std::atomic<int32_t> FChordLearnRow{-1};
  std::atomic<uint32_t> FChordLearnTurn{0};
  uint32_t FCollectingTurn = 0;   // [audio]
  bool FCollected = true;         // [audio] the turn's chord has been handed over
  TChordCollector FCollector;     // [audio]
  // [audio] Keys that went through unchanged, per channel, waiting for their key-ups.
  TNoteSet FPassedKeys[16];
  uint16_t FPassedChannels = 0;  // [audio] a bit for each channel with keys waiting
  TChordSetup FLoading;  // a state load's slots, read apart until they are published
  TRowPlan FRowPlan;  // [audio]
  // Each row parameter's entry, by its identity.
  const TVSTParameterValue* FRowItem[kRowCount][rkKindCount] = {};
};
