/*
 * Adapts an engine to a VST 2 host. Create builds a TVst2Effect whose embedded TVstEffect record
 * is handed to the host, asks the factory for an engine with the adapter as its argument, then
 * fills the record's counts and function pointers. The host enters through the free functions,
 * which find the adapter through the record's object pointer and let no exception escape; Dispatch
 * maps each opcode to an engine call or a text copy. Engine notices go back through CallHost, and
 * a display update raised during an audio call is held in FStateChangedDue until the next
 * dispatcher call. Each audio block asks the host for its transport once, runs the engine, then
 * hands the engine's queued MIDI output to the host.
 */
#include "klVst2Effect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Names go out in full up to this size; hosts with the short 8-byte buffer are long gone.
constexpr std::size_t kParamNameSize = 32;
// Label and display text fit 7 characters plus a terminator, so a display of "1234.567" goes out
// as "1234.56".
constexpr std::size_t kParamTextSize = vst::kVstMaxParamStrLen;
// Size of the zeroed buffer the host writes its product name into.
constexpr std::size_t kHostProductSize = 256;
// Reported for both the MIDI input and the MIDI output channel count.
constexpr intptr_t kMidiChannels = 16;
// Written into every output record's byteSize: sizeof(TVstMidiEvent) is 32, less the 8 bytes of
// type and byteSize.
constexpr int32_t kMidiEventByteSize = 24;

// Copies Text into a host buffer of Size bytes, terminator included.
intptr_t CopyText(void* Buffer, const std::string& Text, std::size_t Size) {
  if (!Buffer || Size == 0) return 0;
  // Truncates rather than fails: with Size 8, "Cutoff Hz" becomes "Cutoff " plus the terminator
  // and the call still answers 1. Only a null buffer or zero size gives 0.
  std::size_t N = std::min(Text.size(), Size - 1);
  char* Out = static_cast<char*>(Buffer);
  std::memcpy(Out, Text.data(), N);
  Out[N] = 0;
  return 1;
}

// A host string that may lack its terminator within Size bytes.
std::string TextOf(const char* Text, std::size_t Size) {
  // Stops at the first zero byte or after Size bytes, whichever comes first, so it never reads
  // past Size.
  std::size_t N = 0;
  while (N < Size && Text[N]) ++N;
  return std::string(Text, N);
}

// TVstRect holds int16 fields: negative sizes become 0 and 40000 becomes 32767.
int16_t ToShort(int V) { return static_cast<int16_t>(std::clamp(V, 0, 32767)); }

// Marks a call from the processing thread for its length.
class TAudioFlag {
public:
  // Relaxed order is enough: the flag is only read by StateChanged to choose between calling the
  // host now and deferring.
  explicit TAudioFlag(std::atomic<bool>& Flag) : FFlag(Flag) { FFlag.store(true, std::memory_order_relaxed); }
  ~TAudioFlag() { FFlag.store(false, std::memory_order_relaxed); }
  TAudioFlag(const TAudioFlag&) = delete;
  TAudioFlag& operator=(const TAudioFlag&) = delete;

private:
  std::atomic<bool>& FFlag;
};

// The records' other fields are written once (type, size, zeros): a record takes the engine's
// offset and its message bytes (status, data, and the engine's zero reserved byte).
void WriteMidiRecord(TVstMidiEvent& E, const TEngineMidi& M) {
  // Both copies below move raw bytes, so these asserts tie them to the two layouts they rely on.
  static_assert(sizeof(TVstMidiEvent) == 32 && offsetof(TVstMidiEvent, midiData) == 24);
  static_assert(offsetof(TEngineMidi, Status) == 4 && sizeof(TEngineMidi) == 8);
  // The engine's 4-byte offset becomes the host's deltaFrames, and its status byte with the three
  // bytes after it become midiData.
  std::memcpy(&E.deltaFrames, &M.Offset, 4);
  std::memcpy(E.midiData, &M.Status, 4);
}

// ---- the functions in the effect record: no exception may reach the host ----------------

TVst2Effect* EffectOf(TVstEffect* Effect) {
  // Both a null record and a record with no object give nullptr, and every entry point then
  // returns 0 or does nothing.
  return Effect && Effect->object ? static_cast<TVst2Effect*>(Effect->object) : nullptr;
}

intptr_t KLVST_CALL DispatcherProc(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr,
                                   float Opt) {
  TVst2Effect* Self = EffectOf(Effect);
  if (!Self) return 0;
  try {
    // MIDI input is routed here first so it never reaches the display-update check and switch in
    // Dispatch.
    if (Opcode == vst::effProcessEvents) return Self->ProcessEvents(static_cast<const TVstEvents*>(Ptr));
    return Self->Dispatch(Opcode, Index, Value, Ptr, Opt);
  } catch (...) {
    return 0;
  }
}

// The deprecated accumulating form: runs the block, adds silence to the outputs.
void KLVST_CALL ProcessProc(TVstEffect* Effect, float** Inputs, float** Outputs, int32_t SampleFrames) {
  (void)Inputs, (void)Outputs;  // silence added to what is there leaves it as it is
  TVst2Effect* Self = EffectOf(Effect);
  if (!Self) return;
  try {
    // The host's output buffers are left untouched and the engine is given nullptr as its output
    // array.
    Self->RunBlock(nullptr, SampleFrames);
  } catch (...) {
  }
}

void KLVST_CALL ProcessReplacingProc(TVstEffect* Effect, float** Inputs, float** Outputs, int32_t SampleFrames) {
  (void)Inputs;
  TVst2Effect* Self = EffectOf(Effect);
  if (!Self) return;
  try {
    Self->RunBlock(Outputs, SampleFrames);
  } catch (...) {
  }
}

void KLVST_CALL SetParameterProc(TVstEffect* Effect, int32_t Index, float Value) {
  TVst2Effect* Self = EffectOf(Effect);
  if (!Self) return;
  try {
    Self->SetParameter(Index, Value);
  } catch (...) {
  }
}

float KLVST_CALL GetParameterProc(TVstEffect* Effect, int32_t Index) {
  TVst2Effect* Self = EffectOf(Effect);
  if (!Self) return 0;
  try {
    return Self->GetParameter(Index);
  } catch (...) {
    return 0;
  }
}

}  // namespace

// ---- life cycle ------------------------------------------------------------------------------

TVst2Effect::TVst2Effect(TVstHostCallback Host) : FHost(Host) {
  // Every record gets its fixed fields and its slot in the list once, so HandMidiOutToHost writes
  // only offsets, message bytes and the count.
  for (int i = 0; i < kMaxMidiOut; ++i) {
    FMidiOut[i] = TVstMidiEvent{};
    FMidiOut[i].type = vst::kVstMidiType;
    FMidiOut[i].byteSize = kMidiEventByteSize;
    FMidiOutList.events[i] = reinterpret_cast<TVstEvent*>(&FMidiOut[i]);
  }
  // FMidiOutList is its own type with a longer events array; matching offsets let it be passed
  // where a TVstEvents pointer is expected.
  static_assert(offsetof(decltype(FMidiOutList), reserved) == offsetof(TVstEvents, reserved));
  static_assert(offsetof(decltype(FMidiOutList), events) == offsetof(TVstEvents, events));
  // The record exists before the engine, so that its calls to the host carry it.
  FEffect.magic = vst::kEffectMagic;
  FEffect.object = this;
}

void TVst2Effect::Attach(IEngine* Engine) {
  FEngine = Engine;
  // Points into the engine's own output queue, which HandMidiOutToHost reads and then empties.
  FOutput = &Engine->MidiOutput();
  Describe();
}

TVstEffect* TVst2Effect::Create(TVstHostCallback Host, TEngineFactory Factory) {
  // Every failure answers nullptr: a missing factory or engine frees the adapter through the
  // unique_ptr, and a throwing Attach destroys the engine before the rethrow reaches the outer
  // catch.
  if (!Factory) return nullptr;
  try {
    auto Self = std::make_unique<TVst2Effect>(Host);
    IEngine* Engine = Factory(Self.get());
    if (!Engine) return nullptr;
    try {
      Self->Attach(Engine);
    } catch (...) {
      Engine->Destroy();
      throw;
    }
    // Set only after the engine is attached, so Close on an adapter that never reached this point
    // does nothing.
    Self->FOwned = true;
    // Ownership passes to the host here; effClose frees the adapter through Close's delete this.
    return &Self.release()->FEffect;
  } catch (...) {
    return nullptr;
  }
}

IEngine* TVst2Effect::EngineOf(TVstEffect* Effect) {
  TVst2Effect* Self = EffectOf(Effect);
  return Self ? Self->FEngine : nullptr;
}

void TVst2Effect::Describe() {
  FIdentity = FEngine->Identity();
  // Function pointers are set only here, after the engine exists; until then the record carries
  // only its magic and object pointer.
  FEffect.dispatcher = &DispatcherProc;
  FEffect.process = &ProcessProc;
  FEffect.setParameter = &SetParameterProc;
  FEffect.getParameter = &GetParameterProc;
  FEffect.numPrograms = FEngine->ProgramCount();
  FEffect.numParams = FEngine->ParameterTableSize();
  FEffect.numInputs = FIdentity.AudioInputs;
  FEffect.numOutputs = FIdentity.AudioOutputs;
  FEffect.flags = FIdentity.Flags;
  FEffect.ioRatio = FIdentity.IORatio;
  FEffect.uniqueID = FIdentity.UniqueID;
  // Version 1.2.3 gives 1000 + 200 + 3 = 1203, which effGetVendorVersion also answers.
  FEffect.version = FIdentity.VersionMajor * 1000 + FIdentity.VersionMinor * 100 + FIdentity.VersionRelease;
  FEffect.processReplacing = &ProcessReplacingProc;
}

void TVst2Effect::Close() {
  // After delete this the adapter is gone; DispatcherProc returns Dispatch's answer without
  // touching it again.
  if (!FOwned) return;
  // The engine ends its editor before what it shows.
  FEngine->Destroy();
  FEngine = nullptr;
  delete this;
}

// ---- the engine's notices, in the host's words -------------------------------------------------

intptr_t TVst2Effect::CallHost(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  // Without a host callback every request answers 0.
  return FHost ? FHost(&FEffect, Opcode, Index, Value, Ptr, Opt) : 0;
}

float TVst2Effect::NormalisedOf(int Index, float Value) const {
  const TEngineParameter& P = FEngine->ParameterInfo(Index);
  float Range = P.Max - P.Min;
  // Maps the engine's range onto 0..1: with Min -24 and Max 24, a value of 12 gives 36 / 48 =
  // 0.75. A zero-width range gives 0.
  return Range != 0 ? (Value - P.Min) / Range : 0.0f;
}

void TVst2Effect::ParameterChanged(int Index, float Value) {
  // While the engine is being made the host does not know the record yet.
  if (!FEngine || Index < 0 || Index >= FEngine->ParameterTableSize()) return;
  CallHost(vst::audioMasterAutomate, Index, 0, nullptr, NormalisedOf(Index, Value));
}

void TVst2Effect::ParameterGesture(int Index, bool Begin) {
  // Ardour 7 starts a touch on the thread that runs VST 2 editors, which has no tempo map, and
  // crashes there: it is given the values alone, as before gestures were sent.
  if (FHostIsArdour < 0) FHostIsArdour = HostProduct() == "Ardour" ? 1 : 0;
  if (FHostIsArdour) return;
  CallHost(Begin ? vst::audioMasterBeginEdit : vst::audioMasterEndEdit, Index);
}

void TVst2Effect::StateChanged() {
  // Called during process or event handling, the notice is only marked; Dispatch sends it at the
  // host's next dispatcher call.
  if (FInAudioCall.load(std::memory_order_relaxed)) {
    FStateChangedDue.store(true, std::memory_order_relaxed);
    return;
  }
  CallHost(vst::audioMasterUpdateDisplay);
}

bool TVst2Effect::RequestEditorSize(int Width, int Height) {
  // A non-zero answer means the host accepted the new size.
  return CallHost(vst::audioMasterSizeWindow, Width, Height) != 0;
}

std::string TVst2Effect::HostProduct() {
  // Zeroed, and the last byte forced to 0 below, so the string always ends inside the buffer even
  // if the host fills all 256 bytes.
  char Text[kHostProductSize] = {};
  intptr_t Answer = CallHost(vst::audioMasterGetProductString, 0, 0, Text, 0);
  Text[kHostProductSize - 1] = 0;
  return Answer != 0 ? std::string(Text) : std::string();
}

// ---- the dispatcher ----------------------------------------------------------------

intptr_t TVst2Effect::Dispatch(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  using namespace vst;
  if (Opcode == effProcessEvents) return ProcessEvents(static_cast<const TVstEvents*>(Ptr));
  IEngine& E = *FEngine;
  // The plain load keeps the common case cheap; the exchange lets only one caller clear the mark
  // and send the pending update.
  if (FStateChangedDue.load(std::memory_order_relaxed) &&
      FStateChangedDue.exchange(false, std::memory_order_relaxed))
    CallHost(audioMasterUpdateDisplay);
  switch (Opcode) {
    case effClose: Close(); return 1;
    case effSetProgram:
      // An out-of-range program number is ignored; the answer is 0 either way.
      if (Value >= 0 && Value < E.ProgramCount()) E.SetCurrentProgram(static_cast<int32_t>(Value));
      return 0;
    case effGetProgram: return E.CurrentProgram();
    case effSetProgramName:
    // Both act on the current program; the indexed form names any program by Index.
    case effGetProgramName: return ProgramName(Opcode, E.CurrentProgram(), static_cast<char*>(Ptr));
    case effGetProgramNameIndexed: return ProgramName(Opcode, Index, static_cast<char*>(Ptr));
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: return ParameterText(Opcode, Index, static_cast<char*>(Ptr));
    case effCanBeAutomated:
      // Out-of-range indices answer 0 rather than asking the engine.
      return Index >= 0 && Index < E.ParameterTableSize() && E.ParameterInfo(Index).Automatable ? 1 : 0;
    case effGetParameterProperties:
      return ParameterPropertiesOf(Index, static_cast<TVstParameterProperties*>(Ptr));
    case effSetSampleRate:
      // A sample rate of zero or below is ignored, as is a block size of zero or below.
      if (Opt > 0) E.SetSampleRate(Opt);
      return 0;
    case effSetBlockSize:
      if (Value > 0) E.SetBlockSize(static_cast<int32_t>(Value));
      return 0;
    case effSetBlockSizeAndSampleRate:
      if (Value > 0) E.SetBlockSize(static_cast<int32_t>(Value));
      if (Opt > 0) E.SetSampleRate(Opt);
      return 0;
    case effMainsChanged: E.SetProcessing(Value != 0); return 0;
    case effEditGetRect: return EditGetRect(static_cast<TVstRect**>(Ptr));
    // The host's Ptr is handed to the engine as the parent window.
    case effEditOpen: return E.OpenEditor(Ptr, 0) ? 1 : 0;
    case effEditClose: E.CloseEditor(); return 1;
    case effEditIdle: E.IdleEditor(); return 0;
    // A non-zero Index asks for the current program's chunk; the engine's flag is the inverse of
    // that.
    case effGetChunk: return GetChunk(Index != 0, static_cast<void**>(Ptr));
    case effSetChunk: return SetChunk(Index != 0, static_cast<const uint8_t*>(Ptr), Value);
    case effGetPlugCategory: return FIdentity.Category;
    // Each text is cut to its buffer size less one, terminator included.
    case effGetEffectName: return CopyText(Ptr, FIdentity.Name, kVstMaxEffectNameLen);
    case effGetVendorString: return CopyText(Ptr, FIdentity.Vendor, kVstMaxVendorStrLen);
    case effGetProductString: return CopyText(Ptr, FIdentity.Product, kVstMaxProductStrLen);
    case effGetVendorVersion: return FEffect.version;
    case effVendorSpecific: return E.VendorSpecific(Index, Value, Ptr, Opt);
    case effCanDo: {
      const char* What = static_cast<const char*>(Ptr);
      if (!What) return 0;
      const auto& CanDos = FIdentity.CanDos;
      // A capability is reported only for an exact, case-sensitive match with one of the engine's
      // strings; a null query answers 0.
      return std::any_of(CanDos.begin(), CanDos.end(), [What](const std::string& S) { return S == What; }) ? 1 : 0;
    }
    case effGetVstVersion: return kVstVersion;
    case effGetNumMidiInputChannels:
    case effGetNumMidiOutputChannels: return kMidiChannels;
    // Unhandled opcodes answer 0, which hosts read as not supported.
    default: return 0;
  }
}

intptr_t TVst2Effect::ParameterText(int32_t Opcode, int32_t Index, char* Text) {
  if (!Text || Index < 0 || Index >= FEngine->ParameterTableSize()) return 0;
  const TEngineParameter& P = FEngine->ParameterInfo(Index);
  // Names go out up to 31 characters; unit labels and display text are cut to 7.
  if (Opcode == vst::effGetParamName) return CopyText(Text, P.Name, kParamNameSize);
  if (Opcode == vst::effGetParamLabel) return CopyText(Text, P.Units, kParamTextSize);
  return CopyText(Text, FEngine->ParameterDisplay(Index), kParamTextSize);
}

intptr_t TVst2Effect::ParameterPropertiesOf(int32_t Index, TVstParameterProperties* Out) {
  if (!Out || Index < 0 || Index >= FEngine->ParameterTableSize()) return 0;
  const TEngineParameter& P = FEngine->ParameterInfo(Index);
  std::memset(Out, 0, sizeof *Out);
  Out->stepFloat = P.StepFloat;
  Out->smallStepFloat = P.SmallStepFloat;
  Out->largeStepFloat = P.LargeStepFloat;
  // The label holds the full name up to 63 characters; the short label holds up to 7.
  CopyText(Out->label, P.Name, sizeof Out->label);
  // No integer min/max flag: hosts such as Ardour and Carla take that range as the parameter's
  // own and then hand setParameter values in it instead of 0..1. The integers stay as a hint.
  Out->flags = vst::kVstParameterUsesFloatStep;
  Out->minInteger = P.MinInteger;
  Out->maxInteger = P.MaxInteger;
  Out->largeStepInteger = P.LargeStepInteger;
  CopyText(Out->shortLabel, P.ShortLabel, sizeof Out->shortLabel);
  return 1;
}

intptr_t TVst2Effect::ProgramName(int32_t Opcode, int32_t Index, char* Text) {
  // A null buffer or an index outside the engine's programs answers 0 and leaves the buffer as it
  // is.
  if (!Text || Index < 0 || Index >= FEngine->ProgramCount()) return 0;
  if (Opcode == vst::effSetProgramName) {
    // Reads at most 23 bytes of the host's buffer, so a name missing its terminator still stops in
    // time.
    FEngine->SetProgramName(Index, TextOf(Text, vst::kVstMaxProgNameLen - 1));
    return 1;
  }
  return CopyText(Text, FEngine->ProgramName(Index), vst::kVstMaxProgNameLen);
}

intptr_t TVst2Effect::GetChunk(bool Program, void** Data) {
  if (!Data) return 0;
  *Data = nullptr;
  // On failure the host gets a null pointer and size 0. On success the data stays in FChunkOut,
  // owned by the adapter, until the next GetChunk refills it.
  if (!FEngine->GetState(!Program, FChunkOut)) return 0;
  *Data = FChunkOut.data();
  return static_cast<intptr_t>(FChunkOut.size());
}

intptr_t TVst2Effect::SetChunk(bool Program, const uint8_t* Data, intptr_t Size) {
  // A null pointer or a size of zero or less is rejected without calling the engine.
  if (!Data || Size <= 0) return 0;
  return FEngine->SetState(!Program, Data, static_cast<size_t>(Size)) ? 1 : 0;
}

intptr_t TVst2Effect::EditGetRect(TVstRect** Rect) {
  if (!Rect) return 0;
  int Width = 0, Height = 0;
  if (!FEngine->EditorSize(Width, Height)) {
    *Rect = nullptr;
    return 0;
  }
  // An editor of 708 by 552 gives {top 0, left 0, bottom 552, right 708}; the rectangle is a
  // member, so the pointer stays valid after the call returns.
  FEditRect = TVstRect{0, 0, ToShort(Height), ToShort(Width)};
  *Rect = &FEditRect;
  return 1;
}

// ---- parameters from the host --------------------------------------------------------------

void TVst2Effect::SetParameter(int32_t Index, float Normalised) {
  // NaN is ignored; other values are clamped, so 1.5 acts as 1.
  if (Index < 0 || Index >= FEngine->ParameterTableSize() || std::isnan(Normalised)) return;
  const TEngineParameter& P = FEngine->ParameterInfo(Index);
  float N = std::clamp(Normalised, 0.0f, 1.0f);
  // Scales back into the engine's range: with Min 0, Max 10 and 0.3 from the host, the engine gets
  // 3.
  FEngine->SetParameterFromHost(Index, P.Min + N * (P.Max - P.Min));
}

float TVst2Effect::GetParameter(int32_t Index) {
  if (Index < 0 || Index >= FEngine->ParameterTableSize()) return 0;
  // Returns the engine's current value mapped to 0..1 through NormalisedOf; out-of-range indices
  // answer 0.
  return NormalisedOf(Index, FEngine->ParameterValueOf(Index));
}

// ---- blocks ------------------------------------------------------------------------

const TEngineTransport& TVst2Effect::BlockTransport(int32_t Filter) {
  // The host is asked at most once per block; RunBlock clears FTransportAsked when the block ends,
  // and later calls in the same block reread the record the host already returned.
  if (!FTransportAsked) {
    FTimeInfo = reinterpret_cast<const TVstTimeInfo*>(CallHost(vst::audioMasterGetTime, 0, Filter));
    FTransportAsked = true;
  }
  // Read from the host's record at every call, as hosts keep it up to date in place.
  const TVstTimeInfo* Info = FTimeInfo;
  // Without a time record the engine gets a default-constructed transport.
  if (!Info) [[unlikely]] {
    FTransport = TEngineTransport{};
    return FTransport;
  }
  const int32_t Flags = Info->flags;
  FTransport.Known = true;
  FTransport.Playing = (Flags & vst::kVstTransportPlaying) != 0;
  FTransport.Position = Info->samplePos;
  // The tempo reads 0 when the host marks it as not valid.
  FTransport.Tempo = (Flags & vst::kVstTempoValid) ? Info->tempo : 0.0;
  return FTransport;
}

intptr_t TVst2Effect::ProcessEvents(const TVstEvents* Events) {
  if (!Events) return 0;
  TAudioFlag Flag(FInAudioCall);
  int Count = 0;
  // Non-MIDI events are skipped; MIDI goes to the engine in batches of kMidiInBatch, each with the
  // block's transport.
  for (int32_t i = 0; i < Events->numEvents; ++i) {
    const TVstEvent* E = Events->events[i];
    if (!E || E->type != vst::kVstMidiType) continue;
    const auto* M = reinterpret_cast<const TVstMidiEvent*>(E);
    // The message's three bytes and a zero, as one little-endian word (the fourth byte is not ours).
    static_assert(std::endian::native == std::endian::little);
    uint32_t Bytes;
    std::memcpy(&Bytes, M->midiData, 4);
    // Keeps the three message bytes and clears the fourth: bytes 90 3C 64 xx become the word
    // 0x00643C90.
    Bytes &= 0x00FFFFFFu;
    TEngineMidi& In = FMidiIn[Count++];
    In.Offset = M->deltaFrames;
    std::memcpy(&In.Status, &Bytes, 4);
    // A full batch is handed over and the buffer reused, so any number of host events fits the
    // fixed array.
    if (Count == kMidiInBatch) {
      FEngine->ReceiveMidi(FMidiIn, Count, BlockTransport(vst::kVstTempoValid));
      Count = 0;
    }
  }
  if (Count > 0) FEngine->ReceiveMidi(FMidiIn, Count, BlockTransport(vst::kVstTempoValid));
  // Answers 1 even when no event was MIDI.
  return 1;
}

void TVst2Effect::ProcessReplacing(float** Outputs, int32_t SampleFrames) { RunBlock(Outputs, SampleFrames); }

void TVst2Effect::RunBlock(float** Outputs, int32_t SampleFrames) {
  TAudioFlag Flag(FInAudioCall);
  // A negative frame count is passed on as 0 frames.
  FEngine->ProcessBlock(SampleFrames > 0 ? static_cast<uint32_t>(SampleFrames) : 0, BlockTransport(2 | vst::kVstTempoValid), Outputs);
  // Cleared after the block so the next block's first transport request asks the host again.
  FTransportAsked = false;  // the block has ended
  HandMidiOutToHost();
}

void TVst2Effect::HandMidiOutToHost() {
  TEngineMidiOut& Out = *FOutput;
  const int Count = Out.Count;
  // Blocks with no MIDI output return without calling the host.
  if (Count == 0) [[likely]]
    return;
  TVstMidiEvent* __restrict To = FMidiOut;
  const TEngineMidi* __restrict From = Out.Records;
  for (int i = 0; i < Count; ++i) WriteMidiRecord(To[i], From[i]);
  // Only the first Count prefilled records are sent; their type and byteSize were set by the
  // constructor.
  FMidiOutList.numEvents = Count;
  CallHost(vst::audioMasterProcessEvents, 0, 0, &FMidiOutList, 0);
  // Emptied after the host has taken the events, so no record is sent twice.
  Out.Count = 0;
}
