// The processing thread plays while the user-interface thread rewrites chord slots, parameters
// and controller bindings, learns, and runs edit idle, as the editor does, and while a host
// thread restores project chunks and sets parameters. The audio side still allocates nothing,
// and the output stays sane. Built with -DHARMOLO_TSAN=ON this is the test that ThreadSanitizer
// watches for data races between the sides.
//
// The instance is made in process by the library's own entry code (CreateVSTEffect), so that the
// user-interface side can reach the slots and bindings; the host still drives it only through
// the effect record.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "klAllocationCounter.h"
#include "klGuardedPlugin.h"
#include "klPerformance.h"
#include "klPlugin.h"
#include "shared/klPluginInternals.h"
#include "klRegistry.h"
#include "klSlotState.h"
#include "klVSTEntry.h"
#include "klVst2Effect.h"

namespace {

constexpr uint32_t kSeed = 0x6B6C3035;
constexpr int kWarmUpBlocks = 300;
constexpr int kBlocks = 5000;
constexpr int kBlocksPerTurn = 50;
constexpr int64_t kStepsPerTurn = 40;  // editor steps between two turns of the audio side, whatever the load

// Settings and presets from a folder that does not exist, and no registry: nothing of the user's
// is read or written.
TVSTModule* MakeIsolatedModule() {
  auto* Plugin = new TVSTPlugin();
  Plugin->Settings().DocumentsFolderSource = [] { return std::string("/nonexistent/harmolo-realtime-test"); };
  Plugin->Settings().OpenRegistry = [] { return std::unique_ptr<IRegistry>(); };
  return Plugin;
}

IEngine* MakeIsolatedEngine(IEngineHost* Host) { return CreateVSTModule(Host, &MakeIsolatedModule); }

TVstEffect* KLVST_CALL InProcessEntry(TVstHostCallback Host) { return TVst2Effect::Create(Host, &MakeIsolatedEngine); }

// A thread beside the audio side that takes random steps until it is told to stop.
class TSide {
public:
  virtual ~TSide() = default;
  void Run(const std::atomic<bool>& Done) {
    while (!Done.load()) {
      Step();
      FSteps.fetch_add(1);
      std::this_thread::yield();
    }
  }
  int64_t Steps() const { return FSteps.load(); }

protected:
  virtual void Step() = 0;

private:
  std::atomic<int64_t> FSteps{0};
};

// What the editor and the host's automation do on the user-interface side, at random.
class TEditorSide : public TSide {
public:
  // Without SavesProjects the host's chunk calls are left to a host side: a host makes them from
  // one thread at a time.
  TEditorSide(TVstEffect* Effect, uint32_t Seed, bool SavesProjects = true)
      : FEffect(Effect),
        FPlugin(*static_cast<TVSTPlugin*>(static_cast<TVSTModule*>(TVst2Effect::EngineOf(Effect)))),
        FRandom(Seed),
        FSavesProjects(SavesProjects) {}

private:
  using TAction = void (TEditorSide::*)();
  struct TWeighted {
    int Weight;
    TAction Action;
  };

  void Step() override {
    // Slot rewrites come most often; learning the octave is rare, since it swallows a key.
    static constexpr TWeighted kActions[] = {
        {60, &TEditorSide::RewriteSlot},     {30, &TEditorSide::SetParameter},  {30, &TEditorSide::AutomateFromHost},
        {20, &TEditorSide::BindController},  {10, &TEditorSide::RemoveBinding}, {2, &TEditorSide::ClearBindings},
        {8, &TEditorSide::LearnController},  {1, &TEditorSide::LearnOctave},    {5, &TEditorSide::Reclaim},
        {4, &TEditorSide::SaveProject},      {30, &TEditorSide::EditIdle},      {4, &TEditorSide::LearnChord},
        {6, &TEditorSide::PreviewChord},     {2, &TEditorSide::ReleasePreview}};
    int Total = 0;
    for (const TWeighted& A : kActions) Total += A.Weight;
    int Roll = Uniform(0, Total - 1);
    for (const TWeighted& A : kActions) {
      if (Roll < A.Weight) return (this->*A.Action)();
      Roll -= A.Weight;
    }
  }

  void RewriteSlot() { SlotsOf(FPlugin).SetNotesText(Uniform(0, 11), AnyOffsets()); }
  void SetParameter() {
    const int Index = Uniform(0, 30);
    const TVSTParameterProperty& P = FPlugin.ParameterProperties[static_cast<size_t>(Index)];
    FPlugin.SetParameterAutomated(Index, P.Min + AnyNormalised() * (P.Max - P.Min));
  }
  void AutomateFromHost() { FEffect->setParameter(FEffect, Uniform(0, 30), AnyNormalised()); }
  void BindController() { FPlugin.MidiCCList().SetCC(AnyParameterName(), Uniform(0, 127)); }
  void RemoveBinding() { FPlugin.RemoveMidiCC(AnyParameterName()); }
  void ClearBindings() { FPlugin.MidiCCList().Clear(); }
  void LearnController() {
    FPlugin.CmdMidiCCLearn();
    if (FPlugin.LearnMode() == lmCCLearn) FPlugin.LearnControlPressed(AnyParameterName());
  }
  void LearnOctave() { FPlugin.SetLearnMode(lmOctaveLearn); }
  void Reclaim() { SlotsOf(FPlugin).Reclaim(); }
  // A row's chord learned from the keys played meanwhile (they pass through while it lasts), or
  // learning ended.
  void LearnChord() { FPlugin.LearnChord(Uniform(-1, 11)); }
  void PreviewChord() {
    TChordSwitch Typed;
    Typed.SetNotesText(AnyOffsets());
    if (FPlugin.PreviewChord(Uniform(60, 71), Typed.Notes())) FPreviews.fetch_add(1);
  }
  void ReleasePreview() { FPlugin.ReleasePreview(); }
  void SaveProject() {
    if (!FSavesProjects) return;
    void* Data = nullptr;
    FEffect->dispatcher(FEffect, vst::effGetChunk, 1, 0, &Data, 0);
  }
  void EditIdle() {
    const bool Learning = FPlugin.ChordLearnRow() >= 0;
    FEffect->dispatcher(FEffect, vst::effEditIdle, 0, 0, nullptr, 0);
    if (Learning && FPlugin.ChordLearnRow() < 0) FLearned.fetch_add(1);  // a played chord was handed over
  }

  int Uniform(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(FRandom); }
  const std::string& AnyParameterName() { return FPlugin.ParameterValues().Items(Uniform(0, 30)).Name; }
  std::string AnyOffsets() {
    std::string Text;
    for (int i = Uniform(0, 7); i > 0; --i) Text += std::to_string(Uniform(-24, 24)) + (i > 1 ? "," : "");
    return Text;
  }
  // Mostly near the low end of the range, so that delays stay short and chords get to sound.
  float AnyNormalised() {
    const float V = std::uniform_real_distribution<float>(0, 1)(FRandom);
    return V * V * V * V;
  }

  TVstEffect* FEffect;
  TVSTPlugin& FPlugin;
  std::mt19937 FRandom;
  bool FSavesProjects;

public:
  int64_t ChordsLearned() const { return FLearned.load(); }
  int64_t PreviewsQueued() const { return FPreviews.load(); }

private:
  std::atomic<int64_t> FLearned{0}, FPreviews{0};
};

// What a host does on a thread of its own: restores project chunks (program and bank, with
// other slots, octave switch, selected slot and bindings each time), sets parameters, saves.
class THostSide : public TSide {
public:
  THostSide(TVstEffect* Effect, uint32_t Seed) : FEffect(Effect), FRandom(Seed) {
    FStates.push_back(StateWithSlots({{0, 4, 7}, {0, 3, 7, 10}, {-12, 0, 12}}, {{"Transpose", 1}, {"Note1 End", 74}}));
    FStates.push_back(StateWithSlots({{0, 7}, {}, {0, 5, 7, 12, 19, 24}}, {{"Note2 Start", 74}, {"Nowhere", 3}}));
    FStates.push_back(StateWithBindings({}));
  }

private:
  void Step() override {
    const int Roll = std::uniform_int_distribution<int>(0, 99)(FRandom);
    if (Roll < 40)
      LoadProgram();
    else if (Roll < 50)
      LoadBank();
    else if (Roll < 90)
      SetParameter();
    else
      SaveProject();
  }

  void LoadProgram() {
    std::vector<uint8_t>& State = AnyState();
    FEffect->dispatcher(FEffect, vst::effSetChunk, 1, static_cast<intptr_t>(State.size()), State.data(), 0);
  }
  void LoadBank() {
    const std::vector<uint8_t>& State = AnyState();
    std::vector<uint8_t> Bank(4);
    for (int i = 0; i < 4; ++i) Bank[static_cast<size_t>(i)] = static_cast<uint8_t>(State.size() >> (8 * i));
    Bank.insert(Bank.end(), State.begin(), State.end());
    FEffect->dispatcher(FEffect, vst::effSetChunk, 0, static_cast<intptr_t>(Bank.size()), Bank.data(), 0);
  }
  void SetParameter() {
    const float V = std::uniform_real_distribution<float>(0, 1)(FRandom);
    FEffect->setParameter(FEffect, std::uniform_int_distribution<int>(0, 30)(FRandom), V * V * V * V);
  }
  void SaveProject() {
    void* Data = nullptr;
    FEffect->dispatcher(FEffect, vst::effGetChunk, 0, 0, &Data, 0);
  }
  std::vector<uint8_t>& AnyState() {
    return FStates[static_cast<size_t>(std::uniform_int_distribution<int>(0, int(FStates.size()) - 1)(FRandom))];
  }

  TVstEffect* FEffect;
  std::mt19937 FRandom;
  std::vector<std::vector<uint8_t>> FStates;
};

// Plays the performance in turns, each side taking its steps between two turns, whatever the load.
TAllocationCounts PlayAgainst(TPerformance& Performance, const std::vector<TSide*>& Sides) {
  std::atomic<bool> Done{false};
  std::vector<std::thread> Threads;
  for (TSide* Side : Sides) Threads.emplace_back([Side, &Done] { Side->Run(Done); });
  for (TSide* Side : Sides)
    while (Side->Steps() == 0) std::this_thread::yield();
  Performance.Play(kWarmUpBlocks);
  ResetAllocationCounts();
  for (int Played = 0; Played < kBlocks; Played += kBlocksPerTurn) {
    std::vector<int64_t> Targets;
    for (TSide* Side : Sides) Targets.push_back(Side->Steps() + kStepsPerTurn);
    Performance.Play(kBlocksPerTurn);
    for (size_t i = 0; i < Sides.size(); ++i)
      while (Sides[i]->Steps() < Targets[i]) std::this_thread::yield();
  }
  const TAllocationCounts Counts = CountedAllocations();
  Done.store(true);
  for (std::thread& T : Threads) T.join();
  return Counts;
}

TEST(RealtimeThreadsTest, EditorSideChangesWhilePlayingAllocateNothingOnTheAudioSide) {
  TTestHost Host(GuardedEntry(&InProcessEntry));
  Host.SetSampleRate(48000);
  Host.SetBlockSize(1024);
  Host.Resume();
  SlotsOf(*static_cast<TVSTPlugin*>(static_cast<TVSTModule*>(TVst2Effect::EngineOf(Host.Effect())))).SetNotesText(0, 
      "0,4,7,11,14,17,21");

  TPerformance Performance(Host, kSeed);
  TEditorSide Editor(Host.Effect(), kSeed + 1);
  const TAllocationCounts Counts = PlayAgainst(Performance, {&Editor});
  Performance.Finish();
  EXPECT_GT(Editor.ChordsLearned(), 0) << "no chord was learned from the keys played";
  EXPECT_GT(Editor.PreviewsQueued(), 0) << "no chord was heard from the editor";

  EXPECT_EQ(Counts.Allocations, 0u) << "counted by " << AllocationCountingMethod();
  EXPECT_EQ(Counts.Frees, 0u) << "counted by " << AllocationCountingMethod();
  EXPECT_EQ(Performance.HangingNotes(), "");
  EXPECT_EQ(Performance.OffsetsOutsideTheirBlocks(), "");
  EXPECT_EQ(Performance.LostControllers(), "");
  EXPECT_EQ(Performance.ExtraHandOvers(), "");
}

// A host that restores chunks and automates on a thread of its own while the editor edits slots
// on another: loads, slot edits and parameter sets race with the processing and with each other.
TEST(RealtimeThreadsTest, ChunkLoadsRaceWithPlayingParameterSetsAndSlotEdits) {
  TTestHost Host(GuardedEntry(&InProcessEntry));
  Host.SetSampleRate(48000);
  Host.SetBlockSize(1024);
  Host.Resume();

  TPerformance Performance(Host, kSeed + 2);
  TEditorSide Editor(Host.Effect(), kSeed + 3, false);
  THostSide HostThread(Host.Effect(), kSeed + 4);
  const TAllocationCounts Counts = PlayAgainst(Performance, {&Editor, &HostThread});
  Performance.Finish();

  EXPECT_EQ(Counts.Allocations, 0u) << "counted by " << AllocationCountingMethod();
  EXPECT_EQ(Counts.Frees, 0u) << "counted by " << AllocationCountingMethod();
  EXPECT_EQ(Performance.HangingNotes(), "");
  EXPECT_EQ(Performance.OffsetsOutsideTheirBlocks(), "");
  EXPECT_EQ(Performance.LostControllers(), "");
  EXPECT_EQ(Performance.ExtraHandOvers(), "");
}

}  // namespace
