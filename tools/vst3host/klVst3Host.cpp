/*
 * Runs one VST 3 plug-in in-process for tests. The constructor loads the library, calls the module
 * entry and GetPluginFactory, creates the factory's first class, initialises it with the host's
 * handler and takes the processor and controller from that same object. Activate, Deactivate,
 * StartProcessing and StopProcessing track FActive and FProcessing, so repeated calls are harmless
 * and processing only starts while active. Process queues nothing itself: notes, pressure and
 * parameter points collected since the last block are handed to process(), its output events are
 * turned into MIDI bytes, and the inputs are then cleared. The destructor undoes the constructor
 * in reverse.
 */
#include "klVst3Host.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

#include "klPluginLibrary.h"
#include "klVst3HostParts.h"

using namespace vst3;
using namespace vst3host;

namespace {

// The interface's pointer when the object has it; the caller holds the reference it adds.
template <class T>
T* QueryOf(IUnknown* Object, const TUid& Iid) {
  void* Out = nullptr;
  // A null object or a failed query gives nullptr; on success the caller owns the added reference.
  if (!Object || Object->queryInterface(Iid.Bytes, &Out) != kResultOk) return nullptr;
  return static_cast<T*>(Out);
}

}  // namespace

// ---- loading ---------------------------------------------------------------------------------------

namespace {
std::string LibraryIn(const std::string& Path) {
  struct stat Info{};
  // A path that is not a directory is taken as the library itself; a bundle directory gives the
  // platform's library inside it.
  if (stat(Path.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode)) return Path;
#if defined(_WIN32)
  return Path + "/Contents/x86_64-win/Harmolo.vst3";
#else
  return Path + "/Contents/x86_64-linux/Harmolo.so";
#endif
}
}  // namespace

// Members are built in declaration order, so the library is loaded before the handler and the
// event and change lists.
TVst3TestHost::TVst3TestHost(const std::string& BundlePath, bool Handler2)
    : FLibrary(std::make_unique<TPluginLibrary>(LibraryIn(BundlePath))),
      FHandler(std::make_unique<TVst3HostHandler>(*this, Handler2)),
      FInEvents(std::make_unique<TVst3HostEvents>()),
      FOutEvents(std::make_unique<TVst3HostEvents>()),
      FInChanges(std::make_unique<TVst3HostChanges>()),
      FOutChanges(std::make_unique<TVst3HostChanges>()) {
#if defined(_WIN32)
  // The entry symbol is optional: a missing symbol is skipped, but one that returns false throws.
  if (auto* Init = reinterpret_cast<bool (*)()>(FLibrary->Symbol("InitDll")); Init && !Init())
    throw std::runtime_error("InitDll failed.");
#else
  if (auto* Entry = reinterpret_cast<bool (*)(void*)>(FLibrary->Symbol("ModuleEntry")); Entry && !Entry(nullptr))
    throw std::runtime_error("ModuleEntry failed.");
#endif
  auto* Get = reinterpret_cast<IPluginFactory* (KLV3_CALL*)()>(FLibrary->Symbol("GetPluginFactory"));
  if (!Get) throw std::runtime_error("The library exports no GetPluginFactory.");
  IPluginFactory* Factory = Get();
  FFactory = QueryOf<IPluginFactory2>(Factory, kIidPluginFactory2);
  if (!FFactory) throw std::runtime_error("The factory is no IPluginFactory2.");
  TClassInfo2 Info{};
  // Only class 0 is ever used, whatever else the factory lists.
  if (FFactory->countClasses() < 1 || FFactory->getClassInfo2(0, &Info) != kResultOk)
    throw std::runtime_error("The factory lists no class.");
  void* Object = nullptr;
  if (FFactory->createInstance(Info.Cid, kIidComponent.Bytes, &Object) != kResultOk || !Object)
    throw std::runtime_error("The factory made no component.");
  FComponent = static_cast<IComponent*>(Object);
  if (FComponent->initialize(static_cast<IComponentHandler*>(FHandler.get())) != kResultOk)
    throw std::runtime_error("The component did not initialize.");
  // Both are queried on the component itself, so a plug-in with a separate controller class fails
  // the check below.
  FProcessor = QueryOf<IAudioProcessor>(FComponent, kIidAudioProcessor);
  FController = QueryOf<IEditController>(FComponent, kIidEditController);
  if (!FProcessor || !FController) throw std::runtime_error("The component is no processor and controller.");
  FController->setComponentHandler(static_cast<IComponentHandler*>(FHandler.get()));
  // Every event and audio bus, in both directions, is switched on before any activation.
  for (int Type : {kEvent, kAudio})
    for (int Direction : {kInput, kOutput})
      for (int32_t i = 0; i < FComponent->getBusCount(Type, Direction); ++i) FComponent->activateBus(Type, Direction, i, 1);
}

TVst3TestHost::~TVst3TestHost() {
  // The order is: stop and deactivate, detach the handler, drop the interface references,
  // terminate, then call module exit. The library itself unloads after this body, when FLibrary,
  // the first declared member, is destroyed last.
  Deactivate();
  FController->setComponentHandler(nullptr);
  FController->release();
  FProcessor->release();
  FComponent->terminate();
  FComponent->release();
  FFactory->release();
#if defined(_WIN32)
  if (auto* Exit = reinterpret_cast<bool (*)()>(FLibrary->Symbol("ExitDll"))) Exit();
#else
  if (auto* Exit = reinterpret_cast<bool (*)()>(FLibrary->Symbol("ModuleExit"))) Exit();
#endif
}

void TVst3TestHost::Activate(double SampleRate, int32_t MaxFrames) {
  // Deactivating first makes a second Activate go through setActive(0) before the new setup, as
  // hosts do when the rate or block size changes.
  Deactivate();
  FRate = SampleRate;
  TProcessSetup Setup{kRealtime, kSample32, MaxFrames, SampleRate};
  FProcessor->setupProcessing(Setup);
  // Each output channel is sized to MaxFrames and filled with 1.0f, so samples the plug-in does
  // not write read back as 1.0.
  for (auto& Channel : FAudio) Channel.assign(static_cast<size_t>(MaxFrames), 1.0f);
  FComponent->setActive(1);
  FActive = true;
  StartProcessing();
}

void TVst3TestHost::Deactivate() {
  StopProcessing();
  if (FActive) FComponent->setActive(0);
  FActive = false;
}

void TVst3TestHost::StartProcessing() {
  // Processing can only start while active; a second start is ignored.
  if (!FActive || FProcessing) return;
  FProcessor->setProcessing(1);
  FProcessing = true;
}

void TVst3TestHost::StopProcessing() {
  if (!FProcessing) return;
  FProcessor->setProcessing(0);
  FProcessing = false;
}

// ---- blocks ------------------------------------------------------------------------------------------

void TVst3TestHost::Note(int32_t Frame, bool On, int Channel, int Key, float Velocity) {
  // Frame is the sample offset inside the next block processed. Events pile up in FInEvents until
  // Process sends them.
  TEvent E{};
  E.SampleOffset = Frame;
  E.Type = On ? kNoteOnEvent : kNoteOffEvent;
  // A note id of -1 is the VST 3 value for a note without an id; tuning and length are left at 0.
  if (On)
    E.NoteOn = {static_cast<int16_t>(Channel), static_cast<int16_t>(Key), 0, Velocity, 0, -1};
  else
    E.NoteOff = {static_cast<int16_t>(Channel), static_cast<int16_t>(Key), Velocity, -1, 0};
  FInEvents->addEvent(E);
}

void TVst3TestHost::KeyPressure(int32_t Frame, int Channel, int Key, float Pressure) {
  TEvent E{};
  E.SampleOffset = Frame;
  E.Type = kPolyPressureEvent;
  E.PolyPressure = {static_cast<int16_t>(Channel), static_cast<int16_t>(Key), Pressure, -1};
  FInEvents->addEvent(E);
}

bool TVst3TestHost::Controller(int32_t Frame, int Channel, int Number, double Value) {
  // Query drops its own reference, so Mapping is only borrowed from the component. Bus index 0 is
  // asked.
  auto* Mapping = Query<IMidiMapping>(kIidMidiMapping);
  TParamId Id = 0;
  if (!Mapping || Mapping->getMidiControllerAssignment(0, static_cast<int16_t>(Channel), static_cast<int16_t>(Number), Id) != kResultOk)
    return false;
  Param(Frame, Id, Value);
  return true;
}

void TVst3TestHost::Param(int32_t Frame, TParamId Id, double Normalized) {
  int32_t Index = 0;
  // Index receives the queue's slot, which addPoint is given back; if no queue is returned, the
  // point is dropped.
  if (IParamValueQueue* Q = FInChanges->addParameterData(Id, Index)) Q->addPoint(Frame, Normalized, Index);
}

std::vector<TVst3TestHost::TOut> TVst3TestHost::Process(int32_t Frames) {
  // Not processing yet starts the plug-in at the last rate with the default block size.
  if (!FProcessing) Activate(FRate);
  // Buffers only grow: a larger block enlarges both channels, and a smaller one reuses the front
  // of them.
  if (static_cast<size_t>(Frames) > FAudio[0].size())
    for (auto& Channel : FAudio) Channel.resize(static_cast<size_t>(Frames));
  // One stereo output bus and no audio inputs are offered.
  float* Channels[2] = {FAudio[0].data(), FAudio[1].data()};
  TAudioBusBuffers Out{};
  Out.NumChannels = 2;
  Out.ChannelBuffers32 = Channels;
  TProcessContext Context{};
  Context.SampleRate = FRate;
  // Tempo is always marked valid, and the playing flag follows Transport.Playing.
  Context.State = (Transport.Playing ? kPlaying : 0) | kTempoValid;
  Context.ProjectTimeSamples = Transport.SamplePos;
  Context.Tempo = Transport.Tempo;
  TProcessData Data{};
  Data.ProcessMode = kRealtime;
  Data.SymbolicSampleSize = kSample32;
  Data.NumSamples = Frames;
  Data.NumOutputs = 1;
  Data.Outputs = &Out;
  Data.InputParameterChanges = FInChanges.get();
  Data.OutputParameterChanges = FOutChanges.get();
  Data.InputEvents = FInEvents.get();
  Data.OutputEvents = FOutEvents.get();
  Data.Context = Transport.Present ? &Context : nullptr;
  // The output lists are emptied before process(), and OutRoom caps how many events the plug-in
  // may add this block.
  FOutEvents->FEvents.clear();
  FOutEvents->Room = OutRoom;
  FOutChanges->Clear();
  // Run captures Data by reference. AroundProcess decides when, or whether, process() runs; the
  // results below are read either way.
  const auto Run = [&] { FProcessor->process(Data); };
  if (AroundProcess)
    AroundProcess(Run);
  else
    Run();
  std::vector<TOut> Result;
  for (const TEvent& E : FOutEvents->FEvents) {
    TOut O{E.Type, E.SampleOffset};
    // Each event is stamped with the current BlockIndex, which is raised only at the end of this
    // call.
    O.Block = BlockIndex;
    if (E.Type == kNoteOnEvent) {
      // The status combines the note-on nibble with the channel; for example, channel 2 gives
      // 0x92.
      O.Status = static_cast<uint8_t>(0x90 | E.NoteOn.Channel), O.Data1 = static_cast<uint8_t>(E.NoteOn.Pitch);
      // Velocity 0..1 becomes 7 bits with rounding: 0.5 gives 0.5*127 + 0.5 = 64, and 1.0 gives
      // 127.5, stored as 127.
      O.Velocity = E.NoteOn.Velocity, O.Data2 = static_cast<uint8_t>(E.NoteOn.Velocity * 127.0f + 0.5f);
    } else if (E.Type == kNoteOffEvent) {
      O.Status = static_cast<uint8_t>(0x80 | E.NoteOff.Channel), O.Data1 = static_cast<uint8_t>(E.NoteOff.Pitch);
      O.Velocity = E.NoteOff.Velocity, O.Data2 = static_cast<uint8_t>(E.NoteOff.Velocity * 127.0f + 0.5f);
    } else if (E.Type == kLegacyMidiCcOutEvent) {
      const TLegacyMidiCcOutEvent& C = E.MidiCcOut;
      // Only the low four bits of the channel are kept, since they fill the status byte's low
      // nibble.
      const auto Ch = static_cast<uint8_t>(C.Channel & 0x0F);
      const auto V = static_cast<uint8_t>(C.Value), V2 = static_cast<uint8_t>(C.Value2);
      // The special control numbers become their own status bytes with Value and Value2 copied as
      // given; any other number is a plain control change carrying its number in Data1.
      switch (C.ControlNumber) {
        case kAfterTouch: O.Status = 0xD0 | Ch, O.Data1 = V; break;
        case kPitchBend: O.Status = 0xE0 | Ch, O.Data1 = V, O.Data2 = V2; break;
        case kCtrlProgramChange: O.Status = 0xC0 | Ch, O.Data1 = V; break;
        case kCtrlPolyPressure: O.Status = 0xA0 | Ch, O.Data1 = V, O.Data2 = V2; break;
        default: O.Status = 0xB0 | Ch, O.Data1 = C.ControlNumber, O.Data2 = V; break;
      }
    }
    // Events of other types are kept too, with only Type, Offset and Block set and the MIDI bytes
    // left at 0.
    Result.push_back(O);
  }
  // OutParams is replaced each block with one entry per reported point; the sample offsets are
  // dropped.
  OutParams.clear();
  for (int32_t q = 0; q < FOutChanges->getParameterCount(); ++q) {
    IParamValueQueue* Q = FOutChanges->getParameterData(q);
    for (int32_t p = 0; p < Q->getPointCount(); ++p) {
      int32_t Offset = 0;
      double Value = 0;
      Q->getPoint(p, Offset, Value);
      OutParams.push_back({Q->getParameterId(), Value});
    }
  }
  // Inputs are cleared only after process(), so anything queued after this call goes into the next
  // block.
  FInEvents->FEvents.clear();
  FInChanges->Clear();
  // SamplePos moves only while playing; for example, from 0 a 512-frame block leaves it at 512.
  if (Transport.Playing) Transport.SamplePos += Frames;
  ++BlockIndex;
  return Result;
}

// ---- parameters and state ------------------------------------------------------------------------------

int32_t TVst3TestHost::ParamCount() { return FController->getParameterCount(); }

TParameterInfo TVst3TestHost::ParamInfo(int32_t Index) {
  TParameterInfo Info{};
  // The result of the call is not checked, so a failing index returns a zero-filled
  // TParameterInfo.
  FController->getParameterInfo(Index, Info);
  return Info;
}

double TVst3TestHost::ParamNormalized(TParamId Id) { return FController->getParamNormalized(Id); }

double TVst3TestHost::ParamPlain(TParamId Id) {
  // The plain value is derived from the controller's current normalised value through the
  // controller's own mapping.
  return FController->normalizedParamToPlain(Id, FController->getParamNormalized(Id));
}

std::string TVst3TestHost::ValueToText(TParamId Id, double Normalized) {
  TString128 Text{};
  // Any failure reads as "(none)", never as an empty string.
  if (FController->getParamStringByValue(Id, Normalized, Text) != kResultOk) return "(none)";
  std::string Out;
  for (size_t i = 0; i < 128 && Text[i]; ++i) {  // the texts are ASCII, U+2212 aside
    if (Text[i] < 0x80)
      Out.push_back(static_cast<char>(Text[i]));
    else
      Out += Text[i] == 0x2212 ? "\xE2\x88\x92" : "?";
  }
  return Out;
}

bool TVst3TestHost::TextToValue(TParamId Id, const std::string& Text, double& Normalized) {
  TString128 Wide{};
  // Each byte is widened as unsigned, so ASCII passes through and bytes of 0x80 and above become
  // the Latin-1 code points of the same value. At most 127 units are copied, which leaves a
  // terminating zero.
  for (size_t i = 0; i < Text.size() && i < 127; ++i) Wide[i] = static_cast<unsigned char>(Text[i]);
  return FController->getParamValueByString(Id, Wide, Normalized) == kResultOk;
}

std::vector<uint8_t> TVst3TestHost::SaveState(size_t Step) {
  std::vector<uint8_t> Bytes;
  // The stream writes into Bytes, so the returned vector holds exactly what getState wrote.
  TMemoryStream Stream(Bytes, Step);
  if (FComponent->getState(&Stream) != kResultOk) throw std::runtime_error("getState failed.");
  return Bytes;
}

// As hosts load a project: the component's state, then the same bytes to the controller.
bool TVst3TestHost::LoadState(const std::vector<uint8_t>& Bytes, size_t Step) {
  // The streams work on a modifiable copy, and the controller gets a second stream over the same
  // bytes rather than the one the component has already read.
  std::vector<uint8_t> Copy = Bytes;
  TMemoryStream Stream(Copy, Step);
  // If the component refuses the state, the controller is never given it.
  if (FComponent->setState(&Stream) != kResultOk) return false;
  TMemoryStream Again(Copy, Step);
  return FController->setComponentState(&Again) == kResultOk;
}

// ---- the host frame --------------------------------------------------------------------------------------

IPlugFrame* TVst3TestHost::Frame() { return static_cast<IPlugFrame*>(FHandler.get()); }
// Both counts come straight from the handler's lists of registered timers and descriptors.
int TVst3TestHost::Timers() const { return static_cast<int>(FHandler->FTimers.size()); }
int TVst3TestHost::Descriptors() const { return static_cast<int>(FHandler->FDescriptors.size()); }
void TVst3TestHost::FireTimers() {
  // The timer list is copied first, so a timer that registers or unregisters during onTimer cannot
  // disturb the loop.
  const auto Timers = FHandler->FTimers;
  for (ITimerHandler* T : Timers) T->onTimer();
}

// Looks for the bundle in a vst3 folder that sits beside the executable's folder.
std::string HarmoloVst3Path() { return ExecutableFolder() + "/../vst3/Harmolo.vst3"; }
