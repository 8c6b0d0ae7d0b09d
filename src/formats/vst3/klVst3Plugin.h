// The plug-in as a VST 3 object: one object that is both the component with its audio processor
// and the edit controller (hosts accept the pair as one object when the component's controller
// class id is none; no connection between two halves is needed), translated onto the engine.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "klEngine.h"
#include "klOrderedMidiOut.h"
#include "klVst3Abi.h"

class TVst3View;

// Tells threads apart: where it can, in one instruction (the thread's TLS base).
#if defined(_WIN32)
inline const void* Vst3ThisThread() {
  static thread_local const char Mark = 0;
  return &Mark;
}
#else
inline const void* Vst3ThisThread() { return __builtin_thread_pointer(); }
#endif

namespace vst3ids {
// The host-visible parameters keep the engine's indices as their ids. Controllers, channel
// pressure and pitch bend come in as the host's MIDI-mapping parameters: one per controller and
// channel, hidden, from this id on.
constexpr vst3::TParamId kFirstMidiParameter = 0x10000;
constexpr int kMidiChannels = 16;
// Per channel: controllers 0..127, channel pressure, pitch bend, and program change, which hosts
// that have it ask for by the number legacy controller events give it.
constexpr int kMappedControllers = vst3::kCtrlProgramChange + 1;
constexpr int kMidiParameters = kMidiChannels * kMappedControllers;
}  // namespace vst3ids

class TVst3Harmolo final : public vst3::IComponent,
                           public vst3::IAudioProcessor,
                           public vst3::IEditController,
                           public vst3::IMidiMapping,
                           public vst3::IProcessContextRequirements,
                           public IEngineHost {
public:
  // [ui] Throws when the engine cannot be made. The host holds the one reference it is given.
  explicit TVst3Harmolo(TEngineFactory Factory);
  TVst3Harmolo(const TVst3Harmolo&) = delete;
  TVst3Harmolo& operator=(const TVst3Harmolo&) = delete;

  // ---- IUnknown ([any]) ----------------------------------------------------------------------
  vst3::TResult KLV3_CALL queryInterface(const char* Iid, void** Object) override;
  uint32_t KLV3_CALL addRef() override;
  uint32_t KLV3_CALL release() override;

  // ---- IPluginBase, IComponent ([ui]) ------------------------------------------------------
  vst3::TResult KLV3_CALL initialize(vst3::IUnknown* Context) override;
  vst3::TResult KLV3_CALL terminate() override;
  vst3::TResult KLV3_CALL getControllerClassId(char* Cid) override;
  vst3::TResult KLV3_CALL setIoMode(int32_t Mode) override;
  int32_t KLV3_CALL getBusCount(int32_t Type, int32_t Direction) override;
  vst3::TResult KLV3_CALL getBusInfo(int32_t Type, int32_t Direction, int32_t Index, vst3::TBusInfo& Info) override;
  vst3::TResult KLV3_CALL getRoutingInfo(vst3::TRoutingInfo& In, vst3::TRoutingInfo& Out) override;
  vst3::TResult KLV3_CALL activateBus(int32_t Type, int32_t Direction, int32_t Index, vst3::TBool State) override;
  vst3::TResult KLV3_CALL setActive(vst3::TBool State) override;
  // [ui] The component's state: the VST 2 program chunk, byte for byte.
  vst3::TResult KLV3_CALL setState(vst3::IBStream* State) override;
  vst3::TResult KLV3_CALL getState(vst3::IBStream* State) override;

  // ---- IAudioProcessor -----------------------------------------------------------------------
  vst3::TResult KLV3_CALL setBusArrangements(vst3::TSpeakerArrangement* Inputs, int32_t InputCount,
                                             vst3::TSpeakerArrangement* Outputs, int32_t OutputCount) override;
  vst3::TResult KLV3_CALL getBusArrangement(int32_t Direction, int32_t Index,
                                            vst3::TSpeakerArrangement& Arrangement) override;
  vst3::TResult KLV3_CALL canProcessSampleSize(int32_t SymbolicSize) override;
  uint32_t KLV3_CALL getLatencySamples() override { return 0; }
  vst3::TResult KLV3_CALL setupProcessing(vst3::TProcessSetup& Setup) override;  // [ui]
  vst3::TResult KLV3_CALL setProcessing(vst3::TBool State) override;               // [ui] or [audio]
  vst3::TResult KLV3_CALL process(vst3::TProcessData& Data) override;              // [audio] allocates nothing
  uint32_t KLV3_CALL getTailSamples() override { return 0; }
  uint32_t KLV3_CALL getProcessContextRequirements() override;

  // ---- IEditController ([ui]) ----------------------------------------------------------------
  vst3::TResult KLV3_CALL setComponentState(vst3::IBStream* State) override;
  int32_t KLV3_CALL getParameterCount() override;
  vst3::TResult KLV3_CALL getParameterInfo(int32_t Index, vst3::TParameterInfo& Info) override;
  vst3::TResult KLV3_CALL getParamStringByValue(vst3::TParamId Id, double Value, vst3::TString128 Text) override;
  vst3::TResult KLV3_CALL getParamValueByString(vst3::TParamId Id, vst3::TChar16* Text, double& Value) override;
  double KLV3_CALL normalizedParamToPlain(vst3::TParamId Id, double Value) override;
  double KLV3_CALL plainParamToNormalized(vst3::TParamId Id, double Plain) override;
  double KLV3_CALL getParamNormalized(vst3::TParamId Id) override;
  vst3::TResult KLV3_CALL setParamNormalized(vst3::TParamId Id, double Value) override;
  vst3::TResult KLV3_CALL setComponentHandler(vst3::IComponentHandler* Handler) override;
  vst3::IPlugView* KLV3_CALL createView(const char* Name) override;
  vst3::TResult KLV3_CALL getMidiControllerAssignment(int32_t BusIndex, int16_t Channel, int16_t Controller,
                                                      vst3::TParamId& Id) override;

  // ---- the engine's notices --------------------------------------------------------------
  void ParameterChanged(int Index, float Value) override;  // [any]
  void ParameterGesture(int Index, bool Begin) override;   // [ui]
  void StateChanged() override;                            // [any]
  bool RequestEditorSize(int Width, int Height) override;  // [ui] through the open view's frame
  std::string HostProduct() override { return {}; }        // [ui]

  // [ui] For the view: the engine, and the view's coming and going.
  IEngine& Engine() { return *FEngine; }
  void ViewClosing(TVst3View* View);
  // [ui] What the audio thread left for the host's own thread (a state change to tell).
  void Idle();

private:
  ~TVst3Harmolo();
  bool OnAudioThread() const;
  int ParameterCount() const { return FParameterCount; }
  double Normalized(int Index, double Plain) const;
  double Plain(int Index, double Normalized) const;
  void TellStateChanged();

  // process() in its steps.
  void ReadInput(vst3::TProcessData& Data, uint32_t Frames);
  void ReadEvents(vst3::IEventList* Events, uint32_t Frames);
  void ReadParameterChanges(vst3::IParameterChanges* Changes, uint32_t Frames);
  void Deliver(const TEngineTransport& Transport);
  void WriteEvents(vst3::IEventList* Events, uint32_t Frames);
  static bool NoteEvent(const TEngineMidi& M, vst3::TEvent& E);
  [[gnu::noinline]] static bool ControllerEvent(const TEngineMidi& M, vst3::TEvent& E);
  void WriteParameterChanges(vst3::IParameterChanges* Changes);
  static void WriteSilence(vst3::TProcessData& Data, uint32_t Frames);

  std::atomic<uint32_t> FReferences{1};
  IEngine* FEngine = nullptr;
  TEngineMidiOut* FOutput = nullptr;
  int FParameterCount = 0;
  vst3::IComponentHandler* FHandler = nullptr;
  vst3::IComponentHandler2* FHandler2 = nullptr;
  TVst3View* FView = nullptr;
  std::array<bool, 64> FGestureOpen{};  // [ui] a gesture begun by the editor, per parameter
  bool FLoading = false;                // [ui] inside the host's setState: no edits to tell
  std::atomic<bool> FStateChangedDue{false};  // told on the host's own thread at the next chance
  std::atomic<const void*> FAudioThread{nullptr};

  // A block's input, put in time order before the engine hears it.
  static constexpr int kMaxIn = 4096;
  struct TParameterPoint {
    int32_t Offset;
    int32_t Index;
    double Value;  // in units
  };
  TEngineMidi FMidiIn[kMaxIn]{};
  int FMidiInCount = 0;
  TParameterPoint FPoints[kMaxIn]{};
  int FPointCount = 0;
  // Parameters the engine moved inside the block (bound controllers), told as output changes.
  std::array<float, 64> FMovedValues{};
  std::array<bool, 64> FMoved{};
  bool FAnyMoved = false;
  TOrderedMidiOut FOrdered;
};
