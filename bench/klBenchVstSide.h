// What every format's block benchmark shares: the VST 2 library's side (loaded by path, a playing
// transport, slot 0 a seven-note chord), and a comparison that never times the two sides apart:
// every iteration times a short run of each, one after the other, and the ratio comes from the
// sums. Each host's own part of a block is counted with its side.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

#include "klSlotState.h"
#include "klTestHost.h"

namespace klbench {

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
  }
  // Out of line, as every side's: scripts/bench-instructions.sh counts instructions per call.
  [[gnu::noinline]] void Idle() { Process(); }
  [[gnu::noinline]] void StartThenRelease() {
    Send(0x90, kKey, 100), Process();
    Send(0x80, kKey, 0), Process();
  }

private:
  // The host writes the block's event into its buffer, as the other hosts write theirs.
  void Send(uint8_t Status, uint8_t Data1, uint8_t Data2) {
    FEvent = TVstMidiEvent{};
    FEvent.type = vst::kVstMidiType;
    FEvent.byteSize = sizeof(TVstMidiEvent);
    FEvent.midiData[0] = Status, FEvent.midiData[1] = Data1, FEvent.midiData[2] = Data2;
    FList.numEvents = 1;
    FList.events[0] = reinterpret_cast<TVstEvent*>(&FEvent);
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
  TVstMidiEvent FEvent{};
  TOneEvent FList;
};

template <class TStep>
double TimeRun(TStep&& Step) {
  const TClock::time_point Start = TClock::now();
  for (int i = 0; i < kStepsPerTiming; ++i) Step();
  return std::chrono::duration<double, std::nano>(TClock::now() - Start).count() / kStepsPerTiming;
}

// Manual time is the other side's; x_vst is its cost over the VST 2 side's.
template <class TOtherStep, class TVstStep>
void Compare(benchmark::State& State, TOtherStep&& Other, TVstStep&& Vst) {
  for (int i = 0; i < 4; ++i) Other(), Vst();
  double OtherSum = 0, VstSum = 0;
  for (auto _ : State) {
    const double O = TimeRun(Other);
    VstSum += TimeRun(Vst);
    OtherSum += O;
    State.SetIterationTime(O * 1e-9);
  }
  State.counters["vst_ns"] = VstSum / static_cast<double>(State.iterations());
  State.counters["x_vst"] = OtherSum / VstSum;
}

}  // namespace klbench
