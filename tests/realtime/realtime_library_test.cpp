// The plug-in library, loaded by path as a host loads it, allocates and frees nothing on the audio
// side in steady state: a long random performance while the host's automation thread moves
// parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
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
constexpr int kParameters = 34;  // every parameter, the settings after the rows too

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

bool IsNoteOn(const TTestHost::TReceived& R) { return (R.Status & 0xF0) == 0x90 && R.Data2 > 0; }
bool IsNoteOff(const TTestHost::TReceived& R) {
  return (R.Status & 0xF0) == 0x80 || ((R.Status & 0xF0) == 0x90 && R.Data2 == 0);
}

// Notes whose last event was a note-on, as "ch/note" words; "" when every note was sent off.
std::string HangingNotes(const TTestHost& Host) {
  std::map<std::pair<int, int>, bool> Sounding;
  for (const TTestHost::TReceived& R : Host.Received)
    if (IsNoteOn(R) || IsNoteOff(R)) Sounding[{R.Status & 0x0F, R.Data1}] = IsNoteOn(R);
  std::string Out;
  for (const auto& [Key, On] : Sounding)
    if (On) Out += " " + std::to_string(Key.first) + "/" + std::to_string(Key.second);
  return Out;
}

int64_t NoteOnsReceived(const TTestHost& Host) {
  int64_t N = 0;
  for (const TTestHost::TReceived& R : Host.Received) N += IsNoteOn(R);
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

// A stored slot is outside input: one of 100,000 offsets (every MIDI note many times over) plays
// what the event queue holds, whether its delays are planned per row or drawn per note, and
// allocates nothing.
TEST_F(RealtimeLibraryTest, SlotOfAHundredThousandOffsetsAllocatesNothing) {
  TSlotOffsets Huge(100000);
  for (size_t i = 0; i < Huge.size(); ++i) Huge[i] = static_cast<int32_t>(i % 256) - 128;
  Host.Transport.Playing = true;
  for (double StartRandom : {0.0, 20.0}) {
    TStoredState State;
    State.Slots = {Huge};
    for (auto& Row : State.Rows) Row[1] = StartRandom;
    Host.SetChunk(StateBytes(State), true);
    const int64_t Before = NoteOnsReceived(Host);
    ResetAllocationCounts();
    Host.ProcessBlock({TTestHost::Midi(0x90, 60, 100, 0)}, 512);
    for (int i = 0; i < 40; ++i) Host.ProcessBlock({}, 512);
    Host.ProcessBlock({TTestHost::Midi(0x80, 60, 0, 0)}, 512);
    Host.ProcessBlock({}, 512);
    const TAllocationCounts Counts = CountedAllocations();
    EXPECT_EQ(Counts.Allocations, 0u) << "start random " << StartRandom << ", counted by " << AllocationCountingMethod();
    EXPECT_EQ(Counts.Frees, 0u) << "start random " << StartRandom;
    EXPECT_GE(NoteOnsReceived(Host) - Before, 128) << "start random " << StartRandom;
    EXPECT_EQ(HangingNotes(Host), "") << "start random " << StartRandom;
  }
}

// Releases with long end delays pile up faster than they fall due (a chord of every MIDI note
// each 64-frame block, each released with 1000 ms end delays), then 10,000 notes arrive in one
// block, then the transport stops with the queue full of note-offs: nothing allocates, chords
// shrink to the room left, and every note that was sent on is sent off.
TEST_F(RealtimeLibraryTest, FloodOfNotesWithLongEndDelaysAllocatesNothingAndLeavesNothingHanging) {
  constexpr int32_t kFrames = 64;
  TSlotOffsets EveryNote;
  for (int32_t Offset = -127; Offset <= 127; ++Offset) EveryNote.push_back(Offset);
  TStoredState State;
  State.Slots = {EveryNote};
  for (auto& Row : State.Rows) Row[2] = 1000;  // End
  Host.SetChunk(StateBytes(State), true);
  Host.Transport.Playing = true;
  std::vector<int64_t> ChordSizes;
  auto Key = [](int i) { return static_cast<uint8_t>(36 + i % 48); };

  ResetAllocationCounts();
  for (int i = 0; i < 400; ++i) {
    std::vector<TVstMidiEvent> In;
    if (i > 0) In.push_back(TTestHost::Midi(0x80, Key(i - 1), 0, 0));
    In.push_back(TTestHost::Midi(0x90, Key(i), 100, 1));
    const int64_t Before = NoteOnsReceived(Host);
    Host.ProcessBlock(In, kFrames);
    ChordSizes.push_back(NoteOnsReceived(Host) - Before);
  }
  std::vector<TVstMidiEvent> Flood;
  for (int i = 0; i < 10000; ++i) {
    const uint8_t Status = i % 3 == 2 ? 0x80 : 0x90;
    Flood.push_back(TTestHost::Midi(Status, Key(i / 3), 100, i % kFrames));
  }
  Host.ProcessBlock(Flood, kFrames);
  for (int i = 0; i < 20; ++i) Host.ProcessBlock({}, kFrames);
  Host.Transport.Playing = false;
  for (int i = 0; i < 40; ++i) Host.ProcessBlock({}, kFrames);
  const TAllocationCounts Counts = CountedAllocations();

  EXPECT_EQ(Counts.Allocations, 0u) << "counted by " << AllocationCountingMethod();
  EXPECT_EQ(Counts.Frees, 0u) << "counted by " << AllocationCountingMethod();
  EXPECT_EQ(ChordSizes.front(), 128);
  EXPECT_LT(*std::min_element(ChordSizes.begin(), ChordSizes.end()), 128) << "the queue never filled up";
  EXPECT_EQ(HangingNotes(Host), "");
}

}  // namespace
