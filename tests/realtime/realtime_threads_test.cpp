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
#include <chrono>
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
      std::this_thread::sleep_for(std::chrono::microseconds(30));
    }
  }

private:
  int Uniform(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(FRandom); }
  const std::string& AnyParameterName() { return FPlugin.ParameterValues().Items(Uniform(0, 30)).Name; }

  std::string AnyOffsets() {
    std::string Text;
    for (int i = Uniform(0, 7); i > 0; --i) Text += std::to_string(Uniform(-24, 24)) + (i > 1 ? "," : "");
    return Text;
  }

  void SetAnyParameter() {
    int Index = Uniform(0, 30);
    const TVSTParameterProperty& P = FPlugin.ParameterProperties[static_cast<size_t>(Index)];
    FPlugin.SetParameterAutomated(Index, static_cast<float>(Uniform(static_cast<int>(P.Min), static_cast<int>(P.Max))));
  }

  void Step() {
    switch (Uniform(0, 11)) {
      case 0:
      case 1:
      case 2: FPlugin.ChordSwitches->Items(Uniform(0, 11)).SetNotesText(AnyOffsets()); break;
      case 3: SetAnyParameter(); break;
      case 4: FEffect->setParameter(FEffect, Uniform(0, 30), std::uniform_real_distribution<float>(0, 1)(FRandom)); break;
      case 5: FPlugin.MidiCCList().SetCC(AnyParameterName(), Uniform(0, 127)); break;
      case 6: FPlugin.RemoveMidiCC(AnyParameterName()); break;
      case 7:
        if (Uniform(0, 9) == 0) FPlugin.MidiCCList().Clear();
        break;
      case 8:
        FPlugin.CmdMidiCCLearn();
        if (FPlugin.LearnMode() == lmCCLearn) FPlugin.LearnControlPressed(AnyParameterName());
        break;
      case 9: FPlugin.SetLearnMode(lmOctaveLearn); break;
      case 10: FPlugin.ChordSwitches->Reclaim(); break;
      default: FEffect->dispatcher(FEffect, vst::effEditIdle, 0, 0, nullptr, 0); break;
    }
  }

  TVstEffect* FEffect;
  TVSTPlugin& FPlugin;
  std::mt19937 FRandom;
};

TEST(RealtimeThreadsTest, EditorSideChangesWhilePlayingAllocateNothingOnTheAudioSide) {
  TTestHost Host(GuardedEntry(&InProcessEntry));
  Host.SetSampleRate(48000);
  Host.SetBlockSize(1024);
  Host.Resume();
  static_cast<TVSTPlugin*>(TVSTModule::FromEffect(Host.Effect()))->ChordSwitches->Items(0).SetNotesText(
      "0,4,7,11,14,17,21");

  TPerformance Performance(Host, kSeed);
  TEditorSide Editor(Host.Effect(), kSeed + 1);
  std::atomic<bool> Done{false};
  std::thread EditorThread([&] { Editor.Run(Done); });
  Performance.Play(kWarmUpBlocks);
  ResetAllocationCounts();
  Performance.Play(kBlocks);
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
