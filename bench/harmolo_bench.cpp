// The cost of the plug-in's audio blocks as a host meets it: the library loaded by path and driven
// through its effect record, for blocks of 32, 512 and 4096 frames.
//
// The floor is the cost of writing a block's silence, which every block of the plug-in must do;
// each block kind reports its cost against it (counter x_floor, with the floor as floor_ns).
// Targets: an idle block within 2x the floor; a block that starts or releases a seven-note chord
// within 4x the floor at 512 frames.
//
// A virtual machine's speed drifts from one moment to the next (neighbours, clock), so a block
// and its floor are never timed apart: every iteration times a short run of each step the
// figure needs, one after the other, and the figures come from the sums.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "klSlotState.h"
#include "klTestHost.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kMaxFrames = 4096;
constexpr int kChannels = 2;
constexpr uint8_t kKey = 60;
// Steps timed together: one clock read costs about as much as a short block on a virtual
// machine, so it has to be spread over many.
constexpr int kStepsPerTiming = 64;
// Manual time counts one block per iteration, while an iteration runs a few hundred.
constexpr double kManualMinSeconds = 0.5 / kStepsPerTiming;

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
  TBench() : FHost(HarmoloLibraryPath()), FBuffers(std::make_unique<TBuffers>()) {
    FHost.SetSampleRate(44100);
    FHost.SetBlockSize(kMaxFrames);
    FHost.Resume();
    FHost.SetChunk(StateWithSlots({{0, 4, 7, 11, 14, 17, 21}}, {}), true);
    FHost.Transport.Playing = true;
    for (int Channel = 0; Channel < kChannels; ++Channel) FOutputs[Channel] = FBuffers->Channel[Channel];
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
  // Cache-line aligned, as hosts allocate audio buffers: the cost of writing silence depends on
  // the alignment, so a run must not leave it to the heap.
  struct TBuffers {
    alignas(64) float Channel[kChannels][kMaxFrames] = {};
  };
  std::unique_ptr<TBuffers> FBuffers;
  float* FOutputs[kChannels] = {};
  TVstMidiEvent FNoteOn{}, FNoteOff{};
  TOneEvent FList;
};

double NanosecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::nano>(TClock::now() - Start).count();
}

// Mean nanoseconds per Step over one run of kStepsPerTiming.
template <class TStep>
double TimeRun(TStep&& Step) {
  const TClock::time_point Start = TClock::now();
  for (int i = 0; i < kStepsPerTiming; ++i) Step();
  return NanosecondsSince(Start) / kStepsPerTiming;
}

// Runs the iterations: Measure times its runs and returns the block's nanoseconds; the floor is
// timed right after it in the same iteration. Reports the block's mean as manual time and the
// sums' ratio as x_floor.
template <class TMeasure>
void MeasureAgainstFloor(benchmark::State& State, TBench& Bench, int Frames, TMeasure&& Measure) {
  for (int i = 0; i < 4; ++i) Measure();  // warms the caches and the branch predictors
  double BlockSum = 0, FloorSum = 0;
  for (auto _ : State) {
    const double Block = Measure();
    FloorSum += TimeRun([&] { Bench.Silence(Frames); });
    State.SetIterationTime(std::max(Block, 0.0) * 1e-9);
    BlockSum += Block;
  }
  const double Iterations = static_cast<double>(State.iterations());
  State.counters["floor_ns"] = FloorSum / Iterations;
  State.counters["x_floor"] = BlockSum / FloorSum;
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
  MeasureAgainstFloor(State, Bench, Frames, [&] { return TimeRun([&] { Bench.Idle(Frames); }); });
}

// The cost of a stop block, which drops the sounding notes so that a chord can start afresh.
double TimeStopBlock(TBench& Bench, int Frames) {
  return TimeRun([&] { Bench.StopThenIdle(Frames); }) - TimeRun([&] { Bench.Idle(Frames); });
}

// A start cannot follow a start (the new key would release the sounding chord), so each follows
// a stop block, whose cost is timed alongside and taken off.
void BM_ChordStartBlock(benchmark::State& State) {
  TBench Bench;
  const int Frames = static_cast<int>(State.range(0));
  MeasureAgainstFloor(State, Bench, Frames, [&] {
    return TimeRun([&] { Bench.StopThenStart(Frames); }) - TimeStopBlock(Bench, Frames);
  });
}

// Each release follows the start of the chord it releases, whose cost is timed alongside.
void BM_ChordReleaseBlock(benchmark::State& State) {
  TBench Bench;
  const int Frames = static_cast<int>(State.range(0));
  MeasureAgainstFloor(State, Bench, Frames, [&] {
    const double Start = TimeRun([&] { Bench.StopThenStart(Frames); }) - TimeStopBlock(Bench, Frames);
    return TimeRun([&] { Bench.StartThenRelease(Frames); }) - Start;
  });
}

void BlockSizes(benchmark::internal::Benchmark* B) { B->Arg(32)->Arg(512)->Arg(4096); }

}  // namespace

BENCHMARK(BM_Silence)->Apply(BlockSizes);
BENCHMARK(BM_IdleBlock)->Apply(BlockSizes)->UseManualTime()->MinTime(kManualMinSeconds);
BENCHMARK(BM_ChordStartBlock)->Apply(BlockSizes)->UseManualTime()->MinTime(kManualMinSeconds);
BENCHMARK(BM_ChordReleaseBlock)->Apply(BlockSizes)->UseManualTime()->MinTime(kManualMinSeconds);

BENCHMARK_MAIN();
