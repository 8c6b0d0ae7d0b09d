// The processing thread plays while the user-interface thread rewrites chord slots, parameters
// and controller bindings, learns, and runs edit idle, as the editor does. The audio side still
// allocates nothing, and the output stays sane. Built with -DHARMOLO_TSAN=ON this is the test that
// ThreadSanitizer watches for data races between the two sides.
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
#include "klRegistry.h"
#include "klVSTEntry.h"

namespace {

constexpr uint32_t kSeed = 0x6B6C3035;
constexpr int kWarmUpBlocks = 300;
constexpr int kBlocks = 5000;
constexpr int kBlocksPerTurn = 50;
constexpr int64_t kStepsPerTurn = 40;  // editor steps between two turns of the audio side, whatever the load

// Settings and presets from a folder that does not exist, and no registry: nothing of the user's
// is read or written.
TVSTModule* MakeIsolatedModule(TVstHostCallback Host) {
  auto* Plugin = new TVSTPlugin(Host);
  Plugin->DocumentsFolderSource = [] { return std::string("/nonexistent/harmolo-realtime-test"); };
  Plugin->OpenRegistry = [] { return std::unique_ptr<IRegistry>(); };
  return Plugin;
}

TVstEffect* KLVST_CALL InProcessEntry(TVstHostCallback Host) { return CreateVSTEffect(Host, &MakeIsolatedModule); }

// What the editor and the host's automation do on the user-interface side, at random.
class TEditorSide {
public:
  TEditorSide(TVstEffect* Effect, uint32_t Seed)
      : FEffect(Effect), FPlugin(*static_cast<TVSTPlugin*>(TVSTModule::FromEffect(Effect))), FRandom(Seed) {}

  void Run(const std::atomic<bool>& Done) {
    while (!Done.load()) {
      Step();
      FSteps.fetch_add(1);
      std::this_thread::yield();
    }
  }
  int64_t Steps() const { return FSteps.load(); }

private:
  using TAction = void (TEditorSide::*)();
  struct TWeighted {
    int Weight;
    TAction Action;
  };

  void Step() {
    // Slot rewrites come most often; learning the octave is rare, since it swallows a key.
    static constexpr TWeighted kActions[] = {
        {60, &TEditorSide::RewriteSlot},     {30, &TEditorSide::SetParameter},  {30, &TEditorSide::AutomateFromHost},
        {20, &TEditorSide::BindController},  {10, &TEditorSide::RemoveBinding}, {2, &TEditorSide::ClearBindings},
        {8, &TEditorSide::LearnController},  {1, &TEditorSide::LearnOctave},    {5, &TEditorSide::Reclaim},
        {4, &TEditorSide::SaveProject},      {30, &TEditorSide::EditIdle}};
    int Total = 0;
    for (const TWeighted& A : kActions) Total += A.Weight;
    int Roll = Uniform(0, Total - 1);
    for (const TWeighted& A : kActions) {
      if (Roll < A.Weight) return (this->*A.Action)();
      Roll -= A.Weight;
    }
  }

  void RewriteSlot() { FPlugin.ChordSwitches->SetNotesText(Uniform(0, 11), AnyOffsets()); }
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
  void Reclaim() { FPlugin.ChordSwitches->Reclaim(); }
  void SaveProject() {
    void* Data = nullptr;
    FEffect->dispatcher(FEffect, vst::effGetChunk, 1, 0, &Data, 0);
  }
  void EditIdle() { FEffect->dispatcher(FEffect, vst::effEditIdle, 0, 0, nullptr, 0); }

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
  std::atomic<int64_t> FSteps{0};
};

TEST(RealtimeThreadsTest, EditorSideChangesWhilePlayingAllocateNothingOnTheAudioSide) {
  TTestHost Host(GuardedEntry(&InProcessEntry));
  Host.SetSampleRate(48000);
  Host.SetBlockSize(1024);
  Host.Resume();
  static_cast<TVSTPlugin*>(TVSTModule::FromEffect(Host.Effect()))->ChordSwitches->SetNotesText(0, 
      "0,4,7,11,14,17,21");

  TPerformance Performance(Host, kSeed);
  TEditorSide Editor(Host.Effect(), kSeed + 1);
  std::atomic<bool> Done{false};
  std::thread EditorThread([&] { Editor.Run(Done); });
  while (Editor.Steps() == 0) std::this_thread::yield();
  Performance.Play(kWarmUpBlocks);
  ResetAllocationCounts();
  for (int Played = 0; Played < kBlocks; Played += kBlocksPerTurn) {
    const int64_t Target = Editor.Steps() + kStepsPerTurn;
    Performance.Play(kBlocksPerTurn);
    while (Editor.Steps() < Target) std::this_thread::yield();
  }
  const TAllocationCounts Counts = CountedAllocations();
  Done.store(true);
  EditorThread.join();
  Performance.Finish();

  EXPECT_EQ(Counts.Allocations, 0u) << "counted by " << AllocationCountingMethod();
  EXPECT_EQ(Counts.Frees, 0u) << "counted by " << AllocationCountingMethod();
  EXPECT_EQ(Performance.HangingNotes(), "");
  EXPECT_EQ(Performance.OffsetsOutsideTheirBlocks(), "");
  EXPECT_EQ(Performance.LostControllers(), "");
  EXPECT_EQ(Performance.ExtraHandOvers(), "");
}

}  // namespace
