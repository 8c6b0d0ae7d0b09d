// The LV2 run() per block next to the VST 2 library's block, both loaded as their hosts load them
// (the bundle through lilv, the library by path), at 512 frames: an idle block, and a block that
// starts a seven-note chord followed by the one that releases it. The counter x_vst is the LV2
// block's cost over the VST 2 block's. Target: x_vst at most 1.2. Time on a busy machine swings
// by more than that margin: scripts/bench-instructions.sh gives the same ratio in instructions.
// Each host's own part of a block (connecting the input sequence and resetting the output's
// room; handing over the events and clearing what came back) is counted with its side.
//
// As in harmolo_bench, the two are never timed apart: every iteration times a short run of
// each, one after the other, and the ratio comes from the sums.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "klLv2TestHost.h"
#include "klSlotState.h"
#include "klTestHost.h"

namespace {

using TClock = std::chrono::steady_clock;
constexpr int kFrames = 512;
constexpr int kStepsPerTiming = 64;
constexpr double kManualMinSeconds = 0.5 / kStepsPerTiming;
constexpr uint8_t kKey = 60;

struct TOneEvent {
  int32_t numEvents = 1;
  intptr_t reserved = 0;
  TVstEvent* events[1] = {};
};

// The VST 2 library on a playing transport, with slot 0 a seven-note chord.
class TVstSide {
public:
  TVstSide() : FHost(HarmoloLibraryPath()) {
    FHost.SetSampleRate(44100);
    FHost.SetBlockSize(kFrames);
    FHost.Resume();
    FHost.SetChunk(StateWithSlots({{0, 4, 7, 11, 14, 17, 21}}, {}), true);
    FHost.Transport.Playing = true;
    FNoteOn = TTestHost::Midi(0x90, kKey, 100, 0);
    FNoteOff = TTestHost::Midi(0x80, kKey, 0, 0);
  }
  // Out of line, as the LV2 side's: scripts/bench-instructions.sh counts instructions per call.
  [[gnu::noinline]] void Idle() { Process(); }
  [[gnu::noinline]] void StartThenRelease() {
    Send(FNoteOn), Process();
    Send(FNoteOff), Process();
  }

private:
  void Send(TVstMidiEvent& Event) {
    FList.events[0] = reinterpret_cast<TVstEvent*>(&Event);
    TVstEffect* E = FHost.Effect();
    E->dispatcher(E, vst::effProcessEvents, 0, 0, &FList, 0);
  }
  void Process() {
    TVstEffect* E = FHost.Effect();
    E->processReplacing(E, nullptr, FOutputs, kFrames);
    FHost.Transport.SamplePos += kFrames;
    FHost.Received.clear();
  }
  TTestHost FHost;
  alignas(64) float FLeft[kFrames] = {};
  alignas(64) float FRight[kFrames] = {};
  float* FOutputs[2] = {FLeft, FRight};
  TVstMidiEvent FNoteOn{}, FNoteOff{};
  TOneEvent FList;
};

// The LV2 bundle in the same state, its input sequences made up front as a host keeps its buffers.
class TLv2Side {
public:
  TLv2Side() : FHost(HarmoloBundlePath()) {
    TTestHost Vst(HarmoloLibraryPath());
    Vst.SetChunk(StateWithSlots({{0, 4, 7, 11, 14, 17, 21}}, {}), true);
    const std::vector<uint8_t> State = Vst.GetChunk(true);
    FHost.Restore(State);
    const TLv2TestHost::TPosition Rolling{0, true};
    FStart = FHost.Sequence({}, &Rolling);
    FEmpty = FHost.Sequence({}, nullptr);
    FNoteOn = FHost.Sequence({{0, 0x90, kKey, 100}}, nullptr);
    FNoteOff = FHost.Sequence({{0, 0x80, kKey, 0}}, nullptr);
    FHost.RunWith(FStart, kFrames);
  }
  [[gnu::noinline]] void Idle() { FHost.RunWith(FEmpty, kFrames); }
  [[gnu::noinline]] void StartThenRelease() {
    FHost.RunWith(FNoteOn, kFrames);
    FHost.RunWith(FNoteOff, kFrames);
  }

private:
  TLv2TestHost FHost;
  std::vector<uint64_t> FStart, FEmpty, FNoteOn, FNoteOff;
};

template <class TStep>
double TimeRun(TStep&& Step) {
  const TClock::time_point Start = TClock::now();
  for (int i = 0; i < kStepsPerTiming; ++i) Step();
  return std::chrono::duration<double, std::nano>(TClock::now() - Start).count() / kStepsPerTiming;
}

template <class TLv2Step, class TVstStep>
void Compare(benchmark::State& State, TLv2Step&& Lv2, TVstStep&& Vst) {
  for (int i = 0; i < 4; ++i) Lv2(), Vst();
  double Lv2Sum = 0, VstSum = 0;
  for (auto _ : State) {
    const double L = TimeRun(Lv2);
    VstSum += TimeRun(Vst);
    Lv2Sum += L;
    State.SetIterationTime(L * 1e-9);
  }
  State.counters["vst_ns"] = VstSum / static_cast<double>(State.iterations());
  State.counters["x_vst"] = Lv2Sum / VstSum;
}

void BM_Lv2IdleBlock(benchmark::State& State) {
  TLv2Side Lv2;
  TVstSide Vst;
  Compare(State, [&] { Lv2.Idle(); }, [&] { Vst.Idle(); });
}

void BM_Lv2ChordStartAndReleaseBlocks(benchmark::State& State) {
  TLv2Side Lv2;
  TVstSide Vst;
  Compare(State, [&] { Lv2.StartThenRelease(); }, [&] { Vst.StartThenRelease(); });
}

}  // namespace

BENCHMARK(BM_Lv2IdleBlock)->UseManualTime()->MinTime(kManualMinSeconds);
BENCHMARK(BM_Lv2ChordStartAndReleaseBlocks)->UseManualTime()->MinTime(kManualMinSeconds);

BENCHMARK_MAIN();
