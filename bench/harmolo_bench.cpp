// The cost of the plug-in's audio blocks as a host meets it: the library loaded by path and driven
// through its effect record, for blocks of 32, 512 and 4096 frames.
//
// The floor is the cost of writing a block's silence, which every block of the plug-in must do;
// each block kind reports its cost against it (counter x_floor, with the floor measured in the
// same run as floor_ns). Targets: an idle block within 2x the floor; a block that starts or
// releases a seven-note chord within 4x the floor at 512 frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "klSlotState.h"
#include "klTestHost.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kMaxFrames = 4096;
constexpr int kChannels = 2;
constexpr uint8_t kKey = 60;
// Block pairs timed together: one clock read costs about as much as a short block on a virtual
// machine, so it has to be spread over many.
constexpr int kPairsPerTiming = 64;
// Manual time counts one block of each timed pair, so half a second of it would take far longer.
constexpr double kManualMinSeconds = 0.5 / kPairsPerTiming;
constexpr auto kCalibrationTime = std::chrono::milliseconds(20);

// One incoming event as a host lists it.
struct TOneEvent {
  int32_t numEvents = 1;
  intptr_t reserved = 0;
  TVstEvent* events[1] = {};
};
static_assert(offsetof(TOneEvent, reserved) == offsetof(TVstEvents, reserved));
static_assert(offsetof(TOneEvent, events) == offsetof(TVstEvents, events));

void WriteSilence(float* const* Outputs, int Frames) {
  for (int Channel = 0; Channel < kChannels; ++Channel) {
    std::fill_n(Outputs[Channel], Frames, 0.0f);
    benchmark::DoNotOptimize(Outputs[Channel]);
  }
  benchmark::ClobberMemory();
}

// An instance whose slot 0 holds a seven-note chord with every delay 0, the transport playing,
// and everything the host needs per block made up front.
class TBench {
public:
  TBench() : FHost(HarmoloLibraryPath()), FBuffers(kChannels, std::vector<float>(kMaxFrames)) {
    FHost.SetSampleRate(44100);
    FHost.SetBlockSize(kMaxFrames);
    FHost.Resume();
    FHost.SetChunk(StateWithSlots({{0, 4, 7, 11, 14, 17, 21}}, {}), true);
    FHost.Transport.Playing = true;
    for (int Channel = 0; Channel < kChannels; ++Channel) FOutputs[Channel] = FBuffers[Channel].data();
    FNoteOn = TTestHost::Midi(0x90, kKey, 100, 0);
    FNoteOff = TTestHost::Midi(0x80, kKey, 0, 0);
  }

  void Silence(int Frames) { WriteSilence(FOutputs, Frames); }
  void Idle(int Frames) { Process(Frames); }
  void Start(int Frames) {
    Send(FNoteOn);
    Process(Frames);
  }
  void Release(int Frames) {
    Send(FNoteOff);
    Process(Frames);
  }
  // The transport stops for one block and plays on from the next: the sounding notes are gone.
  void Stop(int Frames) {
    FHost.Transport.Playing = false;
    Process(Frames);
    FHost.Transport.Playing = true;
  }
  void StopThenIdle(int Frames) {
    Stop(Frames);
    Idle(Frames);
  }
  void StopThenStart(int Frames) {
    Stop(Frames);
    Start(Frames);
  }
  void StartThenRelease(int Frames) {
    Start(Frames);
    Release(Frames);
  }

private:
  void Send(TVstMidiEvent& Event) {
    FList.events[0] = reinterpret_cast<TVstEvent*>(&Event);
    TVstEffect* E = FHost.Effect();
    E->dispatcher(E, vst::effProcessEvents, 0, 0, &FList, 0);
  }
  void Process(int Frames) {
    TVstEffect* E = FHost.Effect();
    E->processReplacing(E, nullptr, FOutputs, Frames);
    FHost.Transport.SamplePos += Frames;
    FHost.Received.clear();  // keeps its capacity: the host allocates nothing in steady state
  }

  TTestHost FHost;
  std::vector<std::vector<float>> FBuffers;
  float* FOutputs[kChannels] = {};
  TVstMidiEvent FNoteOn{}, FNoteOff{};
  TOneEvent FList;
};

double NanosecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::nano>(TClock::now() - Start).count();
}

// Mean nanoseconds per Step, over long enough a run that the clock reads do not count.
template <class TStep>
double NanosecondsPer(TStep&& Step) {
  for (int i = 0; i < kPairsPerTiming; ++i) Step();
  int64_t Count = 0;
  const TClock::time_point Start = TClock::now();
  do {
    for (int i = 0; i < kPairsPerTiming; ++i) Step();
    Count += kPairsPerTiming;
  } while (TClock::now() - Start < kCalibrationTime);
  return NanosecondsSince(Start) / static_cast<double>(Count);
}

void ReportAgainstFloor(benchmark::State& State, TBench& Bench, int Frames, double BlockNanoseconds) {
  const double Floor = NanosecondsPer([&] { Bench.Silence(Frames); });
  State.counters["floor_ns"] = Floor;
  State.counters["x_floor"] = BlockNanoseconds / Floor;
}

// Times Pair kPairsPerTiming times per iteration and reports each pair less Known nanoseconds:
// the cost of the block that Pair adds to what is known.
template <class TPair>
double TimePairs(benchmark::State& State, double Known, TPair&& Pair) {
  double Total = 0;
  for (auto _ : State) {
    const TClock::time_point Start = TClock::now();
    for (int i = 0; i < kPairsPerTiming; ++i) Pair();
    const double Block = NanosecondsSince(Start) / kPairsPerTiming - Known;
    State.SetIterationTime(std::max(Block, 0.0) * 1e-9);
    Total += Block;
  }
  return Total / static_cast<double>(State.iterations());
}

// ---- the benchmarks -----------------------------------------------------------------------

void BM_Silence(benchmark::State& State) {
  TBench Bench;
  const int Frames = static_cast<int>(State.range(0));
  for (auto _ : State) Bench.Silence(Frames);
}

void BM_IdleBlock(benchmark::State& State) {
  TBench Bench;
  const int Frames = static_cast<int>(State.range(0));
  const TClock::time_point Start = TClock::now();
  for (auto _ : State) Bench.Idle(Frames);
  const double Block = NanosecondsSince(Start) / static_cast<double>(State.iterations());
  ReportAgainstFloor(State, Bench, Frames, Block);
}

// The cost of a stop block, which drops the sounding notes so that a chord can start afresh.
double StopBlockNanoseconds(TBench& Bench, int Frames) {
  return NanosecondsPer([&] { Bench.StopThenIdle(Frames); }) - NanosecondsPer([&] { Bench.Idle(Frames); });
}

// A start cannot follow a start (the new key would release the sounding chord), so each follows
// a stop block, whose cost is measured apart.
void BM_ChordStartBlock(benchmark::State& State) {
  TBench Bench;
  const int Frames = static_cast<int>(State.range(0));
  const double StopBlock = StopBlockNanoseconds(Bench, Frames);
  const double Block = TimePairs(State, StopBlock, [&] { Bench.StopThenStart(Frames); });
  ReportAgainstFloor(State, Bench, Frames, Block);
}

// Each release follows the start of the chord it releases, whose cost is measured apart.
void BM_ChordReleaseBlock(benchmark::State& State) {
  TBench Bench;
  const int Frames = static_cast<int>(State.range(0));
  const double StopBlock = StopBlockNanoseconds(Bench, Frames);
  const double StartBlock = NanosecondsPer([&] { Bench.StopThenStart(Frames); }) - StopBlock;
  const double Block = TimePairs(State, StartBlock, [&] { Bench.StartThenRelease(Frames); });
  ReportAgainstFloor(State, Bench, Frames, Block);
}

void BlockSizes(benchmark::internal::Benchmark* B) { B->Arg(32)->Arg(512)->Arg(4096); }

}  // namespace

BENCHMARK(BM_Silence)->Apply(BlockSizes);
BENCHMARK(BM_IdleBlock)->Apply(BlockSizes);
BENCHMARK(BM_ChordStartBlock)->Apply(BlockSizes)->UseManualTime()->MinTime(kManualMinSeconds);
BENCHMARK(BM_ChordReleaseBlock)->Apply(BlockSizes)->UseManualTime()->MinTime(kManualMinSeconds);

BENCHMARK_MAIN();
