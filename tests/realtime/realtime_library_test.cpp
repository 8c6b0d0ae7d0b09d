// The plug-in library, loaded by path as a host loads it, allocates and frees nothing on the audio
// side in steady state: a long random performance while the host's automation thread moves
// parameters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "klAllocationCounter.h"
#include "klGuardedPlugin.h"
#include "klPerformance.h"
#include "klPluginLibrary.h"
#include "klSlotState.h"

namespace {

constexpr uint32_t kSeed = 0x4B6C3035;
constexpr int kWarmUpBlocks = 400;
constexpr int kBlocks = 8000;
constexpr int kParameters = 31;

// One to seven offsets, duplicates and negatives among them.
const std::vector<TSlotOffsets> kSlots = {
    {0, 4, 7, 11, 14, 17, 21}, {0, 3, 7, 10, 14, 17, 21}, {0, 0, 12}, {-12, 0, 7, 12}, {0, 4, 7, 11, 14, 18},
    {0, 5, 7, 10, 14},         {-24, -12, 0, 12, 24, 36, 48}, {0},     {0, 2, 4, 5, 7, 9, 11},
    {0, 7},                    {0, 3, 6, 9, 12, 15, 18}, {}};

// Controllers bound so that they move parameters from the audio side.
const std::vector<TBinding> kBindings = {{"Transpose", 1}, {"Note1 Start", 74}, {"Note2 End", 75},
                                         {"Note5 Velocity Scale", 7}};

TVstEntry EntryOf(const TPluginLibrary& Library) {
  return reinterpret_cast<TVstEntry>(Library.Symbol("VSTPluginMain"));
}

// The host's automation thread: random normalised values through the effect record.
void MoveParameters(TVstEffect* Effect, const std::atomic<bool>& Done) {
  std::mt19937 Random(kSeed + 1);
  std::uniform_int_distribution<int> Index(0, kParameters - 1);
  std::uniform_real_distribution<float> Value(0, 1);
  while (!Done.load()) {
    const float V = Value(Random);
    Effect->setParameter(Effect, Index(Random), V * V * V * V);  // mostly short delays, so that chords sound
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

int NoteOnsIn(const TTestHost& Host, int64_t Block) {
  int N = 0;
  for (const TTestHost::TReceived& R : Host.Received)
    if (R.Block == Block && (R.Status & 0xF0) == 0x90 && R.Data2 > 0) ++N;
  return N;
}

class RealtimeLibraryTest : public ::testing::Test {
protected:
  TPluginLibrary Library{HarmoloLibraryPath()};
  TTestHost Host{GuardedEntry(EntryOf(Library))};

  void SetUp() override {
    Host.SetSampleRate(44100);
    Host.SetBlockSize(1024);
    Host.Resume();
  }
};

// Without this the zero counts below would prove nothing: the library's own allocations, made
// across the dlopen boundary, reach the counter.
TEST_F(RealtimeLibraryTest, CounterSeesTheLibraryAllocate) {
  ResetAllocationCounts();
  {
    TAudioCallScope Inside;
    void* Data = nullptr;
    Host.Effect()->dispatcher(Host.Effect(), vst::effGetChunk, 1, 0, &Data, 0);
  }
  EXPECT_GT(CountedAllocations().Allocations, 0u) << AllocationCountingMethod();
}

TEST_F(RealtimeLibraryTest, LongPerformanceAllocatesNothingOnTheAudioSide) {
  Host.SetChunk(StateWithSlots(kSlots, kBindings), true);
  Host.Transport.Playing = true;
  Host.ProcessBlock({TTestHost::Midi(0x90, 60, 100, 0)}, 256);
  ASSERT_EQ(NoteOnsIn(Host, Host.BlockIndex - 1), 7) << "the state with seven-note slots did not load";
  Host.ProcessBlock({TTestHost::Midi(0x80, 60, 0, 0)}, 256);

  TPerformance Performance(Host, kSeed);
  std::atomic<bool> Done{false};
  std::thread Automation(MoveParameters, Host.Effect(), std::cref(Done));
  Performance.Play(kWarmUpBlocks);
  const int64_t AutomationsBefore = GuardedAutomations();
  ResetAllocationCounts();
  Performance.Play(kBlocks);
  Performance.Finish();
  const TAllocationCounts Counts = CountedAllocations();
  Done.store(true);
  Automation.join();

  EXPECT_EQ(Counts.Allocations, 0u) << "counted by " << AllocationCountingMethod();
  EXPECT_EQ(Counts.Frees, 0u) << "counted by " << AllocationCountingMethod();
  EXPECT_GT(GuardedAutomations(), AutomationsBefore) << "no controller moved a bound parameter";
  EXPECT_EQ(Performance.HangingNotes(), "");
  EXPECT_EQ(Performance.OffsetsOutsideTheirBlocks(), "");
  EXPECT_EQ(Performance.LostControllers(), "");
  EXPECT_EQ(Performance.ExtraHandOvers(), "");
}

}  // namespace
