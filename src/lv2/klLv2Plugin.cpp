#include "klLv2Plugin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A MIDI record in an atom sequence: the event's frame and atom header, 2 or 3 bytes padded to 8.
constexpr uint32_t kMidiOutBytes = static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + 8;
constexpr uint32_t MidiSize(uint8_t Status) { return (Status & 0xE0) == 0xC0 ? 2 : 3; }  // program and channel pressure: 2
static_assert(std::endian::native == std::endian::little, "MIDI records are written as little-endian words");
constexpr uint8_t kMidiSizes[16] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 3, 3};  // MidiSize by the status's high half
static_assert([] {
  for (int High = 0; High < 16; ++High)
    if (kMidiSizes[High] != MidiSize(static_cast<uint8_t>(High << 4))) return false;
  return true;
}());

// A MIDI message's bytes by its size, as a little-endian word.
constexpr uint32_t kMidiMasks[4] = {0, 0xFF, 0xFFFF, 0xFFFFFF};

// Tells threads apart in one instruction (the thread's TLS base), where pthread_self is a call.
inline const void* ThisThread() { return __builtin_thread_pointer(); }

// Whether the host's port array holds the bits the module last took (16-byte aligned), in a few wide compares.
bool SameBits(const float* Ports, const uint32_t* Taken) {
  constexpr size_t kBytes = lv2ports::kParameters * sizeof(float);
  const auto* A = reinterpret_cast<const unsigned char*>(Ports);
  const auto* B = reinterpret_cast<const unsigned char*>(Taken);
#if defined(__SSE2__)
  static_assert(kBytes >= 16);
  __m128i Diff = _mm_setzero_si128();
  for (size_t i = 0; i + 16 <= kBytes; i += 16)
    Diff = _mm_or_si128(Diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(A + i)),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(B + i))));
  if constexpr (kBytes % 16 != 0)  // the last 16 bytes again, overlapping: the tail without a byte loop
    Diff = _mm_or_si128(Diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(A + kBytes - 16)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + kBytes - 16))));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(Diff, _mm_setzero_si128())) == 0xFFFF;
#else
  return std::memcmp(A, B, kBytes) == 0;
#endif
}

#if defined(__x86_64__)
// The same in two 32-byte compares where the processor has them (the hot path of every block).
[[gnu::target("avx2")]] bool SameBitsWide(const float* Ports, const uint32_t* Taken) {
  constexpr size_t kBytes = lv2ports::kParameters * sizeof(float);
  static_assert(kBytes > 96 && kBytes <= 128);
  const auto* A = reinterpret_cast<const unsigned char*>(Ports);
  const auto* B = reinterpret_cast<const unsigned char*>(Taken);
  const auto* P = reinterpret_cast<const __m256i*>(A);
  const auto* T = reinterpret_cast<const __m256i*>(B);
  const auto* PEnd = reinterpret_cast<const __m256i*>(A + kBytes - 32);  // the last 32 bytes again,
  const auto* TEnd = reinterpret_cast<const __m256i*>(B + kBytes - 32);  // overlapping: no byte loop
  const __m256i Diff =
      _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(P), _mm256_loadu_si256(T)),
                                      _mm256_xor_si256(_mm256_loadu_si256(P + 1), _mm256_loadu_si256(T + 1))),
                      _mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(P + 2), _mm256_loadu_si256(T + 2)),
                                      _mm256_xor_si256(_mm256_loadu_si256(PEnd), _mm256_loadu_si256(TEnd))));
  return _mm256_testz_si256(Diff, Diff) != 0;
}
#endif

}  // namespace

TLv2Harmolo::TLv2Harmolo(double SampleRate, const LV2_Feature* const* Features) {
  LV2_URID_Map* Map = FindMap(Features);
  if (!Map) throw std::runtime_error("the host offers no URID map");
  auto Id = [Map](const char* Uri) { return Map->map(Map->handle, Uri); };
  FUrid = {Id(LV2_ATOM__Sequence), Id(LV2_ATOM__Chunk),     Id(LV2_ATOM__Object),  Id(LV2_ATOM__Blank),
           Id(LV2_ATOM__Float),    Id(LV2_ATOM__Double),    Id(LV2_ATOM__Int),     Id(LV2_ATOM__Long),
           Id(LV2_MIDI__MidiEvent), Id(LV2_TIME__Position), Id(LV2_TIME__speed),   Id(LV2_TIME__frame),
           Id(HARMOLO_LV2_STATE_KEY)};
  for (uint32_t High = 0; High < 16; ++High)
    FMidiHeads[High] = static_cast<uint64_t>(FUrid.MidiEvent) << 32 | kMidiSizes[High];
  for (int i = 0; i < kBatch; ++i) FMidiInList.events[i] = reinterpret_cast<TVstEvent*>(&FMidiIn[i]);
  FTimeInfo.sampleRate = SampleRate;
  FTimeInfo.tempo = 120;
  FTimeInfo.timeSigNumerator = FTimeInfo.timeSigDenominator = 4;
  FTimeInfo.flags = vst::kVstTransportChanged;
#if defined(__x86_64__)
  FWideCompare = __builtin_cpu_supports("avx2");
#endif
  for (TVstMidiEvent& M : FMidiIn) {
    M.type = vst::kVstMidiType;
    M.byteSize = sizeof(TVstMidiEvent);
  }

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
  if (Port == lv2ports::kEvents) [[likely]] {  // hosts may hand over another input sequence every block
    FEvents = static_cast<const LV2_Atom_Sequence*>(Data);
    return;
  }
  if (Port >= lv2ports::kFirstParameter && Port < lv2ports::kCount) {
    const uint32_t i = Port - lv2ports::kFirstParameter;
    FControl[i] = Data ? static_cast<const float*>(Data) : &FUnconnected[i];
    FControlBlock = nullptr;  // until the next block works the layout out again
    FControlLayoutKnown = false;
    return;
  }
  switch (Port) {
    case lv2ports::kMidiOut:
      FMidiOut = static_cast<LV2_Atom_Sequence*>(Data);
      FMidiOutBytes = static_cast<uint8_t*>(Data);
      break;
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

// The hot path is an idle block: the work for events in or out sits in functions of its own, so
// that a block with none pays for little more than the module's own block.
void TLv2Harmolo::Run(uint32_t Frames) {
  FRunThread.store(ThisThread(), std::memory_order_relaxed);
  TakeControlPorts();
  BeginMidiOut(Frames);
  if (FEvents && FEvents->atom.size > sizeof(LV2_Atom_Sequence_Body)) [[unlikely]]
    ReadEvents(Frames);
  FEffect->processReplacing(FEffect, nullptr, FAudio, static_cast<int32_t>(Frames));
  EndMidiOut();
  if (FRolling) FTimeInfo.samplePos += Frames;
  FRunThread.store(nullptr, std::memory_order_relaxed);
}

// Positions and MIDI in one walk. The module hears the block's MIDI with the transport the block's
// positions leave, so a batch handed over before the walk's end first reads the positions after it.
void TLv2Harmolo::ReadEvents(uint32_t Frames) {
  // Blocks of MIDI alone, less than a hand-over, are read here without calls; anything else is
  // read from its first position (or a hand-over's last record) on by ReadEventsFrom.
  const uint64_t LastFrame = Frames > 0 ? Frames - 1 : 0;
  const LV2_URID Midi = FUrid.MidiEvent;
  int Count = 0;
  // The walk in locals: the records written below could otherwise alias the sequence's size.
  const auto* Next = reinterpret_cast<const uint8_t*>(lv2_atom_sequence_begin(&FEvents->body));
  const auto* End = reinterpret_cast<const uint8_t*>(&FEvents->body) + FEvents->atom.size;
  while (Next < End) {
    const auto* Event = reinterpret_cast<const LV2_Atom_Event*>(Next);
    if (Event->body.type != Midi || Count == kBatch - 1) [[unlikely]]
      return ReadEventsFrom(Next, Count, Frames);
    Next += sizeof(LV2_Atom_Event) + lv2_atom_pad_size(Event->body.size);
    Count += ReadMidi(Event, LastFrame, FMidiIn[Count]);
  }
  if (Count > 0) FlushMidiIn(Count);
}

// A MIDI event into a record of the module's: false (the record untouched) for what it does not take.
bool TLv2Harmolo::ReadMidi(const LV2_Atom_Event* Event, uint64_t LastFrame, TVstMidiEvent& M) {
  const uint32_t Size = Event->body.size;
  if (Size - 1 > 2) return false;  // 1 to 3 bytes
  // The body is padded to 8 bytes: its first 4 are read at once, then masked to its size.
  uint32_t Bytes;
  std::memcpy(&Bytes, &Event->body + 1, sizeof Bytes);
  if (static_cast<uint8_t>(Bytes - 0x80) >= 0x70) return false;  // a channel message
  // Its type, size and zero fields were set once.
  const uint64_t Frame = static_cast<uint64_t>(Event->time.frames);
  M.deltaFrames = static_cast<int32_t>(Frame <= LastFrame ? Frame : Event->time.frames < 0 ? 0 : LastFrame);
  Bytes &= kMidiMasks[Size];
  std::memcpy(M.midiData, &Bytes, sizeof Bytes);
  return true;
}

void TLv2Harmolo::ReadEventsFrom(const uint8_t* From, int Count, uint32_t Frames) {
  const uint64_t LastFrame = Frames > 0 ? Frames - 1 : 0;
  const LV2_URID Midi = FUrid.MidiEvent;
  bool PositionsRead = false;
  const auto* Next = From;
  const auto* End = reinterpret_cast<const uint8_t*>(&FEvents->body) + FEvents->atom.size;
  while (Next < End) {
    const auto* Event = reinterpret_cast<const LV2_Atom_Event*>(Next);
    Next += sizeof(LV2_Atom_Event) + lv2_atom_pad_size(Event->body.size);
    if (Event->body.type != Midi) {
      if (!PositionsRead) ReadPosition(Event);
      continue;
    }
    if (!ReadMidi(Event, LastFrame, FMidiIn[Count])) continue;
    if (++Count == kBatch) [[unlikely]] {
      if (!PositionsRead) ReadPositionsAfter(Event);
      PositionsRead = true;
      FlushMidiIn(Count);
      Count = 0;
    }
  }
  if (Count > 0) FlushMidiIn(Count);
}

void TLv2Harmolo::ReadPositionsAfter(const LV2_Atom_Event* Event) {
  for (auto* Next = lv2_atom_sequence_next(Event); !lv2_atom_sequence_is_end(&FEvents->body, FEvents->atom.size, Next);
       Next = lv2_atom_sequence_next(Next))
    ReadPosition(Next);
}

void TLv2Harmolo::ReadPosition(const LV2_Atom_Event* Event) {
  const LV2_Atom& Body = Event->body;
  if (Body.type != FUrid.AtomObject && Body.type != FUrid.AtomBlank) return;
  const auto* Object = reinterpret_cast<const LV2_Atom_Object*>(&Body);
  if (Object->body.otype != FUrid.TimePosition) return;
  ReadTransport(Object);
  FTimeInfo.samplePos -= static_cast<double>(Event->time.frames);  // the block started that much earlier
}

// A port the host moved since the module last took it goes to the module in the parameter's units.
// Every block looks at every port, so the look is a compare of bits; a change is rare.
void TLv2Harmolo::TakeControlPorts() {
  if (FControlBlock) [[likely]] {
#if defined(__x86_64__)
    if (FWideCompare ? SameBitsWide(FControlBlock, FTakenBits.data()) : SameBits(FControlBlock, FTakenBits.data()))
      [[likely]] return;
#else
    if (SameBits(FControlBlock, FTakenBits.data())) [[likely]]
      return;
#endif
  }
  TakeMovedPorts();
}

// Ports each in a buffer of their own (or after a move in the array) are looked at one by one.
// After the host connected a control port, the layout is worked out first.
void TLv2Harmolo::TakeMovedPorts() {
  if (!FControlLayoutKnown) [[unlikely]] {
    FindControlBlock();
    if (FControlBlock && SameBits(FControlBlock, FTakenBits.data())) return;
  }
#pragma GCC unroll 31
  for (uint32_t i = 0; i < lv2ports::kParameters; ++i) {
    uint32_t Bits;
    std::memcpy(&Bits, FControl[i], sizeof Bits);
    if (Bits != FTakenBits[i]) [[unlikely]]
      TakeControlPort(i, Bits);
  }
}

void TLv2Harmolo::FindControlBlock() {
  FControlBlock = FControl[0];
  for (uint32_t i = 1; i < lv2ports::kParameters; ++i)
    if (FControl[i] != FControl[0] + i) FControlBlock = nullptr;
  FControlLayoutKnown = true;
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
  if (Speed && Speed->type == FUrid.AtomFloat) {
    FRolling = reinterpret_cast<const LV2_Atom_Float*>(Speed)->body != 0;
    FTimeInfo.flags = vst::kVstTransportChanged | (FRolling ? vst::kVstTransportPlaying : 0);
  }
  if (Frame && Frame->type == FUrid.AtomLong)
    FTimeInfo.samplePos = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(Frame)->body);
}

void TLv2Harmolo::FlushMidiIn(int Count) {
  FMidiInList.numEvents = Count;
  FEffect->dispatcher(FEffect, vst::effProcessEvents, 0, 0, &FMidiInList, 0);
  FMidiInList.numEvents = 0;
}

// ---- MIDI out ----------------------------------------------------------------------------
// The module's records mostly come in time order and inside the block: those go straight into
// the host's sequence. The first one that does not (late, due at the next block, earlier than the
// one before, or no room left) sends the block the careful way: what went out is taken back, and
// all of it is put in time order at the block's end.

void TLv2Harmolo::BeginMidiOut(uint32_t Frames) {
  FBlockFrames = Frames;
  FOutLastOffset = 0;
  FOutCount = 0;
  FOutInOrder = true;
  FOutCapacity = FMidiOut ? FMidiOut->atom.size : 0;  // the host writes its buffer's room here before run
  if (FMidiOut) {
    FMidiOut->atom.type = FUrid.AtomSequence;
    FMidiOut->atom.size = sizeof(LV2_Atom_Sequence_Body);
    FMidiOut->body.unit = 0;
    FMidiOut->body.pad = 0;
  }
  if (FCarriedCount > 0) [[unlikely]] {
    for (int i = 0; i < FCarriedCount; ++i) FOut[FOutCount++] = FCarried[i];
    FOutReceived = FCarriedCount;
    FCarriedCount = 0;
    FOutInOrder = false;
  }
}

// [audio] Called by the module at the end of its block. Answers 1, as the host's call does.
intptr_t TLv2Harmolo::ReceiveMidiOut(const TVstEvents* Events) {
  if (!Events) return 1;
  const int32_t Count = Events->numEvents;
  if (!FOutInOrder || !FMidiOut) [[unlikely]]
    return ReceiveCarefully(Events, 0);
  // Kept in locals: the writes into the host's buffer would otherwise make every member reload.
  uint8_t* const Body = FMidiOutBytes + sizeof(LV2_Atom);
  const uint32_t Size = FMidiOut->atom.size;
  // How many more records may go straight out: the room WriteMidiOut allows, and no more
  // records than a take-back can hold. The careful way takes the rest.
  constexpr uint32_t kHead = sizeof(LV2_Atom) + kMidiOutBytes;
  const uint32_t MaxSize = std::min<uint32_t>(FOutCapacity >= kHead ? FOutCapacity - kHead : 0,
                                              sizeof(LV2_Atom_Sequence_Body) + (kBatch * 2 - 1) * kMidiOutBytes);
  const uint32_t Fit = Size <= MaxSize ? (MaxSize - Size) / kMidiOutBytes + 1 : 0;
  TVstEvent* const* const First = Events->events;
  TVstEvent* const* const Stop = First + std::min<uint32_t>(static_cast<uint32_t>(std::max(Count, 0)), Fit);
  const uint32_t Frames = FBlockFrames;
  uint32_t Last = FOutLastOffset;
  uint8_t* Out = Body + Size;
  TVstEvent* const* Item = First;
  for (; Item != Stop; ++Item) {
    // The module's list: records of its own, never null. It sends nothing but MIDI; should a
    // record not be, it is skipped (and the careful way may take over a record early).
    const auto* M = reinterpret_cast<const TVstMidiEvent*>(*Item);
    if (M->type != vst::kVstMidiType) [[unlikely]]
      continue;
    const uint32_t Offset = static_cast<uint32_t>(M->deltaFrames);  // a negative one wraps to a large one
    if (Offset < Last || Offset >= Frames) [[unlikely]]
      break;  // the careful way from here on
    // The frame, the atom's size and type, the bytes: whole words (the fourth byte lands in the padding).
    uint32_t Bytes;
    std::memcpy(&Bytes, M->midiData, sizeof Bytes);
    const uint64_t Frame = Offset;
    std::memcpy(Out, &Frame, sizeof Frame);
    std::memcpy(Out + offsetof(LV2_Atom_Event, body), &FMidiHeads[(Bytes & 0xFF) >> 4], sizeof(uint64_t));
    std::memcpy(Out + sizeof(LV2_Atom_Event), &Bytes, sizeof Bytes);
    Out += kMidiOutBytes;
    Last = Offset;
  }
  FMidiOut->atom.size = static_cast<uint32_t>(Out - Body);
  FOutLastOffset = Last;
  const auto Taken = static_cast<int32_t>(Item - First);
  return Taken == Count ? 1 : ReceiveCarefully(Events, Taken);
}

// The records from the first one that could not go straight out: into FOut, to be ordered at the block's end.
intptr_t TLv2Harmolo::ReceiveCarefully(const TVstEvents* Events, int32_t From) {
  if (FOutInOrder) TakeBackMidiOut();
  for (int32_t i = From; i < Events->numEvents && FOutReceived < kBatch * 2; ++i) {
    const TVstEvent* E = Events->events[i];
    if (!E || E->type != vst::kVstMidiType) continue;
    const auto* M = reinterpret_cast<const TVstMidiEvent*>(E);
    FOut[FOutCount++] = {M->deltaFrames, M->midiData[0], M->midiData[1], M->midiData[2]};
    ++FOutReceived;
  }
  return 1;
}

void TLv2Harmolo::TakeBackMidiOut() {
  FOutInOrder = false;
  if (FMidiOut) {
    LV2_ATOM_SEQUENCE_FOREACH(FMidiOut, Event) {
      const auto* Bytes = reinterpret_cast<const uint8_t*>(&Event->body + 1);
      FOut[FOutCount++] = {static_cast<int32_t>(Event->time.frames), Bytes[0], Bytes[1], Bytes[2]};
    }
    FMidiOut->atom.size = sizeof(LV2_Atom_Sequence_Body);
  }
  FOutReceived = FOutCount;  // all that came went out: none was carried in
}

void TLv2Harmolo::EndMidiOut() {
  if (!FOutInOrder) [[unlikely]]
    WriteOutput();
}

// A sequence is in time order within the block: late records (negative offsets) go out first,
// records due at the next block's first frame wait for it, the rest keep the module's order.
void TLv2Harmolo::WriteOutput() {
  const int32_t Frames = static_cast<int32_t>(FBlockFrames);
  for (int i = 0; i < FOutCount; ++i) FOut[i].Offset = std::max<int32_t>(FOut[i].Offset, 0);
  for (int i = 1; i < FOutCount; ++i) {  // insertion sort: stable, in place, nearly sorted input
    const TPending Item = FOut[i];
    int j = i;
    for (; j > 0 && FOut[j - 1].Offset > Item.Offset; --j) FOut[j] = FOut[j - 1];
    FOut[j] = Item;
  }
  for (int i = 0; i < FOutCount; ++i) {
    const TPending& P = FOut[i];
    if (P.Offset >= Frames && Frames > 0) {
      if (FCarriedCount < kBatch) FCarried[FCarriedCount++] = {P.Offset - Frames, P.Status, P.Data1, P.Data2};
      continue;
    }
    WriteMidiOut(P);
  }
  FOutCount = 0;
}

// False when there is no room left in the host's buffer (or no buffer).
bool TLv2Harmolo::WriteMidiOut(const TPending& P) {
  if (!FMidiOut) return false;
  if (sizeof(LV2_Atom) + FMidiOut->atom.size + kMidiOutBytes > FOutCapacity) return false;
  auto* Event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&FMidiOut->body) + FMidiOut->atom.size);
  Event->time.frames = P.Offset;
  Event->body.type = FUrid.MidiEvent;
  Event->body.size = MidiSize(P.Status);
  auto* Bytes = reinterpret_cast<uint8_t*>(&Event->body + 1);
  Bytes[0] = P.Status;
  Bytes[1] = P.Data1;
  Bytes[2] = P.Data2;
  FMidiOut->atom.size += kMidiOutBytes;
  return true;
}

// ---- the module's host -------------------------------------------------------------------

intptr_t KLVST_CALL TLv2Harmolo::HostCallback(TVstEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value,
                                              void* Ptr, float Opt) {
  auto* Self = Effect ? reinterpret_cast<TLv2Harmolo*>(Effect->resvd1) : nullptr;
  if (Self) [[likely]] {
    // What every block asks, answered first.
    if (Opcode == vst::audioMasterGetTime) return reinterpret_cast<intptr_t>(&Self->FTimeInfo);
    if (Opcode == vst::audioMasterProcessEvents) return Self->ReceiveMidiOut(static_cast<const TVstEvents*>(Ptr));
    return Self->Answer(Opcode, Index, Value, Ptr, Opt);
  }
  return AnswerCreating(Effect, Opcode, Index, Value, Ptr, Opt);
}

// Before the effect record is ours: the instance being made answers, if any.
// Takes the callback's own arguments, so that the hot path passes them on untouched.
intptr_t TLv2Harmolo::AnswerCreating(TVstEffect*, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  TLv2Harmolo* Self = GCreating;
  return Self ? Self->Answer(Opcode, Index, Value, Ptr, Opt) : Opcode == vst::audioMasterVersion ? 2400 : 0;
}

intptr_t TLv2Harmolo::Answer(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  (void)Value, (void)Opt;
  switch (Opcode) {
    case vst::audioMasterVersion: return 2400;
    case vst::audioMasterGetTime: return reinterpret_cast<intptr_t>(&FTimeInfo);
    case vst::audioMasterProcessEvents: return ReceiveMidiOut(static_cast<const TVstEvents*>(Ptr));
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
    case vst::audioMasterSizeWindow: {
      ILv2ParameterListener* Listener = EditorListener();
      return Listener && Listener->EditorSizeRequested(Index, static_cast<int>(Value)) ? 1 : 0;
    }
    default: return 0;
  }
}

// What the module does inside a block (on the thread running it) is no editor's change.
ILv2ParameterListener* TLv2Harmolo::EditorListener() {
  if (FRunThread.load(std::memory_order_relaxed) == ThisThread()) return nullptr;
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
