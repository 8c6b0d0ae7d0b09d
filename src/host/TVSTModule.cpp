#include "TVSTModule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "klCommon.h"
#include "klScopedValue.h"
#include "klVSTEntry.h"

// Brackets one call from the processing thread. A block's events come before its processing
// call, which ends the block.
class TAudioCall {
public:
  TAudioCall(TVSTModule& Module, bool EndsBlock) : FModule(Module), FEndsBlock(EndsBlock) {
    FModule.FInAudioCall = true;
    FModule.AudioCallEnter();
  }
  ~TAudioCall() {
    if (FEndsBlock) FModule.FBlockTimeAsked = false;
    FModule.FInAudioCall = false;
    FModule.AudioCallLeave();
  }
  TAudioCall(const TAudioCall&) = delete;
  TAudioCall& operator=(const TAudioCall&) = delete;

private:
  TVSTModule& FModule;
  bool FEndsBlock;
};

namespace {

// Names go out in full up to this size; hosts with the short 8-byte buffer are long gone.
constexpr std::size_t kParamNameSize = 32;
constexpr std::size_t kParamTextSize = vst::kVstMaxParamStrLen;
constexpr std::size_t kHostProductSize = 256;
constexpr intptr_t kMidiChannels = 16;

// Copies Text into a host buffer of Size bytes, terminator included.
intptr_t CopyText(void* Buffer, const std::string& Text, std::size_t Size) {
  if (!Buffer || Size == 0) return 0;
  std::size_t N = std::min(Text.size(), Size - 1);
  char* Out = static_cast<char*>(Buffer);
  std::memcpy(Out, Text.data(), N);
  Out[N] = 0;
  return 1;
}

// A host string that may lack its terminator within Size bytes.
std::string TextOf(const char* Text, std::size_t Size) {
  std::size_t N = 0;
  while (N < Size && Text[N]) ++N;
  return std::string(Text, N);
}

std::string PlainNumber(float Value) {
  char Text[32];
  auto Result = std::to_chars(Text, Text + sizeof Text, Value);
  return std::string(Text, Result.ptr);
}

void AppendLength(std::vector<uint8_t>& Bytes, std::size_t Length) {
  for (int Shift = 0; Shift < 32; Shift += 8) Bytes.push_back(static_cast<uint8_t>(Length >> Shift));
}

uint32_t ReadLength(const uint8_t* Bytes) {
  return uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 | uint32_t(Bytes[2]) << 16 | uint32_t(Bytes[3]) << 24;
}

int16_t ToShort(int V) { return static_cast<int16_t>(std::clamp(V, 0, 32767)); }


// ---- the functions in the effect record: no exception may reach the host ----------------

TVSTModule* ModuleOf(TVstEffect* Effect) { return Effect ? TVSTModule::FromEffect(Effect) : nullptr; }

intptr_t KLVST_CALL DispatcherProc(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr,
                                   float Opt) {
  TVSTModule* Module = ModuleOf(Effect);
  if (!Module) return 0;
  try {
    return Module->Dispatch(Opcode, Index, Value, Ptr, Opt);
  } catch (...) {
    return 0;
  }
}

void KLVST_CALL ProcessProc(TVstEffect* Effect, float** Inputs, float** Outputs, int32_t SampleFrames) {
  TVSTModule* Module = ModuleOf(Effect);
  if (!Module) return;
  try {
    Module->Process(Inputs, Outputs, SampleFrames);
  } catch (...) {
  }
}

void KLVST_CALL ProcessReplacingProc(TVstEffect* Effect, float** Inputs, float** Outputs, int32_t SampleFrames) {
  TVSTModule* Module = ModuleOf(Effect);
  if (!Module) return;
  try {
    Module->ProcessReplacing(Inputs, Outputs, SampleFrames);
  } catch (...) {
  }
}

void KLVST_CALL SetParameterProc(TVstEffect* Effect, int32_t Index, float Value) {
  TVSTModule* Module = ModuleOf(Effect);
  if (!Module) return;
  try {
    Module->HostSetParameter(Index, Value);
  } catch (...) {
  }
}

float KLVST_CALL GetParameterProc(TVstEffect* Effect, int32_t Index) {
  TVSTModule* Module = ModuleOf(Effect);
  if (!Module) return 0;
  try {
    return Module->HostGetParameter(Index);
  } catch (...) {
    return 0;
  }
}

}  // namespace

TVSTModule::TVSTModule(TVstHostCallback Host) : FHost(Host) {
  std::memset(FMidiOut, 0, sizeof FMidiOut);
  for (int i = 0; i < kMaxMidiOut; ++i) FMidiOutList.events[i] = reinterpret_cast<TVstEvent*>(&FMidiOut[i]);
  static_assert(offsetof(decltype(FMidiOutList), reserved) == offsetof(TVstEvents, reserved));
  static_assert(offsetof(decltype(FMidiOutList), events) == offsetof(TVstEvents, events));
}

TVSTModule::~TVSTModule() = default;

void TVSTModule::Prepare(float InitialSampleRate) {
  FEffect = TVstEffect{};
  FEffect.magic = vst::kEffectMagic;
  FEffect.dispatcher = &DispatcherProc;
  FEffect.process = &ProcessProc;
  FEffect.setParameter = &SetParameterProc;
  FEffect.getParameter = &GetParameterProc;
  FEffect.numPrograms = static_cast<int32_t>(Programs.size());
  FEffect.numParams = static_cast<int32_t>(ParameterProperties.size());
  FEffect.numInputs = NumInputs;
  FEffect.numOutputs = NumOutputs;
  // There is no double-precision process to point at, and no editor without an editor size.
  FEffect.flags = Flags & ~vst::effFlagsCanDoubleReplacing;
  if (EditorWidth <= 0 || EditorHeight <= 0) FEffect.flags &= ~vst::effFlagsHasEditor;
  FEffect.ioRatio = IORatio;
  FEffect.object = this;
  FEffect.uniqueID = UniqueID;
  FEffect.version = VersionMajor * 1000 + VersionMinor * 100 + VersionRelease;
  FEffect.processReplacing = &ProcessReplacingProc;

  FNumParams = FEffect.numParams;
  FParameter = std::make_unique<std::atomic<float>[]>(FNumParams);
  for (int i = 0; i < FNumParams; ++i) {
    const TVSTParameterProperty& P = ParameterProperties[i];
    FParameter[i].store(std::clamp(0.0f, std::min(P.Min, P.Max), std::max(P.Min, P.Max)));
  }
  FSampleRate.store(InitialSampleRate);
  FCurrentProgram = 0;
}

void TVSTModule::Create() {
  TScopedValue<bool> Scope(FCreating, true);
  VSTModuleCreate();
}

// ---- module event defaults -----------------------------------------------------------

void TVSTModule::VSTModuleProcess32Replacing(const float* const* Inputs, float* const* Outputs,
                                             uint32_t SampleFrames) {
  (void)Inputs;
  if (!Outputs) return;
  for (int Channel = 0; Channel < FEffect.numOutputs; ++Channel)
    if (Outputs[Channel]) std::fill_n(Outputs[Channel], SampleFrames, 0.0f);
}

intptr_t TVSTModule::VSTModuleVendorSpecific(int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  (void)Index, (void)Value, (void)Ptr, (void)Opt;
  return 0;
}

void TVSTModule::VSTModuleEditGetSize(int& Width, int& Height) { (void)Width, (void)Height; }

float TVSTModule::VSTModuleGetChunkParameter(int Index) {
  return IsParameterIndex(Index) ? FParameter[Index].load() : 0.0f;
}

// ---- services ----------------------------------------------------------------------

intptr_t TVSTModule::CallHost(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  return FHost ? FHost(&FEffect, Opcode, Index, Value, Ptr, Opt) : 0;
}

const TVstTimeInfo* TVSTModule::GetTimeInfo(int32_t Filter) {
  // The host's transport does not move within a block: its events and its processing call
  // share one question.
  if (FBlockTimeAsked) return FBlockTimeInfo;
  auto* Info = reinterpret_cast<const TVstTimeInfo*>(CallHost(vst::audioMasterGetTime, 0, Filter));
  if (FInAudioCall) {
    FBlockTimeInfo = Info;
    FBlockTimeAsked = true;
  }
  return Info;
}

const std::string& TVSTModule::HostProduct() {
  if (!FHostProductAsked) {
    char Text[kHostProductSize] = {};
    intptr_t Answer = CallHost(vst::audioMasterGetProductString, 0, 0, Text, 0);
    Text[kHostProductSize - 1] = 0;
    FHostProduct = (Answer != 0 && Text[0] != 0) ? Text : "Unknown";
    FHostProductAsked = true;
  }
  return FHostProduct;
}

void TVSTModule::SetParameter(int Index, float Value) {
  if (!IsParameterIndex(Index)) return;
  const TVSTParameterProperty& P = ParameterProperties[Index];
  if (P.OnParameterChange) P.OnParameterChange(Index, Value);
  FParameter[Index].store(Value);
  EditorNeedsUpdate.store(true);
}

void TVSTModule::SetParameterAutomated(int Index, float Value) {
  if (!IsParameterIndex(Index)) return;
  SetParameter(Index, Value);
  if (FCreating) return;
  CallHost(vst::audioMasterAutomate, Index, 0, nullptr, NormalisedOf(Index, FParameter[Index].load()));
}

void TVSTModule::SetParameterByName(const std::string& Name, float Value) {
  int Index = ParameterIndexOf(Name);
  if (Index < 0) throw EklError("Unknown parameter name: " + Name);
  SetParameterAutomated(Index, Value);
}

int TVSTModule::ParameterIndexOf(const std::string& Name) const {
  for (int i = 0; i < FNumParams; ++i)
    if (ParameterProperties[i].DisplayName == Name) return i;
  return -1;
}

float TVSTModule::NormalisedOf(int Index, float Value) const {
  if (!IsParameterIndex(Index)) return 0;
  const TVSTParameterProperty& P = ParameterProperties[Index];
  float Range = P.Max - P.Min;
  return Range != 0 ? (Value - P.Min) / Range : 0.0f;
}

void TVSTModule::HostSetParameter(int32_t Index, float Normalised) {
  if (!IsParameterIndex(Index) || std::isnan(Normalised)) return;
  const TVSTParameterProperty& P = ParameterProperties[Index];
  float N = std::clamp(Normalised, 0.0f, 1.0f);
  SetParameter(Index, P.Min + N * (P.Max - P.Min));
}

float TVSTModule::HostGetParameter(int32_t Index) {
  if (!IsParameterIndex(Index)) return 0;
  return NormalisedOf(Index, VSTModuleGetChunkParameter(Index));
}

// ---- MIDI output -------------------------------------------------------------------

void TVSTModule::MidiCC(int32_t Channel, int32_t Number, int32_t Value, int32_t Offset) {
  MidiOut(StatusOf(0xB0, Channel), DataOf(Number), DataOf(Value), Offset);
}

void TVSTModule::MidiPolyAftertouch(int32_t Channel, int32_t Note, int32_t Pressure, int32_t Offset) {
  MidiOut(StatusOf(0xA0, Channel), DataOf(Note), DataOf(Pressure), Offset);
}

void TVSTModule::MidiProgramChange(int32_t Channel, int32_t Program, int32_t Offset) {
  MidiOut(StatusOf(0xC0, Channel), DataOf(Program), 0, Offset);
}

void TVSTModule::MidiChannelAftertouch(int32_t Channel, int32_t Pressure, int32_t Offset) {
  MidiOut(StatusOf(0xD0, Channel), DataOf(Pressure), 0, Offset);
}

void TVSTModule::MidiPitchBend(int32_t Channel, int32_t Low7, int32_t High7, int32_t Offset) {
  MidiOut(StatusOf(0xE0, Channel), DataOf(Low7), DataOf(High7), Offset);
}

// ---- the dispatcher ----------------------------------------------------------------

intptr_t TVSTModule::Dispatch(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  using namespace vst;
  switch (Opcode) {
    case effClose: Close(); return 1;
    case effSetProgram:
      if (Value >= 0 && Value < static_cast<intptr_t>(Programs.size())) FCurrentProgram = static_cast<int32_t>(Value);
      return 0;
    case effGetProgram: return FCurrentProgram;
    case effSetProgramName:
    case effGetProgramName: return ProgramName(Opcode, FCurrentProgram, static_cast<char*>(Ptr));
    case effGetProgramNameIndexed: return ProgramName(Opcode, Index, static_cast<char*>(Ptr));
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: return ParameterText(Opcode, Index, static_cast<char*>(Ptr));
    case effCanBeAutomated: return IsParameterIndex(Index) && ParameterProperties[Index].CanBeAutomated ? 1 : 0;
    case effGetParameterProperties:
      return ParameterPropertiesOf(Index, static_cast<TVstParameterProperties*>(Ptr));
    case effSetSampleRate:
      if (Opt > 0) FSampleRate.store(Opt);
      return 0;
    case effSetBlockSize:
      if (Value > 0) FBlockSize = static_cast<int32_t>(Value);
      return 0;
    case effSetBlockSizeAndSampleRate:
      if (Value > 0) FBlockSize = static_cast<int32_t>(Value);
      if (Opt > 0) FSampleRate.store(Opt);
      return 0;
    case effEditGetRect: return EditGetRect(static_cast<TVstRect**>(Ptr));
    case effEditOpen: return EditOpen(Ptr) ? 1 : 0;
    case effEditClose: EditClose(); return 1;
    case effEditIdle: return EditIdle();
    case effGetChunk: return GetChunk(Index != 0, static_cast<void**>(Ptr));
    case effSetChunk: return SetChunk(Index != 0, static_cast<const uint8_t*>(Ptr), Value);
    case effProcessEvents: return ProcessEvents(static_cast<const TVstEvents*>(Ptr));
    case effGetPlugCategory: return PlugCategory;
    case effGetEffectName: return CopyText(Ptr, EffectName, kVstMaxEffectNameLen);
    case effGetVendorString: return CopyText(Ptr, VendorName, kVstMaxVendorStrLen);
    case effGetProductString: return CopyText(Ptr, ProductName, kVstMaxProductStrLen);
    case effGetVendorVersion: return FEffect.version;
    case effVendorSpecific: return VSTModuleVendorSpecific(Index, Value, Ptr, Opt);
    case effCanDo: {
      const char* What = static_cast<const char*>(Ptr);
      if (!What) return 0;
      return std::any_of(CanDos.begin(), CanDos.end(), [What](const std::string& S) { return S == What; }) ? 1 : 0;
    }
    case effGetVstVersion: return kVstVersion;
    case effGetNumMidiInputChannels:
    case effGetNumMidiOutputChannels: return kMidiChannels;
    default: return 0;
  }
}

intptr_t TVSTModule::ParameterText(int32_t Opcode, int32_t Index, char* Text) {
  if (!Text || !IsParameterIndex(Index)) return 0;
  const TVSTParameterProperty& P = ParameterProperties[Index];
  if (Opcode == vst::effGetParamName) return CopyText(Text, P.DisplayName, kParamNameSize);
  if (Opcode == vst::effGetParamLabel) return CopyText(Text, P.Units, kParamTextSize);
  std::string Display;
  if (P.OnCustomParameterDisplay)
    P.OnCustomParameterDisplay(Index, Display);
  else
    Display = PlainNumber(VSTModuleGetChunkParameter(Index));
  return CopyText(Text, Display, kParamTextSize);
}

intptr_t TVSTModule::ParameterPropertiesOf(int32_t Index, TVstParameterProperties* Out) {
  if (!Out || !IsParameterIndex(Index)) return 0;
  const TVSTParameterProperty& P = ParameterProperties[Index];
  std::memset(Out, 0, sizeof *Out);
  Out->stepFloat = P.StepFloat;
  Out->smallStepFloat = P.SmallStepFloat;
  Out->largeStepFloat = P.LargeStepFloat;
  CopyText(Out->label, P.DisplayName, sizeof Out->label);
  // No integer min/max flag: hosts such as Ardour and Carla take that range as the parameter's
  // own and then hand setParameter values in it instead of 0..1. The integers stay as a hint.
  Out->flags = vst::kVstParameterUsesFloatStep;
  Out->minInteger = P.MinInteger;
  Out->maxInteger = P.MaxInteger;
  Out->largeStepInteger = P.LargeStepInteger;
  CopyText(Out->shortLabel, P.ShortLabel, sizeof Out->shortLabel);
  return 1;
}

intptr_t TVSTModule::ProgramName(int32_t Opcode, int32_t Index, char* Text) {
  if (!Text || Index < 0 || Index >= static_cast<int32_t>(Programs.size())) return 0;
  if (Opcode == vst::effSetProgramName) {
    Programs[Index].DisplayName = TextOf(Text, vst::kVstMaxProgNameLen - 1);
    return 1;
  }
  return CopyText(Text, Programs[Index].DisplayName, vst::kVstMaxProgNameLen);
}

intptr_t TVSTModule::GetChunk(bool Program, void** Data) {
  if (!Data) return 0;
  std::lock_guard<std::recursive_mutex> Guard(FChunkLock);
  *Data = nullptr;
  FChunkOut.clear();
  if (Program) {
    if (FCurrentProgram >= static_cast<int32_t>(Programs.size())) return 0;
    ProgramStoreChunk(FCurrentProgram);
    FChunkOut = Programs[FCurrentProgram].Chunk;
  } else {
    for (std::size_t i = 0; i < Programs.size(); ++i) {
      ProgramStoreChunk(static_cast<int>(i));
      const std::vector<uint8_t>& Chunk = Programs[i].Chunk;
      AppendLength(FChunkOut, Chunk.size());
      FChunkOut.insert(FChunkOut.end(), Chunk.begin(), Chunk.end());
    }
  }
  if (FChunkOut.empty()) return 0;
  *Data = FChunkOut.data();
  return static_cast<intptr_t>(FChunkOut.size());
}

intptr_t TVSTModule::SetChunk(bool Program, const uint8_t* Data, intptr_t Size) {
  if (!Data || Size <= 0) return 0;
  std::lock_guard<std::recursive_mutex> Guard(FChunkLock);
  const bool HasCurrent = FCurrentProgram < static_cast<int32_t>(Programs.size());
  if (Program) {
    if (!HasCurrent) return 0;
    Programs[FCurrentProgram].Chunk.assign(Data, Data + Size);
    ProgramLoadChunk(FCurrentProgram);
    return 1;
  }
  // Check the whole framing first, so that a damaged bank changes nothing.
  const std::size_t Total = static_cast<std::size_t>(Size);
  std::vector<std::size_t> Starts;
  std::size_t Pos = 0;
  for (std::size_t i = 0; i < Programs.size(); ++i) {
    if (Total - Pos < 4) return 0;
    std::size_t Length = ReadLength(Data + Pos);
    Pos += 4;
    if (Length > Total - Pos) return 0;
    Starts.push_back(Pos);
    Pos += Length;
  }
  for (std::size_t i = 0; i < Programs.size(); ++i) {
    const uint8_t* Start = Data + Starts[i];
    Programs[i].Chunk.assign(Start, Start + ReadLength(Start - 4));
    // Each program is read once, the current one last: its state is the one in use afterwards.
    if (!HasCurrent || static_cast<int32_t>(i) != FCurrentProgram) ProgramLoadChunk(static_cast<int>(i));
  }
  if (HasCurrent) ProgramLoadChunk(FCurrentProgram);
  return 1;
}

intptr_t TVSTModule::ProcessEvents(const TVstEvents* Events) {
  if (!Events) return 0;
  TAudioCall Call(*this, false);
  for (int32_t i = 0; i < Events->numEvents; ++i) {
    const TVstEvent* E = Events->events[i];
    if (E && E->type == vst::kVstMidiType) VSTModuleProcessMidi(*reinterpret_cast<const TVstMidiEvent*>(E));
  }
  return 1;
}

intptr_t TVSTModule::EditGetRect(TVstRect** Rect) {
  if (!Rect) return 0;
  // Before the editor opens, its designed size: hosts size their frame from it.
  IModuleEditor* Editor = EditorForm();
  int Width = Editor ? Editor->Width() : EditorWidth;
  int Height = Editor ? Editor->Height() : EditorHeight;
  VSTModuleEditGetSize(Width, Height);
  // No size at all: hosts take 0 as "none", a made-up rectangle would size their frame wrongly.
  if (Width <= 0 && Height <= 0) {
    *Rect = nullptr;
    return 0;
  }
  FEditRect = TVstRect{0, 0, ToShort(Height), ToShort(Width)};
  *Rect = &FEditRect;
  return 1;
}

intptr_t TVSTModule::EditIdle() {
  // Some hosts call idle again from inside a callback made during idle.
  if (FInEditIdle) return 0;
  TScopedValue<bool> Scope(FInEditIdle, true);
  // Controls brought up to changed parameters first, so that the editor's pumping below paints
  // them in the same call; it pumps its window events whether or not a parameter changed.
  if (EditorNeedsUpdate.exchange(false)) VSTModuleEditIdle();
  if (IModuleEditor* Editor = EditorForm()) Editor->Idle();
  return 0;
}

// ---- blocks ------------------------------------------------------------------------

void TVSTModule::ProcessReplacing(float** Inputs, float** Outputs, int32_t SampleFrames) {
  RunBlock(Inputs, Outputs, SampleFrames);
}

void TVSTModule::Process(float** Inputs, float** Outputs, int32_t SampleFrames) {
  (void)Outputs;  // silence added to what is there leaves it as it is
  RunBlock(Inputs, nullptr, SampleFrames);
}

void TVSTModule::RunBlock(float** Inputs, float** Outputs, int32_t SampleFrames) {
  TAudioCall Call(*this, true);
  VSTModuleProcess32Replacing(Inputs, Outputs, SampleFrames > 0 ? static_cast<uint32_t>(SampleFrames) : 0);
  HandMidiOutToHost();
}

void TVSTModule::HandMidiOutToHost() {
  if (FMidiOutCount == 0) return;
  FMidiOutList.numEvents = FMidiOutCount;
  CallHost(vst::audioMasterProcessEvents, 0, 0, &FMidiOutList, 0);
  FMidiOutCount = 0;
}

void TVSTModule::Close() {
  // Hosts may close the module with its editor still open: the editor goes before what it shows.
  try {
    EditClose();
  } catch (...) {
  }
  try {
    VSTModuleDestroy();
  } catch (...) {
  }
  UnregisterVSTModule(this);
  delete this;
}
