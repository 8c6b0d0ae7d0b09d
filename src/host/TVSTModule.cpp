/*
 * Adapts a module described by a parameter property list, programs with chunks and overridable
 * module hooks to the engine interface. Prepare builds the atomic parameter values and the
 * engine's parameter table from ParameterProperties. Calls from the processing thread are
 * bracketed by TAudioCall, which publishes their transport only for the call's duration. Every
 * parameter write goes through SetParameter, which runs the property's change hook, stores the
 * value and flags the editor for its next idle. State moves as program chunks under one recursive
 * lock, a bank being each program's chunk behind a four-byte little-endian length; Close tears
 * everything down and deletes the object.
 */
#include "TVSTModule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "klCommon.h"
#include "klScopedValue.h"
#include "klVSTEntry.h"

// Brackets one call from the processing thread with its transport.
class TAudioCall {
public:
  TAudioCall(TVSTModule& Module, const TEngineTransport& Transport) : FModule(Module) {
    FModule.FTransport = &Transport;
    FModule.AudioCallEnter();
  }
  ~TAudioCall() {
    // The pointer goes back to the empty transport, so nothing keeps pointing at the caller's
    // object after the call returns.
    FModule.FTransport = &TVSTModule::kNoTransport;
    FModule.AudioCallLeave();
  }
  TAudioCall(const TAudioCall&) = delete;
  TAudioCall& operator=(const TAudioCall&) = delete;

private:
  TVSTModule& FModule;
};

namespace {

// to_chars gives the shortest text that reads back to the same float, for example 0.1f as "0.1".
std::string PlainNumber(float Value) {
  char Text[32];
  auto Result = std::to_chars(Text, Text + sizeof Text, Value);
  return std::string(Text, Result.ptr);
}

// Four bytes, low byte first: 300 becomes 2C 01 00 00.
void AppendLength(std::vector<uint8_t>& Bytes, std::size_t Length) {
  for (int Shift = 0; Shift < 32; Shift += 8) Bytes.push_back(static_cast<uint8_t>(Length >> Shift));
}

uint32_t ReadLength(const uint8_t* Bytes) {
  return uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 | uint32_t(Bytes[2]) << 16 | uint32_t(Bytes[3]) << 24;
}

}  // namespace

const TEngineTransport TVSTModule::kNoTransport{};

TVSTModule::TVSTModule() = default;

TVSTModule::~TVSTModule() = default;

void TVSTModule::Prepare(float InitialSampleRate) {
  FNumParams = static_cast<int>(ParameterProperties.size());
  FParameterTable.clear();
  FParameter = std::make_unique<std::atomic<float>[]>(FNumParams);
  for (int i = 0; i < FNumParams; ++i) {
    const TVSTParameterProperty& P = ParameterProperties[i];
    // Zero clamped into the range, whichever of Min and Max is larger: Min 20, Max 2000 gives 20;
    // Min -1, Max 1 gives 0.
    FParameter[i].store(std::clamp(0.0f, std::min(P.Min, P.Max), std::max(P.Min, P.Max)));
    TEngineParameter Row;
    Row.Name = P.DisplayName;
    Row.ShortLabel = P.ShortLabel;
    Row.Units = P.Units;
    Row.Min = P.Min, Row.Max = P.Max;
    Row.MinInteger = P.MinInteger, Row.MaxInteger = P.MaxInteger;
    Row.StepFloat = P.StepFloat, Row.SmallStepFloat = P.SmallStepFloat, Row.LargeStepFloat = P.LargeStepFloat;
    Row.LargeStepInteger = P.LargeStepInteger;
    Row.Automatable = P.CanBeAutomated;
    Row.Group = P.Group;
    FParameterTable.push_back(std::move(Row));
  }
  FSampleRate.store(InitialSampleRate);
  FCurrentProgram.store(0);
}

void TVSTModule::Create() {
  // While this is true, SetParameterAutomated stores values without telling the host.
  TScopedValue<bool> Scope(FCreating, true);
  VSTModuleCreate();
}

TEngineIdentity TVSTModule::Identity() const {
  TEngineIdentity I;
  I.Name = EffectName, I.Product = ProductName, I.Vendor = VendorName;
  I.UniqueID = UniqueID;
  I.VersionMajor = VersionMajor, I.VersionMinor = VersionMinor, I.VersionRelease = VersionRelease;
  I.Category = PlugCategory;
  // There is no double-precision process to point at, and no editor without an editor size.
  I.Flags = Flags & ~vstmodule::effFlagsCanDoubleReplacing;
  // The editor counts only when both designed dimensions are positive; otherwise its flag is
  // cleared as well.
  I.HasEditor = EditorWidth > 0 && EditorHeight > 0;
  if (!I.HasEditor) I.Flags &= ~vstmodule::effFlagsHasEditor;
  I.CanDos = CanDos;
  I.AudioInputs = NumInputs, I.AudioOutputs = NumOutputs;
  I.IORatio = IORatio;
  return I;
}

// ---- module event defaults -----------------------------------------------------------

void TVSTModule::VSTModuleProcess32Replacing(const float* const* Inputs, float* const* Outputs,
                                             uint32_t SampleFrames) {
  (void)Inputs;
  // The default hook makes no sound: every output is written as silence.
  WriteSilence(Outputs, SampleFrames);
}

intptr_t TVSTModule::VSTModuleVendorSpecific(int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  (void)Index, (void)Value, (void)Ptr, (void)Opt;
  return 0;
}

void TVSTModule::VSTModuleEditGetSize(int& Width, int& Height) { (void)Width, (void)Height; }

float TVSTModule::VSTModuleGetChunkParameter(int Index) {
  // An index out of range reads as 0.
  return IsParameterIndex(Index) ? FParameter[Index].load() : 0.0f;
}

// ---- services ----------------------------------------------------------------------

const std::string& TVSTModule::HostProduct() {
  // The host is asked once only; an empty answer or no host gives "Unknown", and a host attached
  // afterwards is not asked again.
  if (!FHostProductAsked) {
    std::string Answer = FHost ? FHost->HostProduct() : std::string();
    FHostProduct = Answer.empty() ? "Unknown" : Answer;
    FHostProductAsked = true;
  }
  return FHostProduct;
}

void TVSTModule::SetParameter(int Index, float Value) {
  if (!IsParameterIndex(Index)) return;
  const TVSTParameterProperty& P = ParameterProperties[Index];
  // The hook runs before the store, so it receives the new value while FParameter still holds the
  // old one; nothing is clamped here.
  if (P.OnParameterChange) P.OnParameterChange(Index, Value);
  FParameter[Index].store(Value);
  EditorNeedsUpdate.store(true);
}

void TVSTModule::SetParameterAutomated(int Index, float Value) {
  if (!IsParameterIndex(Index)) return;
  SetParameter(Index, Value);
  // The host is told the stored value, but not while the module is being created or when there is
  // no host.
  if (FCreating || !FHost) return;
  FHost->ParameterChanged(Index, FParameter[Index].load());
}

void TVSTModule::SetParameterByName(const std::string& Name, float Value) {
  int Index = ParameterIndexOf(Name);
  if (Index < 0) throw EklError("Unknown parameter name: " + Name);
  SetParameterAutomated(Index, Value);
}

int TVSTModule::ParameterIndexOf(const std::string& Name) const {
  // A linear search; with duplicate names, the first one wins.
  for (int i = 0; i < FNumParams; ++i)
    if (ParameterProperties[i].DisplayName == Name) return i;
  return -1;
}

float TVSTModule::NormalisedOf(int Index, float Value) const {
  if (!IsParameterIndex(Index)) return 0;
  const TVSTParameterProperty& P = ParameterProperties[Index];
  float Range = P.Max - P.Min;
  // A zero range gives 0; a reversed range still maps linearly: Min 10, Max 0, Value 2.5 gives
  // 0.75. Values outside the range are not clamped.
  return Range != 0 ? (Value - P.Min) / Range : 0.0f;
}

// ---- MIDI output -------------------------------------------------------------------
void TVSTModule::MidiCC(int32_t Channel, int32_t Number, int32_t Value, int32_t Offset) {
  MidiOut(StatusOf(0xB0, Channel), DataOf(Number), DataOf(Value), Offset);
}

void TVSTModule::MidiPolyAftertouch(int32_t Channel, int32_t Note, int32_t Pressure, int32_t Offset) {
  MidiOut(StatusOf(0xA0, Channel), DataOf(Note), DataOf(Pressure), Offset);
}

void TVSTModule::MidiProgramChange(int32_t Channel, int32_t Program, int32_t Offset) {
  // Program change and channel aftertouch carry one data byte, so the second is 0.
  MidiOut(StatusOf(0xC0, Channel), DataOf(Program), 0, Offset);
}

void TVSTModule::MidiChannelAftertouch(int32_t Channel, int32_t Pressure, int32_t Offset) {
  MidiOut(StatusOf(0xD0, Channel), DataOf(Pressure), 0, Offset);
}

void TVSTModule::MidiPitchBend(int32_t Channel, int32_t Low7, int32_t High7, int32_t Offset) {
  MidiOut(StatusOf(0xE0, Channel), DataOf(Low7), DataOf(High7), Offset);
}

// ---- the engine's calls ----------------------------------------------------------------

void TVSTModule::SetParameterFromHost(int Index, float Value) {
  // NaN is refused here because std::clamp would pass it through unchanged.
  if (!IsParameterIndex(Index) || std::isnan(Value)) return;
  const TVSTParameterProperty& P = ParameterProperties[Index];
  SetParameter(Index, std::clamp(Value, std::min(P.Min, P.Max), std::max(P.Min, P.Max)));
}

std::string TVSTModule::ParameterDisplay(int Index) {
  if (!IsParameterIndex(Index)) return {};
  const TVSTParameterProperty& P = ParameterProperties[Index];
  std::string Display;
  // The custom hook fills Display itself; otherwise the stored value is shown as a plain number.
  if (P.OnCustomParameterDisplay)
    P.OnCustomParameterDisplay(Index, Display);
  else
    Display = PlainNumber(VSTModuleGetChunkParameter(Index));
  return Display;
}

std::string TVSTModule::ParameterDisplayOf(int Index, float Value) {
  if (!IsParameterIndex(Index)) return {};
  const TVSTParameterProperty& P = ParameterProperties[Index];
  return P.OnValueDisplay ? P.OnValueDisplay(Value) : PlainNumber(Value);
}

std::string TVSTModule::ProgramName(int32_t Index) const {
  if (Index < 0 || Index >= ProgramCount()) return {};
  return Programs[static_cast<size_t>(Index)].DisplayName;
}

void TVSTModule::SetProgramName(int32_t Index, const std::string& Name) {
  if (Index < 0 || Index >= ProgramCount()) return;
  Programs[static_cast<size_t>(Index)].DisplayName = Name;
}

void TVSTModule::SetCurrentProgram(int32_t Index) {
  // An index out of range is ignored and leaves the current program as it is.
  if (Index >= 0 && Index < ProgramCount()) FCurrentProgram.store(Index);
}

bool TVSTModule::GetState(bool Bank, std::vector<uint8_t>& Bytes) {
  std::lock_guard<std::recursive_mutex> Guard(FChunkLock);
  Bytes.clear();
  const int32_t Current = CurrentProgram();
  if (!Bank) {
    if (Current >= ProgramCount()) return false;
    // The current program's chunk is refreshed from the module before it is copied out.
    ProgramStoreChunk(Current);
    Bytes = Programs[static_cast<size_t>(Current)].Chunk;
  } else {
    // Two programs of 3 and 0 bytes give 03 00 00 00 a b c 00 00 00 00, which is 11 bytes.
    for (std::size_t i = 0; i < Programs.size(); ++i) {
      ProgramStoreChunk(static_cast<int>(i));
      const std::vector<uint8_t>& Chunk = Programs[i].Chunk;
      AppendLength(Bytes, Chunk.size());
      Bytes.insert(Bytes.end(), Chunk.begin(), Chunk.end());
    }
  }
  // False for a bank with no programs or for a single program whose chunk is empty.
  return !Bytes.empty();
}

bool TVSTModule::SetState(bool Bank, const uint8_t* Data, size_t Size) {
  if (!Data || Size == 0) return false;
  std::lock_guard<std::recursive_mutex> Guard(FChunkLock);
  const int32_t Current = CurrentProgram();
  const bool HasCurrent = Current < ProgramCount();
  if (!Bank) {
    if (!HasCurrent) return false;
    // The chunk is replaced before loading, so it stays replaced even if the load fails.
    Programs[static_cast<size_t>(Current)].Chunk.assign(Data, Data + Size);
    return ProgramLoadChunk(Current);
  }
  // Check the whole framing first, so that a damaged bank changes nothing.
  const std::size_t Total = Size;
  std::vector<std::size_t> Starts;
  std::size_t Pos = 0;
  for (std::size_t i = 0; i < Programs.size(); ++i) {
    // Each program needs a 4-byte length and that many bytes after it; with 10 bytes and a first
    // length of 3, the second length finds only 3 bytes left and the bank is refused. Bytes after
    // the last program are ignored.
    if (Total - Pos < 4) return false;
    std::size_t Length = ReadLength(Data + Pos);
    Pos += 4;
    if (Length > Total - Pos) return false;
    Starts.push_back(Pos);
    Pos += Length;
  }
  bool Read = true;
  for (std::size_t i = 0; i < Programs.size(); ++i) {
    const uint8_t* Start = Data + Starts[i];
    // The length is read again from the four bytes just before the start that the check recorded.
    Programs[i].Chunk.assign(Start, Start + ReadLength(Start - 4));
    // Each program is read once, the current one last: its state is the one in use afterwards.
    if (!HasCurrent || static_cast<int32_t>(i) != Current) Read = ProgramLoadChunk(static_cast<int>(i)) && Read;
  }
  // The load runs before the &&, so every program is loaded even after one has failed, and Read
  // reports whether all of them succeeded.
  if (HasCurrent) Read = ProgramLoadChunk(Current) && Read;
  return Read;
}

void TVSTModule::ReceiveMidi(const TEngineMidi* Events, int Count, const TEngineTransport& Transport) {
  if (!Events || Count <= 0) return;
  TAudioCall Call(*this, Transport);
  for (int i = 0; i < Count; ++i) VSTModuleProcessMidi(Events[i]);
}

void TVSTModule::ProcessBlock(uint32_t Frames, const TEngineTransport& Transport, float* const* Audio) {
  TAudioCall Call(*this, Transport);
  // No inputs are passed: the module writes its output into Audio.
  VSTModuleProcess32Replacing(nullptr, Audio, Frames);
}

bool TVSTModule::EditorSize(int& Width, int& Height) {
  // Before the editor opens, its designed size: hosts size their frame from it.
  IModuleEditor* Editor = EditorForm();
  Width = Editor ? Editor->Width() : EditorWidth;
  Height = Editor ? Editor->Height() : EditorHeight;
  // The hook may override either dimension.
  VSTModuleEditGetSize(Width, Height);
  // No size at all: hosts take 0 as "none", a made-up rectangle would size their frame wrongly.
  return Width > 0 || Height > 0;
}

bool TVSTModule::OpenEditor(void* Parent, double HostScale) {
  // A scale that is not positive is kept as 0.
  FHostEditorScale = HostScale > 0 ? HostScale : 0;
  return EditOpen(Parent);
}

void TVSTModule::IdleEditor() {
  // Some hosts call idle again from inside a callback made during idle.
  if (FInEditIdle) return;
  // The flag is restored when the scope ends, even if an exception is thrown.
  TScopedValue<bool> Scope(FInEditIdle, true);
  // Controls brought up to changed parameters first, so that the editor's pumping below paints
  // them in the same call; it pumps its window events whether or not a parameter changed.
  if (EditorNeedsUpdate.exchange(false)) VSTModuleEditIdle();
  if (IModuleEditor* Editor = EditorForm()) Editor->Idle();
}

void TVSTModule::Destroy() { Close(); }

void TVSTModule::Close() {
  // Hosts may close the module with its editor still open: the editor goes before what it shows.
  try {
    // Exceptions are swallowed so that the module and its registration are still torn down.
    EditClose();
  } catch (...) {
  }
  try {
    VSTModuleDestroy();
  } catch (...) {
  }
  UnregisterVSTModule(this);
  // The object is gone after this call: the caller must not touch it after Destroy or Close.
  delete this;
}
