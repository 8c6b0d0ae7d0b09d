// The CLAP process() per block next to the VST 2 library's block, both loaded as their hosts load
// them (Harmolo.clap through its clap_entry, the VST 2 library by path), at 512 frames: an idle
// block, and a block that starts a seven-note chord followed by the one that releases it. The
// counter x_vst is the CLAP block's cost over the VST 2 block's. Target: x_vst at most 1.05 in
// instructions (scripts/bench-instructions.sh); time on a busy machine swings by more than that.
// Each host's own part of a block is counted with its side: writing the block's event into its
// event buffer, handing it over, and taking or clearing what came back.
//
// As in harmolo_lv2_bench, the two are never timed apart: every iteration times a short run of
// each, one after the other, and the ratio comes from the sums.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "klClapAbi.h"
#include "klPluginLibrary.h"
#include "klSlotState.h"
#include "klBenchVstSide.h"
#include "klTestHost.h"

namespace {

using namespace klbench;

// Harmolo.clap in the same state, its host as lean as a host's block: one input list of at most
// one event, an output list that keeps what it needs of each event (its time and bytes) in room
// kept between blocks, and the transport's seconds moved on by the block.
class TClapSide {
public:
  TClapSide() : FLibrary(ExecutableFolder() + "/Harmolo.clap") {
    const auto* Entry = static_cast<const TClapPluginEntry*>(FLibrary.Symbol("clap_entry"));
    if (!Entry || !Entry->init("")) throw std::runtime_error("no CLAP entry");
    const auto* Factory = static_cast<const TClapPluginFactory*>(Entry->get_factory(clap::kPluginFactoryId));
    FHost = {{1, 1, 0}, this, "Harmolo Bench", "", "", "1", [](const TClapHost*, const char*) -> const void* { return nullptr; },
             [](const TClapHost*) {}, [](const TClapHost*) {}, [](const TClapHost*) {}};
    FPlugin = Factory->create_plugin(Factory, &FHost, Factory->get_plugin_descriptor(Factory, 0)->id);
    FPlugin->init(FPlugin);
    TTestHost Vst(HarmoloLibraryPath());
    Vst.SetChunk(StateWithSlots({{0, 4, 7, 11, 14, 17, 21}}, {}), true);
    FState = Vst.GetChunk(true);
    TClapIStream In{this, [](const TClapIStream* S, void* Buffer, uint64_t Size) -> int64_t {
                      auto* Self = static_cast<TClapSide*>(S->ctx);
                      const size_t N = std::min<size_t>(Size, Self->FState.size() - Self->FRead);
                      if (N) std::memcpy(Buffer, Self->FState.data() + Self->FRead, N);
                      Self->FRead += N;
                      return static_cast<int64_t>(N);
                    }};
    static_cast<const TClapPluginState*>(FPlugin->get_extension(FPlugin, clap::kExtState))->load(FPlugin, &In);
    FPlugin->activate(FPlugin, 44100, 1, kFrames);
    FPlugin->start_processing(FPlugin);
    FTransport.header = {sizeof FTransport, 0, clap::kCoreEventSpace, clap::kEventTransport, 0};
    FTransport.flags = clap::kTransportIsPlaying | clap::kTransportHasSecondsTimeline | clap::kTransportHasTempo;
    FTransport.tempo = 120;
    FProcess.frames_count = kFrames;
    FProcess.transport = &FTransport;
    FProcess.in_events = &FIn;
    FProcess.out_events = &FOut;
  }
  ~TClapSide() {
    FPlugin->stop_processing(FPlugin);
    FPlugin->deactivate(FPlugin);
    FPlugin->destroy(FPlugin);
  }
  [[gnu::noinline]] void Idle() { Process(); }
  [[gnu::noinline]] void StartThenRelease() {
    Send(0x90, kKey, 100), Process();
    Send(0x80, kKey, 0), Process();
  }

private:
  void Send(uint8_t Status, uint8_t Data1, uint8_t Data2) {
    FEvent.header = {sizeof FEvent, 0, clap::kCoreEventSpace, clap::kEventMidi, 0};
    FEvent.port_index = 0;
    FEvent.data[0] = Status, FEvent.data[1] = Data1, FEvent.data[2] = Data2;
    FInCount = 1;
  }
  void Process() {
    FPlugin->process(FPlugin, &FProcess);
    FInCount = 0;
    FOutCount = 0;
    FSample += kFrames;
    FTransport.song_pos_seconds = (FSample << 31) / 44100;
  }
  static uint32_t InSize(const TClapInputEvents* L) { return static_cast<TClapSide*>(L->ctx)->FInCount; }
  static const TClapEventHeader* InGet(const TClapInputEvents* L, uint32_t) { return &static_cast<TClapSide*>(L->ctx)->FEvent.header; }
  // The host takes what it keeps of each event into a record of its own, as the VST 2 host does
  // with each record of the plug-in's list: its time and, for MIDI, its bytes.
  static bool OutPush(const TClapOutputEvents* L, const TClapEventHeader* E) {
    auto* Self = static_cast<TClapSide*>(L->ctx);
    if (Self->FOutCount == kOutRoom) return false;
    TOutRecord& R = Self->FOutBuffer[Self->FOutCount++];
    R.Time = E->time;
    R.Type = E->type;
    if (E->type == clap::kEventMidi && E->size >= sizeof(TClapEventMidi)) {
      const auto* M = reinterpret_cast<const TClapEventMidi*>(E);
      R.Data[0] = M->data[0], R.Data[1] = M->data[1], R.Data[2] = M->data[2];
    }
    return true;
  }

  TPluginLibrary FLibrary;
  TClapHost FHost{};
  const TClapPlugin* FPlugin = nullptr;
  std::vector<uint8_t> FState;
  size_t FRead = 0;
  TClapEventTransport FTransport{};
  TClapEventMidi FEvent{};
  uint32_t FInCount = 0;
  TClapInputEvents FIn{this, InSize, InGet};
  TClapOutputEvents FOut{this, OutPush};
  static constexpr uint32_t kOutRoom = 1024;
  struct TOutRecord {
    uint32_t Time;
    uint16_t Type;
    uint8_t Data[3];
  };
  TOutRecord FOutBuffer[kOutRoom];
  uint32_t FOutCount = 0;
  int64_t FSample = 0;
  TClapProcess FProcess{};
};

void BM_ClapIdleBlock(benchmark::State& State) {
  auto Clap = std::make_unique<TClapSide>();
  TVstSide Vst;
  Compare(State, [&] { Clap->Idle(); }, [&] { Vst.Idle(); });
}

void BM_ClapChordStartAndReleaseBlocks(benchmark::State& State) {
  auto Clap = std::make_unique<TClapSide>();
  TVstSide Vst;
  Compare(State, [&] { Clap->StartThenRelease(); }, [&] { Vst.StartThenRelease(); });
}

}  // namespace

BENCHMARK(BM_ClapIdleBlock)->UseManualTime()->MinTime(kManualMinSeconds);
BENCHMARK(BM_ClapChordStartAndReleaseBlocks)->UseManualTime()->MinTime(kManualMinSeconds);

BENCHMARK_MAIN();
