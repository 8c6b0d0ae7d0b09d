#include "klLv2Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include "TVSTModule.h"
#include "klPluginFactory.h"
#include "klVSTEntry.h"

namespace {

// The instance whose module is being made: its host callback has no effect record to find it by yet.
thread_local TLv2Harmolo* GCreating = nullptr;

LV2_URID_Map* FindMap(const LV2_Feature* const* Features) {
  for (int i = 0; Features && Features[i]; ++i)
    if (std::strcmp(Features[i]->URI, LV2_URID__map) == 0) return static_cast<LV2_URID_Map*>(Features[i]->data);
  return nullptr;
}

// Both VST 2 chunk requests take this index for "the current program only".
constexpr int32_t kProgramChunk = 1;

}  // namespace

TLv2Harmolo::TLv2Harmolo(double SampleRate, const LV2_Feature* const* Features) {
  LV2_URID_Map* Map = FindMap(Features);
  if (!Map) throw std::runtime_error("the host offers no URID map");
  auto Id = [Map](const char* Uri) { return Map->map(Map->handle, Uri); };
  FUrid = {Id(LV2_ATOM__Sequence), Id(LV2_ATOM__Chunk),     Id(LV2_ATOM__Object),  Id(LV2_ATOM__Blank),
           Id(LV2_ATOM__Float),    Id(LV2_ATOM__Double),    Id(LV2_ATOM__Int),     Id(LV2_ATOM__Long),
           Id(LV2_MIDI__MidiEvent), Id(LV2_TIME__Position), Id(LV2_TIME__speed),   Id(LV2_TIME__frame),
           Id(HARMOLO_LV2_STATE_KEY)};
  for (int i = 0; i < kBatch; ++i) FMidiInList.events[i] = reinterpret_cast<TVstEvent*>(&FMidiIn[i]);
  FTimeInfo.sampleRate = SampleRate;
  FTimeInfo.tempo = 120;
  FTimeInfo.timeSigNumerator = FTimeInfo.timeSigDenominator = 4;

  GCreating = this;
  FModule = CreateVSTModule(&HostCallback, CreateHarmoloModule);
  GCreating = nullptr;
  if (!FModule) throw std::runtime_error("the plug-in module could not be made");
  FEffect = FModule->Effect();
  FEffect->resvd1 = reinterpret_cast<intptr_t>(this);  // the host's field: how callbacks find us
  FEffect->dispatcher(FEffect, vst::effOpen, 0, 0, nullptr, 0);
  FEffect->dispatcher(FEffect, vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(SampleRate));
  for (uint32_t i = 0; i < lv2ports::kParameters; ++i) {
    FUnconnected[i] = ParameterValue(i);
    FControl[i] = &FUnconnected[i];
    SetTaken(i, FUnconnected[i]);
  }
}

TLv2Harmolo::~TLv2Harmolo() {
  if (FModule) CloseVSTModule(FModule);
}

float TLv2Harmolo::ParameterValue(uint32_t Index) { return FModule->VSTModuleGetChunkParameter(static_cast<int>(Index)); }

void TLv2Harmolo::ConnectPort(uint32_t Port, void* Data) {
  if (Port >= lv2ports::kFirstParameter && Port < lv2ports::kCount) {
    const uint32_t i = Port - lv2ports::kFirstParameter;
    FControl[i] = Data ? static_cast<const float*>(Data) : &FUnconnected[i];
    return;
  }
  switch (Port) {
    case lv2ports::kEvents: FEvents = static_cast<const LV2_Atom_Sequence*>(Data); break;
    case lv2ports::kMidiOut: FMidiOut = static_cast<LV2_Atom_Sequence*>(Data); break;
    case lv2ports::kAudioLeft: FAudio[0] = static_cast<float*>(Data); break;
    case lv2ports::kAudioRight: FAudio[1] = static_cast<float*>(Data); break;
    default: break;
  }
}

void TLv2Harmolo::Activate() {
  FCarriedCount = 0;
  FEffect->dispatcher(FEffect, vst::effMainsChanged, 0, 1, nullptr, 0);
}

void TLv2Harmolo::Deactivate() { FEffect->dispatcher(FEffect, vst::effMainsChanged, 0, 0, nullptr, 0); }

// ---- one block ---------------------------------------------------------------------------

void TLv2Harmolo::Run(uint32_t Frames) {
  FRunThread.store(pthread_self(), std::memory_order_relaxed);
  FBlockFrames = Frames;
  TakeControlPorts();
  if (FEvents) {
    LV2_ATOM_SEQUENCE_FOREACH(FEvents, Event) {
      const LV2_Atom& Body = Event->body;
      if (Body.type != FUrid.AtomObject && Body.type != FUrid.AtomBlank) continue;
      const auto* Object = reinterpret_cast<const LV2_Atom_Object*>(&Body);
      if (Object->body.otype != FUrid.TimePosition) continue;
      ReadTransport(Object);
      FFrame -= static_cast<double>(Event->time.frames);  // the block started that much earlier
    }
  }
  FTimeInfo.samplePos = FFrame;
  FTimeInfo.flags = vst::kVstTransportChanged | (FRolling ? vst::kVstTransportPlaying : 0);
  BeginMidiOut();
  PassMidiIn(Frames);
  float* Outputs[2] = {FAudio[0], FAudio[1]};
  FEffect->processReplacing(FEffect, nullptr, Outputs, static_cast<int32_t>(Frames));
  EndMidiOut(Frames);
  if (FRolling) FFrame += Frames;
  FRunThread.store(pthread_t{}, std::memory_order_relaxed);
}

// A port the host moved since the module last took it goes to the module in the parameter's units.
// Every block looks at every port, so the look is a compare of bits; a change is rare.
void TLv2Harmolo::TakeControlPorts() {
#pragma GCC unroll 31
  for (uint32_t i = 0; i < lv2ports::kParameters; ++i) {
    uint32_t Bits;
    std::memcpy(&Bits, FControl[i], sizeof Bits);
    if (Bits != FTakenBits[i]) [[unlikely]]
      TakeControlPort(i, Bits);
  }
}

void TLv2Harmolo::TakeControlPort(uint32_t Index, uint32_t Bits) {
  FTakenBits[Index] = Bits;
  float Value;
  std::memcpy(&Value, &Bits, sizeof Value);
  if (std::isnan(Value)) return;
  const TVSTParameterProperty& P = FModule->ParameterProperties[Index];
  FModule->SetParameter(static_cast<int>(Index), std::clamp(Value, P.Min, P.Max));
}

void TLv2Harmolo::SetTaken(uint32_t Index, float Value) { std::memcpy(&FTakenBits[Index], &Value, sizeof Value); }

void TLv2Harmolo::ReadTransport(const LV2_Atom_Object* Position) {
  const LV2_Atom* Speed = nullptr;
  const LV2_Atom* Frame = nullptr;
  lv2_atom_object_get(Position, FUrid.TimeSpeed, &Speed, FUrid.TimeFrame, &Frame, 0);
  if (Speed && Speed->type == FUrid.AtomFloat) FRolling = reinterpret_cast<const LV2_Atom_Float*>(Speed)->body != 0;
  if (Frame && Frame->type == FUrid.AtomLong) FFrame = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(Frame)->body);
}

void TLv2Harmolo::PassMidiIn(uint32_t Frames) {
  FMidiInList.numEvents = 0;
  if (!FEvents) return;
  LV2_ATOM_SEQUENCE_FOREACH(FEvents, Event) {
    if (Event->body.type != FUrid.MidiEvent || Event->body.size < 1 || Event->body.size > 3) continue;
    const auto* Bytes = reinterpret_cast<const uint8_t*>(&Event->body + 1);
    if (Bytes[0] < 0x80 || Bytes[0] >= 0xF0) continue;
    TVstMidiEvent& M = FMidiIn[FMidiInList.numEvents++];
    M = TVstMidiEvent{};
    M.type = vst::kVstMidiType;
    M.byteSize = sizeof(TVstMidiEvent);
    const int64_t At = std::min<int64_t>(Event->time.frames, Frames > 0 ? Frames - 1 : 0);
    M.deltaFrames = static_cast<int32_t>(std::max<int64_t>(At, 0));
    for (uint32_t b = 0; b < Event->body.size; ++b) M.midiData[b] = Bytes[b];
    if (FMidiInList.numEvents == kBatch) FlushMidiIn();
  }
  FlushMidiIn();
}

void TLv2Harmolo::FlushMidiIn() {
  if (FMidiInList.numEvents == 0) return;
  FEffect->dispatcher(FEffect, vst::effProcessEvents, 0, 0, &FMidiInList, 0);
  FMidiInList.numEvents = 0;
}

// ---- MIDI out ----------------------------------------------------------------------------

void TLv2Harmolo::BeginMidiOut() {
  FOutCount = 0;
  for (int i = 0; i < FCarriedCount; ++i) FOut[FOutCount++] = FCarried[i];
  FCarriedCount = 0;
  FOutCapacity = 0;
  if (!FMidiOut) return;
  FOutCapacity = FMidiOut->atom.size;  // the host writes its buffer's room here before run
}

// [audio] Called by the module at the end of its block.
void TLv2Harmolo::ReceiveMidiOut(const TVstEvents* Events) {
  if (!Events) return;
  for (int32_t i = 0; i < Events->numEvents && FOutCount < kBatch * 2; ++i) {
    const TVstEvent* E = Events->events[i];
    if (!E || E->type != vst::kVstMidiType) continue;
    const auto* M = reinterpret_cast<const TVstMidiEvent*>(E);
    FOut[FOutCount++] = {M->deltaFrames, M->midiData[0], M->midiData[1],
                         M->midiData[2]};
  }
}

// A sequence is in time order within the block: late records (negative offsets) go out first,
// records due at the next block's first frame wait for it, the rest keep the module's order.
void TLv2Harmolo::EndMidiOut(uint32_t Frames) {
  for (int i = 0; i < FOutCount; ++i) FOut[i].Offset = std::max<int32_t>(FOut[i].Offset, 0);
  for (int i = 1; i < FOutCount; ++i) {  // insertion sort: stable, in place, nearly sorted input
    const TPending Item = FOut[i];
    int j = i;
    for (; j > 0 && FOut[j - 1].Offset > Item.Offset; --j) FOut[j] = FOut[j - 1];
    FOut[j] = Item;
  }
  if (FMidiOut) {
    FMidiOut->atom.type = FUrid.AtomSequence;
    FMidiOut->atom.size = sizeof(LV2_Atom_Sequence_Body);
    FMidiOut->body.unit = 0;
    FMidiOut->body.pad = 0;
  }
  for (int i = 0; i < FOutCount; ++i) {
    const TPending& P = FOut[i];
    if (P.Offset >= static_cast<int32_t>(Frames) && Frames > 0) {
      if (FCarriedCount < kBatch) FCarried[FCarriedCount++] = {P.Offset - static_cast<int32_t>(Frames), P.Status, P.Data1, P.Data2};
      continue;
    }
    WriteMidiOut(P.Offset, P.Status, P.Data1, P.Data2);
  }
  FOutCount = 0;
}

void TLv2Harmolo::WriteMidiOut(int64_t Frame, uint8_t Status, uint8_t Data1, uint8_t Data2) {
  if (!FMidiOut) return;
  const uint8_t Kind = Status & 0xF0;
  const uint32_t Size = (Kind == 0xC0 || Kind == 0xD0) ? 2 : 3;
  const uint32_t Needed = static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + lv2_atom_pad_size(Size);
  if (sizeof(LV2_Atom) + FMidiOut->atom.size + Needed > FOutCapacity) return;  // the host's buffer is full
  auto* Event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&FMidiOut->body) + FMidiOut->atom.size);
  Event->time.frames = Frame;
  Event->body.type = FUrid.MidiEvent;
  Event->body.size = Size;
  auto* Bytes = reinterpret_cast<uint8_t*>(&Event->body + 1);
  Bytes[0] = Status;
  Bytes[1] = Data1;
  Bytes[2] = Data2;
  FMidiOut->atom.size += Needed;
}

// ---- the module's host -------------------------------------------------------------------

intptr_t KLVST_CALL TLv2Harmolo::HostCallback(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value,
                                              void* Ptr, float Opt) {
  TLv2Harmolo* Self = Effect && Effect->resvd1 ? reinterpret_cast<TLv2Harmolo*>(Effect->resvd1) : GCreating;
  if (Opcode == vst::audioMasterVersion) return 2400;
  return Self ? Self->Answer(Opcode, Index, Value, Ptr, Opt) : 0;
}

intptr_t TLv2Harmolo::Answer(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  (void)Value, (void)Opt;
  switch (Opcode) {
    case vst::audioMasterGetTime: return reinterpret_cast<intptr_t>(&FTimeInfo);
    case vst::audioMasterProcessEvents: ReceiveMidiOut(static_cast<const TVstEvents*>(Ptr)); return 1;
    case vst::audioMasterGetSampleRate: return static_cast<intptr_t>(FTimeInfo.sampleRate);
    case vst::audioMasterAutomate: {
      // The editor's own changes: the port belongs to the host, so only the editor's port write
      // may move it (a value the module set from a MIDI controller stays the module's).
      ILv2ParameterListener* Listener = EditorListener();
      if (Listener && Index >= 0 && Index < static_cast<int32_t>(lv2ports::kParameters))
        Listener->ParameterAutomated(static_cast<uint32_t>(Index), ParameterValue(static_cast<uint32_t>(Index)));
      return 1;
    }
    case vst::audioMasterBeginEdit:
    case vst::audioMasterEndEdit: {
      ILv2ParameterListener* Listener = EditorListener();
      if (Listener && Index >= 0 && Index < static_cast<int32_t>(lv2ports::kParameters))
        Listener->ParameterTouched(static_cast<uint32_t>(Index), Opcode == vst::audioMasterBeginEdit);
      return 1;
    }
    default: return 0;
  }
}

// What the module does inside a block (on the thread running it) is no editor's change.
ILv2ParameterListener* TLv2Harmolo::EditorListener() {
  if (pthread_equal(FRunThread.load(std::memory_order_relaxed), pthread_self())) return nullptr;
  return FListener.load();
}

// ---- state -------------------------------------------------------------------------------

LV2_State_Status TLv2Harmolo::Save(LV2_State_Store_Function Store, LV2_State_Handle Handle) {
  void* Data = nullptr;
  const intptr_t Size = FEffect->dispatcher(FEffect, vst::effGetChunk, kProgramChunk, 0, &Data, 0);
  if (Size <= 0 || !Data) return LV2_STATE_ERR_UNKNOWN;
  return Store(Handle, FUrid.StateKey, Data, static_cast<size_t>(Size), FUrid.AtomChunk,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status TLv2Harmolo::Restore(LV2_State_Retrieve_Function Retrieve, LV2_State_Handle Handle) {
  size_t Size = 0;
  uint32_t Type = 0, Flags = 0;
  const void* Data = Retrieve(Handle, FUrid.StateKey, &Size, &Type, &Flags);
  if (!Data) return LV2_STATE_ERR_NO_PROPERTY;
  if (Type != FUrid.AtomChunk) return LV2_STATE_ERR_BAD_TYPE;
  FEffect->dispatcher(FEffect, vst::effSetChunk, kProgramChunk, static_cast<intptr_t>(Size), const_cast<void*>(Data), 0);
  ForgetPortChanges();
  return LV2_STATE_SUCCESS;
}

// After a restore the module holds the state's values: a port the host has not moved since must
// not take them back to its older value.
void TLv2Harmolo::ForgetPortChanges() {
  for (uint32_t i = 0; i < lv2ports::kParameters; ++i) SetTaken(i, *FControl[i]);
}
