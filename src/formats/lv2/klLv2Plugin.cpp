#include "klLv2Plugin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include "klStateCheck.h"

namespace {

LV2_URID_Map* FindMap(const LV2_Feature* const* Features) {
  for (int i = 0; Features && Features[i]; ++i)
    if (std::strcmp(Features[i]->URI, LV2_URID__map) == 0) return static_cast<LV2_URID_Map*>(Features[i]->data);
  return nullptr;
}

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

// Every control port's lv2:default in the bundle's description.
constexpr float kPortDefault = 0;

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

TLv2Harmolo::TLv2Harmolo(double SampleRate, const LV2_Feature* const* Features, TEngineFactory Factory) {
  LV2_URID_Map* Map = FindMap(Features);
  if (!Map) throw std::runtime_error("the host offers no URID map");
  auto Id = [Map](const char* Uri) { return Map->map(Map->handle, Uri); };
  FUrid = {Id(LV2_ATOM__Sequence), Id(LV2_ATOM__Chunk),     Id(LV2_ATOM__Object),  Id(LV2_ATOM__Blank),
           Id(LV2_ATOM__Float),    Id(LV2_ATOM__Double),    Id(LV2_ATOM__Int),     Id(LV2_ATOM__Long),
           Id(LV2_MIDI__MidiEvent), Id(LV2_TIME__Position), Id(LV2_TIME__speed),   Id(LV2_TIME__frame),
           Id(HARMOLO_LV2_STATE_KEY), Id(LV2_STATE__StateChanged)};
  for (uint32_t High = 0; High < 16; ++High)
    FMidiHeads[High] = static_cast<uint64_t>(FUrid.MidiEvent) << 32 | kMidiSizes[High];
  // The host always tells the transport through its positions: stopped until it says otherwise.
  FTransport.Known = true;
#if defined(__x86_64__)
  FWideCompare = __builtin_cpu_supports("avx2");
#endif
  FEngine = Factory ? Factory(this) : nullptr;
  if (!FEngine) throw std::runtime_error("the plug-in's engine could not be made");
  FOutput = &FEngine->MidiOutput();
  FEngine->SetSampleRate(static_cast<float>(SampleRate));
  for (uint32_t i = 0; i < lv2ports::kParameters; ++i) {
    FUnconnected[i] = ParameterValue(i);
    FControl[i] = &FUnconnected[i];
    SetTaken(i, FUnconnected[i]);
  }
}

TLv2Harmolo::~TLv2Harmolo() {
  if (FEngine) FEngine->Destroy();
}

float TLv2Harmolo::ParameterValue(uint32_t Index) { return FEngine->ParameterValueOf(static_cast<int>(Index)); }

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
  FOrdered.Clear();
  FEngine->SetProcessing(true);
}

void TLv2Harmolo::Deactivate() { FEngine->SetProcessing(false); }

// ---- one block ---------------------------------------------------------------------------

// The hot path is an idle block: the work for events in or out sits in functions of its own, so
// that a block with none pays for little more than the module's own block.
void TLv2Harmolo::Run(uint32_t Frames) {
  FRunThread.store(ThisThread(), std::memory_order_relaxed);
  TakeControlPorts();
  BeginMidiOut(Frames);
  if (FEvents && FEvents->atom.size > sizeof(LV2_Atom_Sequence_Body)) [[unlikely]]
    ReadEvents(Frames);
  FEngine->ProcessBlock(Frames, FTransport, FAudio);
  WriteMidiOut(Frames);
  if (FRolling) FTransport.Position += Frames;
  FRunThread.store(nullptr, std::memory_order_relaxed);
}

// Positions and MIDI in one walk. The module hears the block's MIDI with the transport the block's
// positions leave, so a batch handed over before the walk's end first reads the positions after it.
// The host's sizes are checked against the sequence's end: an event that does not fit ends the walk.
void TLv2Harmolo::ReadEvents(uint32_t Frames) {
  // Blocks of MIDI alone, less than a hand-over, are read here without calls, each event a whole
  // padded record inside the sequence; anything else is read from its first position (or a
  // hand-over's last record, or an event of another size) on by ReadEventsFrom, size by size.
  const uint64_t LastFrame = Frames > 0 ? Frames - 1 : 0;
  const LV2_URID Midi = FUrid.MidiEvent;
  int Count = 0;
  // The walk in locals: the records written below could otherwise alias the sequence's size.
  const auto* Next = reinterpret_cast<const uint8_t*>(lv2_atom_sequence_begin(&FEvents->body));
  const auto* End = reinterpret_cast<const uint8_t*>(&FEvents->body) + FEvents->atom.size;
  while (Next < End) {
    const auto* Event = reinterpret_cast<const LV2_Atom_Event*>(Next);
    if (static_cast<size_t>(End - Next) < kMidiOutBytes || Event->body.size - 1 >= 8 || Event->body.type != Midi ||
        Count == kBatch - 1) [[unlikely]]
      return ReadEventsFrom(Next, Count, Frames);
    Next += kMidiOutBytes;  // a body of 1 to 8 bytes, padded to 8
    Count += ReadMidi(Event, kMidiOutBytes, LastFrame, FMidiIn[Count]);
  }
  if (Count > 0) FlushMidiIn(Count);
}

// Whether an event's header and body lie inside the Room bytes left of its sequence.
bool TLv2Harmolo::EventFits(const LV2_Atom_Event* Event, size_t Room) {
  return Room >= sizeof(LV2_Atom_Event) && Event->body.size <= Room - sizeof(LV2_Atom_Event);
}

// The bytes from an event that fits to the next one: its body padded to 8, or the rest of the sequence.
size_t TLv2Harmolo::EventBytes(const LV2_Atom_Event* Event, size_t Room) {
  const uint64_t Padded = (static_cast<uint64_t>(Event->body.size) + 7) & ~uint64_t{7};
  return static_cast<size_t>(std::min<uint64_t>(sizeof(LV2_Atom_Event) + Padded, Room));
}

// A MIDI event that fits into a record of the engine's: false (the record untouched) for what it
// does not take.
bool TLv2Harmolo::ReadMidi(const LV2_Atom_Event* Event, size_t Room, uint64_t LastFrame, TEngineMidi& M) {
  const uint32_t Size = Event->body.size;
  if (Size - 1 > 2) return false;  // 1 to 3 bytes
  // The body is padded to 8 bytes: its first 4 are read at once, then masked to its size. The
  // sequence's last event may end unpadded: then only its own bytes.
  uint32_t Bytes;
  if (Room >= sizeof(LV2_Atom_Event) + sizeof Bytes) [[likely]]
    std::memcpy(&Bytes, &Event->body + 1, sizeof Bytes);
  else
    Bytes = UnpaddedBytes(reinterpret_cast<const uint8_t*>(&Event->body + 1), Size);
  if (static_cast<uint8_t>(Bytes - 0x80) >= 0x70) return false;  // a channel message
  const uint64_t Frame = static_cast<uint64_t>(Event->time.frames);
  M.Offset = static_cast<int32_t>(Frame <= LastFrame ? Frame : Event->time.frames < 0 ? 0 : LastFrame);
  Bytes &= kMidiMasks[Size];
  static_assert(offsetof(TEngineMidi, Status) == 4 && sizeof(TEngineMidi) == 8);
  std::memcpy(&M.Status, &Bytes, sizeof Bytes);  // status, data, and a zero reserved byte
  return true;
}

// The bytes of a body that ends its sequence unpadded, as a little-endian word.
uint32_t TLv2Harmolo::UnpaddedBytes(const uint8_t* Body, uint32_t Size) {
  uint32_t Bytes = 0;
  for (uint32_t i = 0; i < Size; ++i) Bytes |= static_cast<uint32_t>(Body[i]) << (8 * i);
  return Bytes;
}

void TLv2Harmolo::ReadEventsFrom(const uint8_t* From, int Count, uint32_t Frames) {
  const uint64_t LastFrame = Frames > 0 ? Frames - 1 : 0;
  const LV2_URID Midi = FUrid.MidiEvent;
  bool PositionsRead = false;
  const auto* Next = From;
  const auto* End = reinterpret_cast<const uint8_t*>(&FEvents->body) + FEvents->atom.size;
  while (Next < End) {
    const auto Room = static_cast<size_t>(End - Next);
    const auto* Event = reinterpret_cast<const LV2_Atom_Event*>(Next);
    if (!EventFits(Event, Room)) break;
    Next += EventBytes(Event, Room);
    if (Event->body.type != Midi) {
      if (!PositionsRead) ReadPosition(Event);
      continue;
    }
    if (!ReadMidi(Event, Room, LastFrame, FMidiIn[Count])) continue;
    if (++Count == kBatch) [[unlikely]] {
      if (!PositionsRead) ReadPositionsFrom(Next, End);
      PositionsRead = true;
      FlushMidiIn(Count);
      Count = 0;
    }
  }
  if (Count > 0) FlushMidiIn(Count);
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
    if (FFirstBlock) KeepWhatDefaultsWouldUndo();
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

// Before the first block, ports still at the description's default are no move of the host's: the
// values the user's init preset (or a restore) gave the instance stay.
void TLv2Harmolo::KeepWhatDefaultsWouldUndo() {
  FFirstBlock = false;
  for (uint32_t i = 0; i < lv2ports::kParameters; ++i)
    if (*FControl[i] == kPortDefault) SetTaken(i, *FControl[i]);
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
  FEngine->SetParameterFromHost(static_cast<int>(Index), Value);
}

void TLv2Harmolo::SetTaken(uint32_t Index, float Value) { std::memcpy(&FTakenBits[Index], &Value, sizeof Value); }

void TLv2Harmolo::FlushMidiIn(int Count) { FEngine->ReceiveMidi(FMidiIn, Count, FTransport); }

// ---- MIDI out ----------------------------------------------------------------------------

void TLv2Harmolo::BeginMidiOut(uint32_t Frames) {
  FBlockFrames = Frames;
  FOutCapacity = FMidiOut ? FMidiOut->atom.size : 0;  // the host writes its buffer's room here before run
  if (!FMidiOut) return;
  FMidiOut->atom.type = FUrid.AtomSequence;
  if (FOutCapacity >= sizeof(LV2_Atom_Sequence_Body)) [[likely]] {
    FMidiOut->atom.size = sizeof(LV2_Atom_Sequence_Body);
    FMidiOut->body.unit = 0;
    FMidiOut->body.pad = 0;
  } else {
    // No room for the sequence's header: an empty atom, and all the block brings waits.
    FMidiOut->atom.size = 0;
    FOutCapacity = 0;
  }
}

// The engine's records, in time order inside the block, as MIDI events of the sequence; what the
// host's buffer has no room for waits for the next block. The host gave the room for the
// sequence's body (its unit and events) as the sequence's size.
void TLv2Harmolo::WriteMidiOut(uint32_t Frames) {
  if (FStateChangedDue.load(std::memory_order_relaxed)) [[unlikely]]
    WriteStateChanged();
  TEngineMidiOut& Output = *FOutput;
  const int RecordCount = Output.Count;
  if (RecordCount == 0 && FOrdered.Waiting() == 0) [[likely]]
    return;
  int Count = 0;
  const TEngineMidi* Ordered = FOrdered.Order(Output.Records, RecordCount, Frames, Count);
  const uint32_t Room =
      FMidiOut && FOutCapacity >= FMidiOut->atom.size ? (FOutCapacity - FMidiOut->atom.size) / kMidiOutBytes : 0;
  const int Fit = static_cast<int>(std::min<uint32_t>(Room, static_cast<uint32_t>(Count)));
  if (Fit > 0) {
    // Kept in locals: the writes into the host's buffer would otherwise make every member reload.
    uint8_t* const Body = FMidiOutBytes + sizeof(LV2_Atom);
    uint8_t* Out = Body + FMidiOut->atom.size;
    for (int i = 0; i < Fit; ++i) {
      const TEngineMidi& M = Ordered[i];
      // The frame, the atom's size and type, the bytes: whole words (the fourth byte lands in the padding).
      uint32_t Bytes;
      std::memcpy(&Bytes, &M.Status, sizeof Bytes);
      const uint64_t Frame = static_cast<uint32_t>(M.Offset);
      std::memcpy(Out, &Frame, sizeof Frame);
      std::memcpy(Out + offsetof(LV2_Atom_Event, body), &FMidiHeads[M.Status >> 4], sizeof(uint64_t));
      std::memcpy(Out + sizeof(LV2_Atom_Event), &Bytes, sizeof Bytes);
      Out += kMidiOutBytes;
    }
    FMidiOut->atom.size = static_cast<uint32_t>(Out - Body);
  }
  if (Fit < Count) [[unlikely]]
    FOrdered.Unsent(Ordered, Count, Fit);
  Output.Count = 0;
}

// A state:StateChanged object at the block's first frame, ahead of its MIDI: hosts mark the
// project modified. Without room it waits for the next block.
void TLv2Harmolo::WriteStateChanged() {
  constexpr uint32_t kBytes = sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object_Body);
  if (!FMidiOut || FMidiOut->atom.size + kBytes > FOutCapacity) return;
  if (!FStateChangedDue.exchange(false, std::memory_order_acquire)) return;
  auto* Event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&FMidiOut->body) + FMidiOut->atom.size);
  Event->time.frames = 0;
  auto* Object = reinterpret_cast<LV2_Atom_Object*>(&Event->body);
  Object->atom.type = FUrid.AtomObject;
  Object->atom.size = sizeof(LV2_Atom_Object_Body);
  Object->body.id = 0;
  Object->body.otype = FUrid.StateChanged;
  FMidiOut->atom.size += kBytes;
}

// ---- the engine's notices ------------------------------------------------------------------

void TLv2Harmolo::ParameterChanged(int Index, float Value) {
  (void)Value;
  // The editor's own changes: the port belongs to the host, so only the editor's port write
  // may move it (a value the module set from a MIDI controller stays the module's).
  ILv2ParameterListener* Listener = EditorListener();
  if (Listener && Index >= 0 && Index < static_cast<int>(lv2ports::kParameters))
    Listener->ParameterAutomated(static_cast<uint32_t>(Index), ParameterValue(static_cast<uint32_t>(Index)));
}

void TLv2Harmolo::ParameterGesture(int Index, bool Begin) {
  ILv2ParameterListener* Listener = EditorListener();
  if (Listener && Index >= 0 && Index < static_cast<int>(lv2ports::kParameters))
    Listener->ParameterTouched(static_cast<uint32_t>(Index), Begin);
}

bool TLv2Harmolo::RequestEditorSize(int Width, int Height) {
  ILv2ParameterListener* Listener = EditorListener();
  return Listener && Listener->EditorSizeRequested(Width, Height);
}

// What the module does inside a block (on the thread running it) is no editor's change.
ILv2ParameterListener* TLv2Harmolo::EditorListener() {
  if (FRunThread.load(std::memory_order_relaxed) == ThisThread()) return nullptr;
  return FListener.load();
}

// ---- state -------------------------------------------------------------------------------

LV2_State_Status TLv2Harmolo::Save(LV2_State_Store_Function Store, LV2_State_Handle Handle) {
  std::vector<uint8_t> Bytes;
  if (!FEngine->GetState(false, Bytes)) return LV2_STATE_ERR_UNKNOWN;
  return Store(Handle, FUrid.StateKey, Bytes.data(), Bytes.size(), FUrid.AtomChunk,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status TLv2Harmolo::Restore(LV2_State_Retrieve_Function Retrieve, LV2_State_Handle Handle) {
  size_t Size = 0;
  uint32_t Type = 0, Flags = 0;
  const void* Data = Retrieve(Handle, FUrid.StateKey, &Size, &Type, &Flags);
  if (!Data) return LV2_STATE_ERR_NO_PROPERTY;
  if (Type != FUrid.AtomChunk) return LV2_STATE_ERR_BAD_TYPE;
  // A state that cannot be read is refused whole: the instance keeps the one it has.
  if (!StateCanBeRead(static_cast<const uint8_t*>(Data), Size)) return LV2_STATE_ERR_UNKNOWN;
  const bool Read = FEngine->SetState(false, static_cast<const uint8_t*>(Data), Size);
  ForgetPortChanges();
  return Read ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

// After a restore the module holds the state's values: a port the host has not moved since must
// not take them back to its older value.
void TLv2Harmolo::ForgetPortChanges() {
  for (uint32_t i = 0; i < lv2ports::kParameters; ++i) SetTaken(i, *FControl[i]);
}
