/*
 * Drives a VST 2.x plug-in as a host would. Construction gets the entry point, either from a
 * loaded library or given directly, and calls it with HostCallbackProc. It then checks the
 * returned record's magic, stores this host in the record's resvd1 field and sends effOpen. Each
 * plug-in callback then reaches HostCallback, which answers time and event questions and records
 * automation, edits, resize requests and received MIDI in the public fields that tests read.
 * ProcessBlock hands events over through effProcessEvents, runs processReplacing on marker-filled
 * buffers and advances the transport.
 */
#include "klTestHost.h"

#include "klGrowStorage.h"
#include "klPluginLibrary.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::size_t kTextSize = 256;  // what large hosts pass for every string
constexpr int32_t kProcessLevelUser = 1;
constexpr int32_t kProcessLevelRealtime = 2;

// The host being created: the plug-in may call back before its record reaches us.
thread_local TTestHost* GCreating = nullptr;

// Until Open stores the host in resvd1, a callback carries no host pointer, and Effect may even be
// null during the entry call. The thread-local GCreating then supplies the host, and the opcode is
// logged in EntryCallbacks. audioMasterVersion is answered even when no host is found.
intptr_t KLVST_CALL HostCallbackProc(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr,
                                     float Opt) {
  TTestHost* Host = Effect && Effect->resvd1 ? reinterpret_cast<TTestHost*>(Effect->resvd1) : nullptr;
  if (!Host && GCreating) [[unlikely]] {
    GCreating->EntryCallbacks.push_back(Opcode);
    Host = GCreating;
  }
  if (Opcode == vst::audioMasterVersion) return vst::kVstVersion;
  return Host ? Host->HostCallback(Opcode, Index, Value, Ptr, Opt) : 0;
}

// Tries VSTPluginMain first and falls back to main. The result is null when neither is exported,
// which the constructor turns into an error.
TVstEntry FindEntry(const TPluginLibrary& Library) {
  void* Entry = Library.Symbol("VSTPluginMain");
  if (!Entry) Entry = Library.Symbol("main");
  return reinterpret_cast<TVstEntry>(Entry);
}

// Clears the creating-host mark whichever way the entry call ends.
struct TCreating {
  explicit TCreating(TTestHost* Host) { GCreating = Host; }
  ~TCreating() { GCreating = nullptr; }
};

}  // namespace

std::string HarmoloLibraryPath() {
#if defined(_WIN32)
  return ExecutableFolder() + "\\Harmolo.dll";
#else
  return ExecutableFolder() + "/Harmolo.so";
#endif
}

// ---- TTestHost -----------------------------------------------------------------------

TTestHost::TTestHost(const std::string& LibraryPath) : FLibrary(std::make_unique<TPluginLibrary>(LibraryPath)) {
  TVstEntry Entry = FindEntry(*FLibrary);
  if (!Entry) throw std::runtime_error("The library " + LibraryPath + " exports neither VSTPluginMain nor main.");
  Open(Entry);
}

TTestHost::TTestHost(TVstEntry Entry) { Open(Entry); }

void TTestHost::Open(TVstEntry Entry) {
  {
    // The inner scope clears GCreating before the checks below can throw, and also if Entry itself
    // throws.
    TCreating Creating(this);
    FEffect = Entry(&HostCallbackProc);
  }
  if (!FEffect) throw std::runtime_error("The plug-in's entry point returned no effect.");
  if (FEffect->magic != vst::kEffectMagic)
    throw std::runtime_error("The plug-in's effect record does not carry the VST magic number.");
  // Callbacks now find the host through resvd1. This must come before effOpen so that callbacks
  // made during open reach this host.
  FEffect->resvd1 = reinterpret_cast<intptr_t>(this);
  Dispatch(vst::effOpen);
}

// Open throws when FEffect is null, so a constructed host always has an effect here. FLibrary is
// destroyed after this body, so the code is still loaded while effClose runs.
TTestHost::~TTestHost() { Dispatch(vst::effClose); }

intptr_t TTestHost::Dispatch(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  return FEffect->dispatcher(FEffect, Opcode, Index, Value, Ptr, Opt);
}

std::string TTestHost::TextOf(int32_t Opcode, int32_t Index) {
  // The buffer starts zeroed, so a plug-in that writes nothing yields "". The last byte is then
  // forced to zero, so an unterminated reply stops at 255 characters.
  char Text[kTextSize] = {};
  Dispatch(Opcode, Index, 0, Text);
  Text[kTextSize - 1] = 0;
  return Text;
}

std::string TTestHost::EffectName() { return TextOf(vst::effGetEffectName, 0); }
std::string TTestHost::VendorString() { return TextOf(vst::effGetVendorString, 0); }
std::string TTestHost::ProductString() { return TextOf(vst::effGetProductString, 0); }
std::string TTestHost::ProgramName() { return TextOf(vst::effGetProgramName, 0); }
std::string TTestHost::ParamName(int i) { return TextOf(vst::effGetParamName, i); }
std::string TTestHost::ParamLabel(int i) { return TextOf(vst::effGetParamLabel, i); }
std::string TTestHost::ParamDisplay(int i) { return TextOf(vst::effGetParamDisplay, i); }

bool TTestHost::ParamProperties(int i, TVstParameterProperties& Out) {
  // Zeroed so that fields the plug-in leaves alone read as 0. Only a return of exactly 1 counts as
  // a supported query.
  std::memset(&Out, 0, sizeof Out);
  return Dispatch(vst::effGetParameterProperties, i, 0, &Out) == 1;
}

float TTestHost::GetParam(int i) { return FEffect->getParameter(FEffect, i); }
void TTestHost::SetParam(int i, float Normalised) { FEffect->setParameter(FEffect, i, Normalised); }

intptr_t TTestHost::CanDo(const std::string& What) {
  return Dispatch(vst::effCanDo, 0, 0, const_cast<char*>(What.c_str()));
}

void TTestHost::SetSampleRate(float Rate) {
  // Kept in Transport as well, so audioMasterGetSampleRate and TimeInfo report the same rate. The
  // rate itself travels in the float Opt argument.
  Transport.SampleRate = Rate;
  Dispatch(vst::effSetSampleRate, 0, 0, nullptr, Rate);
}

void TTestHost::SetBlockSize(int32_t Frames) {
  // Answered back to audioMasterGetBlockSize; until this is called the answer is 1024.
  FBlockSize = Frames;
  Dispatch(vst::effSetBlockSize, 0, Frames);
}

void TTestHost::Resume() {
  // The plug-in is switched on and then started; Suspend undoes the two steps in reverse order.
  Dispatch(vst::effMainsChanged, 0, 1);
  Dispatch(vst::effStartProcess);
}

void TTestHost::Suspend() {
  Dispatch(vst::effStopProcess);
  Dispatch(vst::effMainsChanged, 0, 0);
}

bool TTestHost::EditGetRect(int& Width, int& Height) {
  TVstRect* Rect = nullptr;
  // The plug-in writes a pointer to its own rectangle into Rect. A zero return or a null pointer
  // means there is no size. For example, left 0, right 400, top 0 and bottom 300 give 400 by 300.
  if (Dispatch(vst::effEditGetRect, 0, 0, &Rect) == 0 || !Rect) return false;
  Width = Rect->right - Rect->left;
  Height = Rect->bottom - Rect->top;
  return true;
}

bool TTestHost::EditOpen(void* ParentWindow) { return Dispatch(vst::effEditOpen, 0, 0, ParentWindow) != 0; }
void TTestHost::EditIdle() { Dispatch(vst::effEditIdle); }
void TTestHost::EditClose() { Dispatch(vst::effEditClose); }

std::vector<uint8_t> TTestHost::GetChunk(bool Program) {
  void* Data = nullptr;
  // Index 1 asks for the current program and 0 for the whole bank. The plug-in returns the size
  // and points Data at its own buffer, which is copied at once. A size of zero or less, or a null
  // Data, yields an empty vector.
  intptr_t Size = Dispatch(vst::effGetChunk, Program ? 1 : 0, 0, &Data);
  if (Size <= 0 || !Data) return {};
  const uint8_t* Bytes = static_cast<const uint8_t*>(Data);
  return std::vector<uint8_t>(Bytes, Bytes + Size);
}

void TTestHost::SetChunk(const std::vector<uint8_t>& Bytes, bool Program) {
  // Value carries the byte count and Ptr the bytes.
  Dispatch(vst::effSetChunk, Program ? 1 : 0, static_cast<intptr_t>(Bytes.size()),
           const_cast<uint8_t*>(Bytes.data()));
}

TVstMidiEvent TTestHost::Midi(uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t DeltaFrames) {
  TVstMidiEvent E{};
  E.type = vst::kVstMidiType;
  E.byteSize = sizeof(TVstMidiEvent);
  E.deltaFrames = DeltaFrames;
  E.midiData[0] = Status;
  E.midiData[1] = Data1;
  E.midiData[2] = Data2;
  return E;
}

void TTestHost::ProcessBlock(const std::vector<TVstMidiEvent>& In, int32_t Frames) {
  // While FInBlock is set, audioMasterGetCurrentProcessLevel answers realtime, for callbacks made
  // during effProcessEvents as well as during processReplacing.
  FInBlock = true;
  if (!In.empty()) {
    // The list as hosts build it: the header, then one pointer per event.
    static_assert(offsetof(TVstEvents, events) == 2 * sizeof(intptr_t));
    // The events are copied so the pointers stored below stay valid for the whole call. The header
    // takes the first two slots and one pointer per event follows, so 3 events make 5 slots.
    std::vector<TVstMidiEvent> Events(In);
    std::vector<intptr_t> List(2 + Events.size(), 0);
    TVstEvents* Header = reinterpret_cast<TVstEvents*>(List.data());
    Header->numEvents = static_cast<int32_t>(Events.size());
    for (std::size_t i = 0; i < Events.size(); ++i) List[2 + i] = reinterpret_cast<intptr_t>(&Events[i]);
    Dispatch(vst::effProcessEvents, 0, 0, Header);
  }
  // A negative Frames gives zero-length buffers.
  const std::size_t Frames0 = Frames > 0 ? static_cast<std::size_t>(Frames) : 0;
  // Outputs is rebuilt every block, so pointers into an earlier block's channels must not be kept.
  Outputs.assign(static_cast<std::size_t>(FEffect->numOutputs), std::vector<float>(Frames0, kOutputMarker));
  std::vector<float*> OutputPointers;
  for (std::vector<float>& Channel : Outputs) OutputPointers.push_back(Channel.data());
  // No channels of a kind: a null array, as Carla passes.
  float** OutputArray = OutputPointers.empty() ? nullptr : OutputPointers.data();
  // Inputs are zero-filled silence.
  std::vector<std::vector<float>> InputChannels(static_cast<std::size_t>(FEffect->numInputs),
                                                std::vector<float>(Frames0, 0.0f));
  std::vector<float*> InputPointers;
  for (std::vector<float>& Channel : InputChannels) InputPointers.push_back(Channel.data());
  float** InputArray = InputPointers.empty() ? nullptr : InputPointers.data();
  // Without processReplacing every output sample stays at kOutputMarker.
  if (FEffect->processReplacing) FEffect->processReplacing(FEffect, InputArray, OutputArray, Frames);
  FInBlock = false;
  // SamplePos moves only after the block, so time queries during a block report its start. At 512
  // frames a block, the third block sees 1024.
  if (Transport.Playing) Transport.SamplePos += Frames;
  ++BlockIndex;
}

// ---- what the plug-in asks of us ---------------------------------------------------

intptr_t TTestHost::HostCallback(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  // The questions of every block first; the rest apart, so that these stay short calls.
  if (Opcode == vst::audioMasterGetTime) return TimeInfo();
  if (Opcode == vst::audioMasterProcessEvents) return ReceiveEvents(static_cast<const TVstEvents*>(Ptr));
  return OtherCallback(Opcode, Index, Value, Ptr, Opt);
}

intptr_t TTestHost::OtherCallback(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  switch (Opcode) {
    case vst::audioMasterAutomate:
      // Automation is logged in two places: the value goes to Automations, and its position in the
      // sequence goes to Edits, so tests can check that it falls between begin and end edit.
      Automations.emplace_back(Index, Opt);
      Edits.emplace_back(Opcode, Index);
      return 1;
    case vst::audioMasterBeginEdit:
    case vst::audioMasterEndEdit: Edits.emplace_back(Opcode, Index); return 1;
    case vst::audioMasterGetSampleRate: return static_cast<intptr_t>(Transport.SampleRate);
    case vst::audioMasterGetBlockSize: return FBlockSize;
    case vst::audioMasterGetCurrentProcessLevel: return FInBlock ? kProcessLevelRealtime : kProcessLevelUser;
    case vst::audioMasterGetProductString: return AnswerProduct(static_cast<char*>(Ptr));
    case vst::audioMasterSizeWindow:
      // Index carries the width and Value the height. Without ResizeWindow the answer is 0.
      SizeWindows.emplace_back(Index, int(Value));
      return ResizeWindow && ResizeWindow(Index, int(Value)) ? 1 : 0;
    default: return 0;
  }
}

intptr_t TTestHost::AnswerProduct(char* Text) {
  if (!Text || HostProductString.empty()) return 0;
  // The copy is cut to kVstMaxProductStrLen - 1 bytes to leave room for the terminator. An empty
  // HostProductString answers 0 and leaves the plug-in's buffer untouched.
  std::size_t N = std::min<std::size_t>(HostProductString.size(), vst::kVstMaxProductStrLen - 1);
  std::memcpy(Text, HostProductString.data(), N);
  Text[N] = 0;
  return 1;
}

// As a host does, the record is kept between questions: only what moves is written again, and the
// beats per sample are worked out when the tempo or the rate changes.
intptr_t TTestHost::TimeInfo() {
  if (!Transport.ProvidesTimeInfo) return 0;
  // The rate is recomputed only when rate or tempo differ from the cached copies. At 120 BPM and
  // 48000 Hz this gives 120 / 60 / 48000 beats per sample, so SamplePos 96000 gives ppqPos 4. A
  // rate of zero or less gives ppqPos 0.
  if (Transport.SampleRate != FTimeInfo.sampleRate || Transport.Tempo != FTimeInfo.tempo) {
    FTimeInfo.sampleRate = Transport.SampleRate;
    FTimeInfo.tempo = Transport.Tempo;
    FBeatsPerSample = Transport.SampleRate > 0 ? Transport.Tempo / 60.0 / Transport.SampleRate : 0;
  }
  FTimeInfo.samplePos = Transport.SamplePos;
  FTimeInfo.ppqPos = Transport.SamplePos * FBeatsPerSample;
  FTimeInfo.timeSigNumerator = 4;
  FTimeInfo.timeSigDenominator = 4;
  FTimeInfo.flags = vst::kVstTempoValid | vst::kVstPpqPosValid |
                    (Transport.Playing ? vst::kVstTransportPlaying : 0);
  // Returns the address of the member record, which is rewritten on each call and lives as long as
  // the host.
  return reinterpret_cast<intptr_t>(&FTimeInfo);
}

void TTestHost::TReceivedList::Grow(std::size_t MinCapacity) {
  // The first growth takes at least 256 slots. GrowStorage then doubles from there.
  GrowStorage(FItems, FCount, FCapacity, std::max<std::size_t>(MinCapacity, 256));
}

intptr_t TTestHost::ReceiveEvents(const TVstEvents* Events) {
  ++ProcessEventsCalls;
  // A null list answers 0 and an empty one 1, and neither records anything. The call is counted
  // either way.
  if (!Events || Events->numEvents <= 0) return Events ? 1 : 0;
  // Room for the whole list first, as a host copies a plug-in's events out in one go. What the
  // loop needs is read first: the byte fields it writes could alias it.
  const int32_t Count = Events->numEvents;
  const int64_t Block = BlockIndex;
  TVstEvent* const* List = Events->events;
  // Reserve may move the storage, so First is taken from its result. Null and non-MIDI entries are
  // skipped, so fewer than Count may be written.
  TReceived* const First = Received.Reserve(static_cast<std::size_t>(Count));
  TReceived* Out = First;
  for (int32_t i = 0; i < Count; ++i) {
    const TVstEvent* E = List[i];
    if (!E || E->type != vst::kVstMidiType) continue;
    const TVstMidiEvent* M = reinterpret_cast<const TVstMidiEvent*>(E);
    *Out++ = TReceived{Block, M->deltaFrames, M->midiData[0], M->midiData[1], M->midiData[2]};
  }
  // Only the written entries are counted in. With 4 events of which 1 is not MIDI, this is
  // Commit(3).
  Received.Commit(static_cast<std::size_t>(Out - First));
  return 1;
}
