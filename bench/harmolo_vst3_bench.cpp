// The VST 3 process() per block next to the VST 2 library's block, both loaded as their hosts load
// them (Harmolo.vst3 through its GetPluginFactory, the VST 2 library by path), at 512 frames: an
// idle block, and a block that starts a seven-note chord followed by the one that releases it. The
// counter x_vst is the VST 3 block's cost over the VST 2 block's. Target: x_vst at most 1.1 in
// instructions (callgrind over the two sides' step functions, as scripts/bench-instructions.sh
// counts the other formats'); time on a busy machine swings by more than that. Each host's own
// part of a block is counted with its side: writing the block's event into its event list,
// handing it over, and taking or clearing what came back.
//
// As in harmolo_lv2_bench, the two are never timed apart: every iteration times a short run of
// each, one after the other, and the ratio comes from the sums.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "klPluginLibrary.h"
#include "klSlotState.h"
#include "klBenchVstSide.h"
#include "klTestHost.h"
#include "klVst3Abi.h"

namespace {

using namespace klbench;

// A host's event lists as lean as a host's block: at most one event in, what comes out copied
// into room kept between blocks.
class TEvents final : public vst3::IEventList {
public:
  vst3::TResult KLV3_CALL queryInterface(const char*, void** Object) override {
    *Object = nullptr;
    return vst3::kNoInterface;
  }
  uint32_t KLV3_CALL addRef() override { return 1; }
  uint32_t KLV3_CALL release() override { return 1; }
  int32_t KLV3_CALL getEventCount() override { return Count; }
  vst3::TResult KLV3_CALL getEvent(int32_t Index, vst3::TEvent& E) override {
    if (Index < 0 || Index >= Count) return vst3::kInvalidArgument;
    E = Events[Index];
    return vst3::kResultOk;
  }
  vst3::TResult KLV3_CALL addEvent(vst3::TEvent& E) override {
    if (Count == kRoom) return vst3::kResultFalse;
    Events[Count++] = E;
    return vst3::kResultOk;
  }
  static constexpr int32_t kRoom = 1024;
  vst3::TEvent Events[kRoom];
  int32_t Count = 0;
};

// No parameter changes this block, as a host's list most blocks.
class TNoChanges final : public vst3::IParameterChanges {
public:
  vst3::TResult KLV3_CALL queryInterface(const char*, void** Object) override {
    *Object = nullptr;
    return vst3::kNoInterface;
  }
  uint32_t KLV3_CALL addRef() override { return 1; }
  uint32_t KLV3_CALL release() override { return 1; }
  int32_t KLV3_CALL getParameterCount() override { return 0; }
  vst3::IParamValueQueue* KLV3_CALL getParameterData(int32_t) override { return nullptr; }
  vst3::IParamValueQueue* KLV3_CALL addParameterData(const vst3::TParamId&, int32_t&) override { return nullptr; }
};

class TStateStream final : public vst3::IBStream {
public:
  explicit TStateStream(std::vector<uint8_t> Bytes) : FBytes(std::move(Bytes)) {}
  vst3::TResult KLV3_CALL queryInterface(const char*, void** Object) override {
    *Object = nullptr;
    return vst3::kNoInterface;
  }
  uint32_t KLV3_CALL addRef() override { return 1; }
  uint32_t KLV3_CALL release() override { return 1; }
  vst3::TResult KLV3_CALL read(void* Buffer, int32_t Bytes, int32_t* Read) override {
    const size_t N = std::min(static_cast<size_t>(std::max(Bytes, 0)), FBytes.size() - FAt);
    if (N) std::memcpy(Buffer, FBytes.data() + FAt, N);
    FAt += N;
    if (Read) *Read = static_cast<int32_t>(N);
    return vst3::kResultOk;
  }
  vst3::TResult KLV3_CALL write(void*, int32_t, int32_t*) override { return vst3::kResultFalse; }
  vst3::TResult KLV3_CALL seek(int64_t, int32_t, int64_t*) override { return vst3::kResultFalse; }
  vst3::TResult KLV3_CALL tell(int64_t* Position) override {
    if (Position) *Position = static_cast<int64_t>(FAt);
    return vst3::kResultOk;
  }

private:
  std::vector<uint8_t> FBytes;
  size_t FAt = 0;
};

// Harmolo.vst3 in the same state, on a playing transport.
class TVst3Side {
public:
  TVst3Side() : FLibrary(ExecutableFolder() + "/../vst3/Harmolo.vst3/Contents/x86_64-linux/Harmolo.so") {
    auto* Entry = reinterpret_cast<bool (*)(void*)>(FLibrary.Symbol("ModuleEntry"));
    auto* Get = reinterpret_cast<vst3::IPluginFactory* (*)()>(FLibrary.Symbol("GetPluginFactory"));
    if (!Entry || !Get || !Entry(nullptr)) throw std::runtime_error("no VST 3 entry");
    vst3::IPluginFactory* Factory = Get();
    vst3::TClassInfo Info{};
    Factory->getClassInfo(0, &Info);
    void* Object = nullptr;
    Factory->createInstance(Info.Cid, vst3::kIidComponent.Bytes, &Object);
    FComponent = static_cast<vst3::IComponent*>(Object);
    FComponent->initialize(nullptr);
    FComponent->queryInterface(vst3::kIidAudioProcessor.Bytes, &Object);
    FProcessor = static_cast<vst3::IAudioProcessor*>(Object);
    TTestHost Vst(HarmoloLibraryPath());
    Vst.SetChunk(StateWithSlots({{0, 4, 7, 11, 14, 17, 21}}, {}), true);
    TStateStream State(Vst.GetChunk(true));
    FComponent->setState(&State);
    vst3::TProcessSetup Setup{vst3::kRealtime, vst3::kSample32, kFrames, 44100};
    FProcessor->setupProcessing(Setup);
    FComponent->setActive(1);
    FProcessor->setProcessing(1);
    FContext.State = vst3::kPlaying | vst3::kTempoValid;
    FContext.SampleRate = 44100;
    FContext.Tempo = 120;
    FBus.NumChannels = 2;
    FBus.ChannelBuffers32 = FOutputs;
    FData.ProcessMode = vst3::kRealtime;
    FData.SymbolicSampleSize = vst3::kSample32;
    FData.NumSamples = kFrames;
    FData.NumOutputs = 1;
    FData.Outputs = &FBus;
    FData.InputParameterChanges = &FChanges;
    FData.OutputParameterChanges = &FChanges;
    FData.InputEvents = &FIn;
    FData.OutputEvents = &FOut;
    FData.Context = &FContext;
  }
  ~TVst3Side() {
    FProcessor->setProcessing(0);
    FComponent->setActive(0);
    FProcessor->release();
    FComponent->terminate();
    FComponent->release();
  }
  [[gnu::noinline]] void Idle() { Process(); }
  [[gnu::noinline]] void StartThenRelease() {
    Send(true), Process();
    Send(false), Process();
  }

private:
  void Send(bool On) {
    vst3::TEvent& E = FIn.Events[0];
    E = vst3::TEvent{};
    E.Type = On ? vst3::kNoteOnEvent : vst3::kNoteOffEvent;
    if (On)
      E.NoteOn = {0, kKey, 0, 100 / 127.0f, 0, -1};
    else
      E.NoteOff = {0, kKey, 0, -1, 0};
    FIn.Count = 1;
  }
  void Process() {
    FProcessor->process(FData);
    FIn.Count = 0;
    FOut.Count = 0;
    FContext.ProjectTimeSamples += kFrames;
  }

  TPluginLibrary FLibrary;
  vst3::IComponent* FComponent = nullptr;
  vst3::IAudioProcessor* FProcessor = nullptr;
  alignas(64) float FLeft[kFrames] = {};
  alignas(64) float FRight[kFrames] = {};
  float* FOutputs[2] = {FLeft, FRight};
  vst3::TAudioBusBuffers FBus{};
  vst3::TProcessContext FContext{};
  TEvents FIn, FOut;
  TNoChanges FChanges;
  vst3::TProcessData FData{};
};

void BM_Vst3IdleBlock(benchmark::State& State) {
  auto Vst3 = std::make_unique<TVst3Side>();
  TVstSide Vst;
  Compare(State, [&] { Vst3->Idle(); }, [&] { Vst.Idle(); });
}

void BM_Vst3ChordStartAndReleaseBlocks(benchmark::State& State) {
  auto Vst3 = std::make_unique<TVst3Side>();
  TVstSide Vst;
  Compare(State, [&] { Vst3->StartThenRelease(); }, [&] { Vst.StartThenRelease(); });
}

}  // namespace

BENCHMARK(BM_Vst3IdleBlock)->UseManualTime()->MinTime(kManualMinSeconds);
BENCHMARK(BM_Vst3ChordStartAndReleaseBlocks)->UseManualTime()->MinTime(kManualMinSeconds);

BENCHMARK_MAIN();
