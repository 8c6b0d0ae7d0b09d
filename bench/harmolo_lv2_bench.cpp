// The LV2 run() per block next to the VST 2 library's block, both loaded as their hosts load them
// (the bundle through lilv, the library by path), at 512 frames: an idle block, and a block that
// starts a seven-note chord followed by the one that releases it. The counter x_vst is the LV2
// block's cost over the VST 2 block's. Target: x_vst at most 1.2. Time on a busy machine swings
// by more than that margin: scripts/bench-instructions.sh gives the same ratio in instructions.
// Each host's own part of a block is counted with its side: writing the block's MIDI into its
// event buffer (an atom sequence; a VST 2 event record and list), handing it over, and resetting
// the output's room or clearing what came back.
//
// As in harmolo_bench, the two are never timed apart: every iteration times a short run of
// each, one after the other, and the ratio comes from the sums.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "klLv2TestHost.h"
#include "klSlotState.h"
#include "klBenchVstSide.h"
#include "klTestHost.h"

namespace {

using namespace klbench;

// The LV2 bundle in the same state; the host writes each block's MIDI into the one input sequence
// it connected, as hosts keep their event buffers.
class TLv2Side {
public:
  TLv2Side() : FHost(HarmoloBundlePath()) {
    TTestHost Vst(HarmoloLibraryPath());
    Vst.SetChunk(StateWithSlots({{0, 4, 7, 11, 14, 17, 21}}, {}), true);
    const std::vector<uint8_t> State = Vst.GetChunk(true);
    FHost.Restore(State);
    const TLv2TestHost::TPosition Rolling{0, true};
    FHost.Run(kFrames, {}, &Rolling);
  }
  [[gnu::noinline]] void Idle() { FHost.RunBlock(nullptr, 0, kFrames); }
  [[gnu::noinline]] void StartThenRelease() {
    const TLv2Midi On{0, 0x90, kKey, 100}, Off{0, 0x80, kKey, 0};
    FHost.RunBlock(&On, 1, kFrames);
    FHost.RunBlock(&Off, 1, kFrames);
  }

private:
  TLv2TestHost FHost;
};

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
