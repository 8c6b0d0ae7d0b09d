#include "klVst3Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "klStateCheck.h"
#include "klText.h"
#include "klVst3Strings.h"
#include "klVst3View.h"

using namespace vst3;

namespace {

constexpr int kAudioOutputs = 2;
// A state larger than this is no state of ours: reading stops there.
constexpr size_t kLargestState = size_t{64} << 20;

bool MidiParameter(TParamId Id, int& Channel, int& Controller) {
  if (Id < vst3ids::kFirstMidiParameter || Id >= vst3ids::kFirstMidiParameter + vst3ids::kMidiParameters) return false;
  const int i = static_cast<int>(Id - vst3ids::kFirstMidiParameter);
  Channel = i / vst3ids::kMappedControllers;
  Controller = i % vst3ids::kMappedControllers;
  return true;
}

}  // namespace

TVst3Harmolo::TVst3Harmolo(TEngineFactory Factory) {
  FEngine = Factory ? Factory(this) : nullptr;
  if (!FEngine) throw std::runtime_error("the plug-in's engine could not be made");
  FOutput = &FEngine->MidiOutput();
  FParameterCount = std::min<int>(FEngine->ParameterTableSize(), static_cast<int>(FMoved.size()));
}

TVst3Harmolo::~TVst3Harmolo() {
  if (FView) FView->Detach();
  if (FHandler2) FHandler2->release();
  if (FHandler) FHandler->release();
  FEngine->Destroy();
}

// ---- IUnknown ------------------------------------------------------------------------------------

TResult TVst3Harmolo::queryInterface(const char* Iid, void** Object) {
  if (!Object) return kInvalidArgument;
  *Object = nullptr;
  if (!Iid) return kNoInterface;
  if (SameUid(Iid, kIidUnknown) || SameUid(Iid, kIidPluginBase) || SameUid(Iid, kIidComponent))
    *Object = static_cast<IComponent*>(this);
  else if (SameUid(Iid, kIidAudioProcessor))
    *Object = static_cast<IAudioProcessor*>(this);
  else if (SameUid(Iid, kIidEditController))
    *Object = static_cast<IEditController*>(this);
  else if (SameUid(Iid, kIidMidiMapping))
    *Object = static_cast<IMidiMapping*>(this);
  else if (SameUid(Iid, kIidProcessContextRequirements))
    *Object = static_cast<IProcessContextRequirements*>(this);
  else
    return kNoInterface;
  addRef();
  return kResultOk;
}

uint32_t TVst3Harmolo::addRef() { return FReferences.fetch_add(1) + 1; }

uint32_t TVst3Harmolo::release() {
  const uint32_t Left = FReferences.fetch_sub(1) - 1;
  if (Left == 0) delete this;
  return Left;
}

// ---- the component ---------------------------------------------------------------------------------

TResult TVst3Harmolo::initialize(IUnknown* Context) {
  (void)Context;
  return kResultOk;
}

TResult TVst3Harmolo::terminate() {
  if (FView) FView->Detach();
  setComponentHandler(nullptr);
  return kResultOk;
}

// None: the component is its own controller.
TResult TVst3Harmolo::getControllerClassId(char* Cid) {
  if (Cid) std::memset(Cid, 0, 16);
  return kResultFalse;
}

TResult TVst3Harmolo::setIoMode(int32_t Mode) {
  (void)Mode;
  return kResultOk;
}

// One event bus each way; and a silent stereo output, as every edition has, for hosts that place
// a plug-in by its audio.
int32_t TVst3Harmolo::getBusCount(int32_t Type, int32_t Direction) {
  if (Type == kEvent) return 1;
  return Type == kAudio && Direction == kOutput ? 1 : 0;
}

TResult TVst3Harmolo::getBusInfo(int32_t Type, int32_t Direction, int32_t Index, TBusInfo& Info) {
  if (Index != 0 || getBusCount(Type, Direction) == 0) return kInvalidArgument;
  std::memset(&Info, 0, sizeof Info);
  Info.MediaType = Type;
  Info.Direction = Direction;
  Info.ChannelCount = Type == kEvent ? vst3ids::kMidiChannels : kAudioOutputs;
  Info.BusType = kMain;
  Info.Flags = kDefaultActive;
  CopyToString128(Type == kEvent ? (Direction == kInput ? "MIDI In" : "MIDI Out") : "Output", Info.Name);
  return kResultOk;
}

TResult TVst3Harmolo::getRoutingInfo(TRoutingInfo& In, TRoutingInfo& Out) {
  (void)In, (void)Out;
  return kNotImplemented;
}

TResult TVst3Harmolo::activateBus(int32_t Type, int32_t Direction, int32_t Index, TBool State) {
  (void)State;
  return Index == 0 && getBusCount(Type, Direction) > 0 ? kResultOk : kInvalidArgument;
}

// A host that deactivates suspends the plug-in: what sounds is released when it plays again.
TResult TVst3Harmolo::setActive(TBool State) {
  FOrdered.Clear();
  FEngine->SetProcessing(State != 0);
  return kResultOk;
}

TResult TVst3Harmolo::getState(IBStream* State) {
  if (!State) return kInvalidArgument;
  std::vector<uint8_t> Bytes;
  if (!FEngine->GetState(false, Bytes)) return kInternalError;
  return WriteWhole(*State, Bytes) ? kResultOk : kResultFalse;
}

// A state that cannot be read is refused whole, before anything changes; the values the state
// moved are told to the host as one change of many values, not as edits it would record.
TResult TVst3Harmolo::setState(IBStream* State) {
  if (!State) return kInvalidArgument;
  std::vector<uint8_t> Bytes;
  if (!ReadWhole(*State, kLargestState, Bytes)) return kResultFalse;
  if (!StateCanBeRead(Bytes.data(), Bytes.size())) return kResultFalse;
  FLoading = true;
  const bool Read = FEngine->SetState(false, Bytes.data(), Bytes.size());
  FLoading = false;
  if (FHandler && !OnAudioThread()) FHandler->restartComponent(kParamValuesChanged);
  return Read ? kResultOk : kResultFalse;
}

// The controller is the component: it holds that state already.
TResult TVst3Harmolo::setComponentState(IBStream* State) { return State ? kResultOk : kInvalidArgument; }

// ---- the controller's parameters ---------------------------------------------------------------------

int32_t TVst3Harmolo::getParameterCount() { return ParameterCount() + vst3ids::kMidiParameters; }

TResult TVst3Harmolo::getParameterInfo(int32_t Index, TParameterInfo& Info) {
  if (Index < 0 || Index >= getParameterCount()) return kInvalidArgument;
  std::memset(&Info, 0, sizeof Info);
  if (Index < ParameterCount()) {
    const TEngineParameter& P = FEngine->ParameterInfo(Index);
    Info.Id = static_cast<TParamId>(Index);
    CopyToString128(P.Name, Info.Title);
    CopyToString128(P.ShortLabel, Info.ShortTitle);
    CopyToString128(P.Units, Info.Units);
    Info.StepCount = std::max(P.MaxInteger - P.MinInteger, 0);
    Info.DefaultNormalizedValue = Normalized(Index, 0);  // every parameter's default is 0 units, as in every edition
    Info.Flags = P.Automatable ? kCanAutomate : 0;
    return kResultOk;
  }
  // The MIDI-mapping parameters: the host turns its controller messages into these.
  const int i = Index - ParameterCount();
  const int Channel = i / vst3ids::kMappedControllers, Controller = i % vst3ids::kMappedControllers;
  Info.Id = vst3ids::kFirstMidiParameter + static_cast<TParamId>(i);
  const std::string Name = Controller == kPitchBend           ? "Pitch Bend"
                           : Controller == kAfterTouch        ? "Channel Pressure"
                           : Controller == kCtrlProgramChange ? "Program Change"
                                                              : "MIDI CC " + std::to_string(Controller);
  CopyToString128(Name + " Ch " + std::to_string(Channel + 1), Info.Title);
  Info.DefaultNormalizedValue = Controller == kPitchBend ? 0.5 : 0;
  Info.Flags = kIsHidden | kIsReadOnly;
  return kResultOk;
}

double TVst3Harmolo::Normalized(int Index, double Plain) const {
  const TEngineParameter& P = FEngine->ParameterInfo(Index);
  const double Range = static_cast<double>(P.Max) - P.Min;
  return Range > 0 ? std::clamp((Plain - P.Min) / Range, 0.0, 1.0) : 0;
}

// Linear over the range, as the VST 2 edition maps 0..1: a host's step values (k / step count) are
// whole units; a value between steps stays what it is, as it does in the other editions.
double TVst3Harmolo::Plain(int Index, double Normalized) const {
  const TEngineParameter& P = FEngine->ParameterInfo(Index);
  const double N = std::isfinite(Normalized) ? std::clamp(Normalized, 0.0, 1.0) : 0;
  return P.Min + N * (static_cast<double>(P.Max) - P.Min);
}

TResult TVst3Harmolo::getParamStringByValue(TParamId Id, double Value, TString128 Text) {
  if (!Text) return kInvalidArgument;
  if (Id >= static_cast<TParamId>(ParameterCount())) {
    int Channel, Controller;
    if (!MidiParameter(Id, Channel, Controller)) return kInvalidArgument;
    CopyToString128(std::to_string(static_cast<int>(std::lround(std::clamp(Value, 0.0, 1.0) * 127))), Text);
    return kResultOk;
  }
  const int i = static_cast<int>(Id);
  CopyToString128(Cp1252ToUtf8(FEngine->ParameterDisplayOf(i, static_cast<float>(Plain(i, Value)))), Text);
  return kResultOk;
}

TResult TVst3Harmolo::getParamValueByString(TParamId Id, TChar16* Text, double& Value) {
  double Number = 0;
  if (!Text || Id >= static_cast<TParamId>(ParameterCount()) || !ParseValueText(FromString16(Text), Number))
    return kResultFalse;
  Value = Normalized(static_cast<int>(Id), Number);
  return kResultOk;
}

double TVst3Harmolo::normalizedParamToPlain(TParamId Id, double Value) {
  if (Id < static_cast<TParamId>(ParameterCount())) return Plain(static_cast<int>(Id), Value);
  return Value;
}

double TVst3Harmolo::plainParamToNormalized(TParamId Id, double Plain) {
  if (Id < static_cast<TParamId>(ParameterCount())) return Normalized(static_cast<int>(Id), Plain);
  return Plain;
}

double TVst3Harmolo::getParamNormalized(TParamId Id) {
  if (Id < static_cast<TParamId>(ParameterCount()))
    return Normalized(static_cast<int>(Id), FEngine->ParameterValueOf(static_cast<int>(Id)));
  int Channel, Controller;
  return MidiParameter(Id, Channel, Controller) && Controller == kPitchBend ? 0.5 : 0;
}

// The host tells the controller a value the processor hears in a block too: one engine, one value.
TResult TVst3Harmolo::setParamNormalized(TParamId Id, double Value) {
  if (Id >= static_cast<TParamId>(ParameterCount())) return kResultOk;
  FEngine->SetParameterFromHost(static_cast<int>(Id), static_cast<float>(Plain(static_cast<int>(Id), Value)));
  return kResultOk;
}

TResult TVst3Harmolo::setComponentHandler(IComponentHandler* Handler) {
  if (Handler == FHandler) return kResultOk;
  if (FHandler2) FHandler2->release(), FHandler2 = nullptr;
  if (FHandler) FHandler->release();
  FHandler = Handler;
  if (!FHandler) return kResultOk;
  FHandler->addRef();
  void* Second = nullptr;
  if (FHandler->queryInterface(kIidComponentHandler2.Bytes, &Second) == kResultOk && Second)
    FHandler2 = static_cast<IComponentHandler2*>(Second);
  return kResultOk;
}

TResult TVst3Harmolo::getMidiControllerAssignment(int32_t BusIndex, int16_t Channel, int16_t Controller, TParamId& Id) {
  if (BusIndex != 0 || Channel < 0 || Channel >= vst3ids::kMidiChannels || Controller < 0 ||
      Controller >= vst3ids::kMappedControllers)
    return kResultFalse;
  Id = vst3ids::kFirstMidiParameter + static_cast<TParamId>(Channel * vst3ids::kMappedControllers + Controller);
  return kResultTrue;
}

// ---- the engine's notices --------------------------------------------------------------------------

bool TVst3Harmolo::OnAudioThread() const { return FAudioThread.load(std::memory_order_relaxed) == Vst3ThisThread(); }

// Inside a block (a bound controller) the change goes out with the block's parameter changes;
// elsewhere (the editor) as an edit, inside the editor's gesture or as one of its own. A state
// the host loads is told once, after it.
void TVst3Harmolo::ParameterChanged(int Index, float Value) {
  if (Index < 0 || Index >= ParameterCount()) return;
  if (OnAudioThread()) {
    FMovedValues[static_cast<size_t>(Index)] = Value;
    FMoved[static_cast<size_t>(Index)] = true;
    FAnyMoved = true;
    return;
  }
  if (FLoading || !FHandler) return;
  const auto Id = static_cast<TParamId>(Index);
  const bool InGesture = FGestureOpen[static_cast<size_t>(Index)];
  if (!InGesture) FHandler->beginEdit(Id);
  FHandler->performEdit(Id, Normalized(Index, Value));
  if (!InGesture) FHandler->endEdit(Id);
}

void TVst3Harmolo::ParameterGesture(int Index, bool Begin) {
  if (Index < 0 || Index >= ParameterCount() || FGestureOpen[static_cast<size_t>(Index)] == Begin) return;
  FGestureOpen[static_cast<size_t>(Index)] = Begin;
  if (!FHandler) return;
  if (Begin)
    FHandler->beginEdit(static_cast<TParamId>(Index));
  else
    FHandler->endEdit(static_cast<TParamId>(Index));
}

// Hosts mark a project modified when told the plug-in is dirty (IComponentHandler2); a host
// without it hears that many values changed. Told on the host's own thread only.
void TVst3Harmolo::StateChanged() {
  if (OnAudioThread() || FLoading) {
    if (!FLoading) FStateChangedDue.store(true, std::memory_order_release);
    return;
  }
  TellStateChanged();
}

void TVst3Harmolo::TellStateChanged() {
  FStateChangedDue.store(false, std::memory_order_relaxed);
  if (FHandler2)
    FHandler2->setDirty(1);
  else if (FHandler)
    FHandler->restartComponent(kParamValuesChanged);
}

void TVst3Harmolo::Idle() {
  if (FStateChangedDue.load(std::memory_order_acquire)) TellStateChanged();
}

bool TVst3Harmolo::RequestEditorSize(int Width, int Height) { return FView && FView->RequestSize(Width, Height); }

// ---- the view ------------------------------------------------------------------------------------------

IPlugView* TVst3Harmolo::createView(const char* Name) {
  if (!Name || std::strcmp(Name, "editor") != 0) return nullptr;
  int Width = 0, Height = 0;
  if (!FEngine->EditorSize(Width, Height)) return nullptr;
  if (FView) FView->Detach();
  FView = new TVst3View(*this);
  return FView;
}

void TVst3Harmolo::ViewClosing(TVst3View* View) {
  if (FView == View) FView = nullptr;
}
