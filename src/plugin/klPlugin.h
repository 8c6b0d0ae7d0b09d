// The plug-in module: every key played becomes a chord from the selected chord slot. Composed of
// the chord engine (keys to chords, the queue, the block scheduler), chord learning by playing,
// the previews and the stored section's format; here the module events hand them plain values.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "klBlockPort.h"
#include "klChordEngine.h"
#include "klChordLearner.h"
#include "klParameterTable.h"
#include "klPreviewPlayer.h"
#include "klVSTPluginBase.h"

class TVSTPlugin final : public TVSTPluginBase {
public:
  static constexpr int kRowCount = TParameterTable::kRowCount;
  static constexpr int kParameterCount = TParameterTable::kCount;
  static constexpr size_t kQueueCapacity = TChordEngine::kQueueCapacity;
  // The preview's velocity.
  static constexpr int32_t kPreviewVelocity = TPreviewPlayer::kVelocity;

  TVSTPlugin();
  ~TVSTPlugin() override;

  void VSTModuleCreate() override;   // [ui]
  void VSTModuleDestroy() override;  // [ui]
  void VSTModuleEditIdle() override;  // [ui]
  // [audio] Also takes the chord slots' version that the call plays from.
  void AudioCallEnter() override {
    TVSTPluginBase::AudioCallEnter();
    if (FEngine.Ready()) FEngine.Switches().EnterCall();
  }
  // [ui] A host that suspends the plug-in: what sounds is released at the first block after.
  void SetProcessing(bool On) override;
  void VSTModuleProcessMidi(const TEngineMidi& Event) override;  // [audio]
  // [audio] Inline in ProcessBlock, which hosts call: the idle block's path is one call.
  [[gnu::always_inline]] inline void VSTModuleProcess32Replacing(const float* const* Inputs, float* const* Outputs,
                                                                uint32_t SampleFrames) override;
  // [audio] The engine's block calls, each joined with the module events it runs.
  void ReceiveMidi(const TEngineMidi* Events, int Count, const TEngineTransport& Transport) override;
  void ProcessBlock(uint32_t Frames, const TEngineTransport& Transport, float* const* Audio) override;

  // [ui] The chord slots as the editor's chord setup page sees them.
  TChordSetup ChordSetupCopy() const override { return FEngine.Switches().Copy(); }
  void PublishChordSetup(const TChordSetup& Setup) override;  // [ui]
  std::string SelectedChordName() const override {        // [ui]
    const TChordSwitches& S = FEngine.Switches();
    return S.Items(S.SelectedIndex()).Name;
  }
  // [ui] A chord heard from the chord setup page: played from Key as a key is, for half a second;
  // false, with nothing queued, while the host runs no blocks.
  bool PreviewChord(int32_t Key, const TklIntList& Offsets) override { return FPreviews.Play(Key, Offsets); }
  void ReleasePreview() override { FPreviews.Release(); }  // [ui] a preview still sounding ends at the next block
  // [ui] Keys played from now on pass through unchanged and the keys held together become Row's
  // chord, handed to the editor at edit idle; -1 ends learning.
  void LearnChord(int Row) override { FLearner.Learn(Row, TChordSetup::kCount); }
  int ChordLearnRow() const override { return FLearner.Row(); }  // [any]

  void InitParameterValues() override;  // [ui] at creation
  // The stored state's hooks. [any] but [audio], under the state's lock.
  void ReadPluginData(TStateReader& Reader, const std::string& Version) override;
  void BeginPluginData() override;
  void PublishPluginData() override;
  void WritePluginData(TStateWriter& Writer) override;
  void WritePluginTail(TStateWriter& Writer) override;
  void ReadPluginTail(TStateReader& Reader) override;
  void ResetToDefaults() override;  // [any] but [audio]

  // Parameter handlers, named after the Note1 parameter they were made for and shared by every
  // parameter that behaves alike. [any]
  void Note1Start_ParameterChange(int Index, float& Value);  // every row parameter and setting
  void Transpose_ParameterChange(int Index, float& Value);
  // The four delays: "250 ms", or with delays in note values "1/8".
  void Note1Start_ParameterDisplay(int Index, std::string& Text);
  void Note1Velocity_ParameterDisplay(int Index, std::string& Text);
  void Note1VelocityRandom_ParameterDisplay(int Index, std::string& Text);
  void Transpose_CustomParameterDisplay(int Index, std::string& Text);
  void Choice_ParameterDisplay(int Index, std::string& Text);  // the settings: "Up", "Notes"
  // [any] The text of any value of a parameter, as the host is shown it with the settings now.
  std::string TextOfValue(int Index, float Value) const;

  // [any] The settings as they stand.
  bool DelaysInNoteValues() const { return GlobalValue(gkDelayUnit) == duNoteValues; }
  bool ProgramChangeSelectsSlots() const { return GlobalValue(gkProgramSlots) != 0; }

private:
  // The tests' window on the audio side's state.
  friend struct TPluginInternals;

  void AddParameters();
  void StoreValue(int Index, float Value);
  int32_t GlobalValue(TGlobalKind Kind) const {
    const int Index = TParameterTable::IndexOf(TParameterId::Of(Kind));
    return Index < ParameterValues().Count() ? ParameterValues().Items(Index).IntValue() : 0;
  }
  // [audio] One channel message in, Delta frames into the coming block, with the transport as the
  // host reports it for the block.
  [[gnu::always_inline]] inline void NoteIn(int32_t Channel, uint8_t Kind, int32_t Data1, int32_t Data2, int32_t Delta, bool Playing,
              double Position);
  void PlayKey(int32_t Channel, int32_t Key, int32_t Velocity, double Time);  // [audio]
  // [audio] One block of Frames; Position is the transport's while it plays.
  [[gnu::always_inline]] inline void RunBlock(bool Playing, double Position, uint32_t Frames);
  [[gnu::noinline]] void ReleaseAfterSuspend();  // [audio] the first block after the host suspended
  void LearnedChordIn(int Row, uint32_t Turn, const TNoteSet& Notes) override;  // [ui]

  TBlockPort FPort{*this};
  TChordEngine FEngine{FPort};
  TChordLearner FLearner{FPort, [this](int Row, uint32_t Turn, const TNoteSet& Notes) {
                           PostLearnedChord(Row, Turn, Notes);
                         }};
  TPreviewPlayer FPreviews;
  std::atomic<int32_t> LearnedOctave{-1};  // [audio] writes, [ui] takes
  std::atomic<bool> FReleaseDue{false};    // [ui] sets at a suspend, [audio] takes at the next block
  TChordSetup FLoading;                    // a state load's slots, read apart until they are published
};
