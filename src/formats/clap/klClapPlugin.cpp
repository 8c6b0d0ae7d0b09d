/*
 * The host's calls come in through functions in the anonymous namespace. Each one recovers the
 * instance from the record's plugin_data using Of and forwards the call to a TClapHarmolo member.
 * Create allocates an instance and gives the host the TClapPlugin record inside it. Init then
 * makes the engine and looks up the host's extensions, and Activate passes the sample rate and
 * block size to the engine. Parameter changes from the editor thread are queued in a mailbox,
 * while changes made on the audio thread are gathered in a bitset; both are sent to the host at
 * the next block or flush. State is saved and loaded as the engine's raw bytes, and the engine's
 * notices are muted while a load runs.
 */
#include "klClapPlugin.h"

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "klClapGui.h"
#include "klCommon.h"
#include "klStateCheck.h"

namespace {

// ---- the host's calls, as the records' functions make them --------------------------------

bool PluginInit(const TClapPlugin* P) { return TClapHarmolo::Of(P)->Init(); }
// Deleting the instance runs its destructor, which closes the editor before the engine is
// destroyed.
void PluginDestroy(const TClapPlugin* P) { delete TClapHarmolo::Of(P); }
bool PluginActivate(const TClapPlugin* P, double Rate, uint32_t, uint32_t MaxFrames) {
  return TClapHarmolo::Of(P)->Activate(Rate, MaxFrames);
}
void PluginDeactivate(const TClapPlugin* P) { TClapHarmolo::Of(P)->Deactivate(); }
bool PluginStartProcessing(const TClapPlugin* P) { return TClapHarmolo::Of(P)->StartProcessing(); }
void PluginStopProcessing(const TClapPlugin* P) { TClapHarmolo::Of(P)->StopProcessing(); }
void PluginReset(const TClapPlugin* P) { TClapHarmolo::Of(P)->Reset(); }
int32_t PluginProcess(const TClapPlugin* P, const TClapProcess* Process) {
  // A null process gives kProcessError without reaching the instance.
  return Process ? TClapHarmolo::Of(P)->Process(*Process) : clap::kProcessError;
}
// A null Id returns null here, so Extension's strcmp never sees a null pointer.
const void* PluginExtension(const TClapPlugin* P, const char* Id) { return Id ? TClapHarmolo::Of(P)->Extension(Id) : nullptr; }
void PluginOnMainThread(const TClapPlugin* P) { TClapHarmolo::Of(P)->OnMainThread(); }

// There is one note port in each direction, whichever direction the host asks about.
uint32_t NotePortCount(const TClapPlugin*, bool) { return 1; }
bool NotePortInfo(const TClapPlugin*, uint32_t Index, bool IsInput, TClapNotePortInfo* Info) {
  if (Index != 0 || !Info) return false;
  // The whole record is zeroed first so that fields left unset read as zero.
  std::memset(Info, 0, sizeof *Info);
  Info->id = 0;
  Info->supported_dialects = kClapNoteDialects;
  // Our output is MIDI, exact to the byte; our input takes either alike.
  Info->preferred_dialect = IsInput ? clap::kNoteDialectClap : clap::kNoteDialectMidi;
  std::snprintf(Info->name, sizeof Info->name, "%s", IsInput ? "Notes In" : "Chords Out");
  return true;
}
const TClapPluginNotePorts kNotePorts = {NotePortCount, NotePortInfo};

uint32_t ParamCount(const TClapPlugin* P) { return TClapHarmolo::Of(P)->ParamCount(); }
bool ParamInfo(const TClapPlugin* P, uint32_t Index, TClapParamInfo* Info) {
  // A null Info fails here and never reaches the member.
  return Info && TClapHarmolo::Of(P)->ParamInfo(Index, *Info);
}
bool ParamValue(const TClapPlugin* P, uint32_t Id, double* Value) { return Value && TClapHarmolo::Of(P)->ParamValue(Id, *Value); }
bool ParamValueToText(const TClapPlugin* P, uint32_t Id, double Value, char* Text, uint32_t Capacity) {
  // A Capacity of 0 is refused because snprintf would then write no terminator.
  return Text && Capacity > 0 && TClapHarmolo::Of(P)->ValueToText(Id, Value, Text, Capacity);
}
bool ParamTextToValue(const TClapPlugin* P, uint32_t Id, const char* Text, double* Value) {
  return Text && Value && TClapHarmolo::Of(P)->TextToValue(Id, Text, *Value);
}
void ParamFlush(const TClapPlugin* P, const TClapInputEvents* In, const TClapOutputEvents* Out) {
  TClapHarmolo::Of(P)->Flush(In, Out);
}
const TClapPluginParams kParams = {ParamCount, ParamInfo, ParamValue, ParamValueToText, ParamTextToValue, ParamFlush};

// Any exception from the engine or from allocation becomes false, since it cannot pass back
// through the host's C call.
bool StateSave(const TClapPlugin* P, const TClapOStream* Stream) {
  try {
    return Stream && Stream->write && TClapHarmolo::Of(P)->SaveState(*Stream);
  } catch (...) {
    return false;
  }
}
bool StateLoad(const TClapPlugin* P, const TClapIStream* Stream) {
  try {
    return Stream && Stream->read && TClapHarmolo::Of(P)->LoadState(*Stream);
  } catch (...) {
    return false;
  }
}
const TClapPluginState kState = {StateSave, StateLoad};

// A parameter's text as the host takes it: its number, any sign (U+2212 too), whatever unit follows.
bool ParseValueText(const char* Text, double& Value) {
  std::string S = TrimBlanks(Text);
  bool Negative = false;
  // rfind at position 0 tests only for a prefix. A leading multi-byte minus sign and an ASCII sign
  // are each taken at most once, and only one of the two.
  if (S.rfind("\xE2\x88\x92", 0) == 0) Negative = true, S.erase(0, 3);
  else if (!S.empty() && (S[0] == '-' || S[0] == '+')) Negative = S[0] == '-', S.erase(0, 1);
  // After the sign, the text must start with a digit or '.'. So "--3", "inf" and "nan" are
  // refused, even though strtod alone would accept the last two.
  if (S.empty() || !(std::isdigit(static_cast<unsigned char>(S[0])) || S[0] == '.')) return false;
  char* End = nullptr;
  const double Number = std::strtod(S.c_str(), &End);
  // End at the start means no digits were read (for example "."). isfinite refuses an overflow
  // such as "1e999". Example: "−12 st" becomes Negative with "12 st", and strtod stops at the
  // space, giving -12.
  if (End == S.c_str() || !std::isfinite(Number)) return false;
  Value = Negative ? -Number : Number;
  return true;
}

}  // namespace

const TClapPlugin* TClapHarmolo::Create(const TClapHost* Host, const TClapPluginDescriptor* Descriptor,
                                        TEngineFactory Factory, void (*RegisterEditor)()) {
  // A null host or factory yields no instance. The descriptor is passed on unchecked.
  if (!Host || !Factory) return nullptr;
  try {
    // The host receives the address of the embedded record. Of finds the instance again through
    // plugin_data, which the constructor sets to this.
    return &(new TClapHarmolo(Host, Descriptor, Factory, RegisterEditor))->FPlugin;
  } catch (...) {
    return nullptr;
  }
}

TClapHarmolo::TClapHarmolo(const TClapHost* Host, const TClapPluginDescriptor* Descriptor, TEngineFactory Factory,
                           void (*RegisterEditor)())
    : FHost(Host), FFactory(Factory), FRegisterEditor(RegisterEditor) {
  // The order follows the record's layout: descriptor, plugin_data, then the functions.
  FPlugin = {Descriptor,      this,           PluginInit,  PluginDestroy,   PluginActivate,     PluginDeactivate,
             PluginStartProcessing, PluginStopProcessing, PluginReset, PluginProcess, PluginExtension, PluginOnMainThread};
}

TClapHarmolo::~TClapHarmolo() {
  FEditor.reset();  // the editor goes before what it shows
  if (FEngine) FEngine->Destroy();
}

// The engine is made here, not at creation: the host may be called from now on.
bool TClapHarmolo::Init() {
  // A second Init keeps the engine it already has.
  if (FEngine) return true;
  try {
    // An exception from RegisterEditor or from Factory leaves FEngine null, so Init returns false.
    if (FRegisterEditor) FRegisterEditor();
    FEngine = FFactory(this);
  } catch (...) {
    FEngine = nullptr;
  }
  if (!FEngine) return false;
  FOutput = &FEngine->MidiOutput();
  // The count is capped at the bitset's 64 bits, so every exposed index fits FAudioChanged and
  // FAudioValues. An engine with 80 parameters shows the host 64.
  FParamCount = std::min(FEngine->ParameterTableSize(), static_cast<int>(FAudioChanged.size()));
  FHostParams = HostExtension<TClapHostParams>(clap::kExtParams);
  FHostState = HostExtension<TClapHostState>(clap::kExtState);
  // Notes go out as MIDI (exact velocities, note-off velocities, one stream with the controllers
  // in the engine's order) unless the host takes CLAP notes only.
  if (const auto* Ports = HostExtension<TClapHostNotePorts>(clap::kExtNotePorts); Ports && Ports->supported_dialects) {
    const uint32_t Dialects = Ports->supported_dialects(FHost);
    // Output stays MIDI unless the host has CLAP notes and lacks MIDI. A host that reports neither
    // dialect also gets MIDI.
    FMidiOutAsNotes = !(Dialects & clap::kNoteDialectMidi) && (Dialects & clap::kNoteDialectClap);
  }
  return true;
}

bool TClapHarmolo::Activate(double SampleRate, uint32_t MaxFrames) {
  // Writing !(SampleRate > 0) also refuses NaN. A failed Init leaves no engine, and activation
  // fails.
  if (!FEngine || !(SampleRate > 0)) return false;
  FSampleRate = SampleRate;
  FEngine->SetSampleRate(static_cast<float>(SampleRate));
  // MaxFrames is clamped into int32_t range. A value of 0 leaves the engine's block size as it
  // was.
  if (MaxFrames > 0) FEngine->SetBlockSize(static_cast<int32_t>(std::min<uint32_t>(MaxFrames, INT32_MAX)));
  // Output held back and the transport from an earlier activation are dropped, so nothing carries
  // over.
  FOrdered.Clear();
  FTransport = TEngineTransport{};
  return true;
}

void TClapHarmolo::Deactivate() {}

bool TClapHarmolo::StartProcessing() {
  FEngine->SetProcessing(true);
  return true;
}

void TClapHarmolo::StopProcessing() { FEngine->SetProcessing(false); }

void TClapHarmolo::Reset() {
  // Reset runs the engine through a stop and then a start of processing.
  FEngine->SetProcessing(false);
  FEngine->SetProcessing(true);
}

const void* TClapHarmolo::Extension(const char* Id) {
  if (std::strcmp(Id, clap::kExtNotePorts) == 0) return &kNotePorts;
  if (std::strcmp(Id, clap::kExtParams) == 0) return &kParams;
  if (std::strcmp(Id, clap::kExtState) == 0) return &kState;
  return ClapEditorExtension(*this, Id);
}

void TClapHarmolo::OnMainThread() {
  // exchange clears the flag before marking, so a StateChanged that arrives afterwards sets it
  // again for the next callback.
  if (FDirtyDue.exchange(false) && FHostState && FHostState->mark_dirty) FHostState->mark_dirty(FHost);
}

// Relaxed loads suffice because a thread can only ever find its own mark equal to itself.
bool TClapHarmolo::OnAudioThread() const { return FAudioThread.load(std::memory_order_relaxed) == ClapThisThread(); }

// ---- the engine's notices, in the host's words ---------------------------------------------------

void TClapHarmolo::ParameterChanged(int Index, float Value) {
  // During a load the host rescans every value instead, so notices are dropped. Indices of
  // FParamCount or more have no host parameter.
  if (Index < 0 || Index >= FParamCount || FLoading.load(std::memory_order_relaxed)) return;
  if (OnAudioThread()) {  // a bound controller inside a block: sent at the block's end
    FAudioChanged.set(static_cast<size_t>(Index));
    FAudioValues[Index] = Value;
    return;
  }
  // The parameter is stepped: the host is told the whole value the engine then holds.
  const float Whole = std::round(Value);
  // Example: 2.6 rounds to 3, the engine is set to 3, and the host is told 3.
  if (Whole != Value) FEngine->SetParameterFromHost(Index, Whole);
  QueueParamOut({TParamOut::Change, static_cast<uint16_t>(Index), Whole});
}

void TClapHarmolo::ParameterGesture(int Index, bool Begin) {
  if (Index < 0 || Index >= FParamCount) return;
  QueueParamOut({Begin ? TParamOut::Begin : TParamOut::End, static_cast<uint16_t>(Index), 0});
}

void TClapHarmolo::QueueParamOut(const TParamOut& Out) {
  FParamsOut.Post(Out);
  // The host then runs a block or calls flush, where the events go out.
  if (FHostParams && FHostParams->request_flush) FHostParams->request_flush(FHost);
}

void TClapHarmolo::StateChanged() {
  if (FLoading.load(std::memory_order_relaxed)) return;
  // On the editor thread the host is marked dirty at once; on the audio thread that is deferred to
  // OnMainThread.
  if (!OnAudioThread() && FHostState && FHostState->mark_dirty) {
    FHostState->mark_dirty(FHost);
    return;
  }
  // mark_dirty is the main thread's: the host calls us there.
  FDirtyDue.store(true);
  // request_callback has the host call on_main_thread, which runs OnMainThread.
  if (FHost->request_callback) FHost->request_callback(FHost);
}

bool TClapHarmolo::RequestEditorSize(int Width, int Height) {
  const auto* Gui = HostExtension<TClapHostGui>(clap::kExtGui);
  // Sizes of zero or less are refused before the cast to uint32_t, where they would wrap.
  if (!Gui || !Gui->request_resize || Width <= 0 || Height <= 0) return false;
  return Gui->request_resize(FHost, static_cast<uint32_t>(Width), static_cast<uint32_t>(Height));
}

// A null host name becomes an empty string, since a std::string cannot be built from null.
std::string TClapHarmolo::HostProduct() { return FHost->name ? FHost->name : ""; }

// ---- clap.params ------------------------------------------------------------------------------

uint32_t TClapHarmolo::ParamCount() { return static_cast<uint32_t>(FParamCount); }

bool TClapHarmolo::ParamInfo(uint32_t Index, TClapParamInfo& Info) {
  if (Index >= ParamCount()) return false;
  const TEngineParameter& P = FEngine->ParameterInfo(static_cast<int>(Index));
  std::memset(&Info, 0, sizeof Info);
  Info.id = Index;  // stable: the parameter's index, as in every edition
  Info.flags = clap::kParamIsStepped | (P.Automatable ? uint32_t{clap::kParamIsAutomatable} : 0u);
  std::snprintf(Info.name, sizeof Info.name, "%s", P.Name.c_str());
  std::snprintf(Info.module, sizeof Info.module, "%s", P.Group.c_str());
  Info.min_value = P.MinInteger;
  Info.max_value = P.MaxInteger;
  // The default is 0 pulled into range. A range of 1 to 16 gives 1; a range of −12 to 12 gives 0.
  Info.default_value = std::clamp(0.0, Info.min_value, Info.max_value);
  return true;
}

bool TClapHarmolo::ParamValue(uint32_t Id, double& Value) {
  if (Id >= ParamCount()) return false;
  Value = FEngine->ParameterValueOf(static_cast<int>(Id));
  return true;
}

bool TClapHarmolo::ValueToText(uint32_t Id, double Value, char* Text, uint32_t Capacity) {
  // Non-finite values are refused before the cast to float.
  if (Id >= ParamCount() || !std::isfinite(Value)) return false;
  std::snprintf(Text, Capacity, "%s", FEngine->ParameterDisplayOf(static_cast<int>(Id), static_cast<float>(Value)).c_str());
  return true;
}

bool TClapHarmolo::TextToValue(uint32_t Id, const char* Text, double& Value) {
  if (Id >= ParamCount() || !Text) return false;
  const TEngineParameter& P = FEngine->ParameterInfo(static_cast<int>(Id));
  // A text the parameter shows ("Up", "1/8"): the middle of the whole values that show it.
  const std::string Wanted = TrimBlanks(Text);
  // INT32_MIN marks that no match has been found yet.
  int32_t First = INT32_MIN, Last = INT32_MIN;
  // This takes only the first run of consecutive values whose text matches; the loop stops at the
  // first mismatch after that run.
  for (int32_t V = P.MinInteger; V <= P.MaxInteger; ++V) {
    if (FEngine->ParameterDisplayOf(static_cast<int>(Id), static_cast<float>(V)) != Wanted) {
      if (First != INT32_MIN) break;
      continue;
    }
    if (First == INT32_MIN) First = V;
    Last = V;
  }
  if (First != INT32_MIN) {
    // Example: a run from 4 to 7 gives 4 + 4/2 = 6. A run touching either end of the range gives
    // that end instead. In a range of 0 to 10, matches at 0..2 give 0 and matches at 8..10 give
    // 10.
    Value = First + (Last - First + 1) / 2;
    if (First == P.MinInteger || Last == P.MaxInteger) Value = First == P.MinInteger ? First : Last;
    return true;
  }
  // Otherwise the text is read as a number and clamped, without rounding. On a range of −12 to 12,
  // "-20" gives −12.
  if (!ParseValueText(Text, Value)) return false;
  Value = std::clamp(Value, static_cast<double>(P.MinInteger), static_cast<double>(P.MaxInteger));
  return true;
}

void TClapHarmolo::ApplyParamEvent(const TClapEventHeader* Event) {
  // The size is checked before the cast so that a short event is never read past its end.
  if (Event->size < sizeof(TClapEventParamValue)) return;
  const auto* V = reinterpret_cast<const TClapEventParamValue*>(Event);
  if (V->param_id >= ParamCount() || !std::isfinite(V->value)) return;
  FEngine->SetParameterFromHost(static_cast<int>(V->param_id), static_cast<float>(V->value));
}

void TClapHarmolo::Flush(const TClapInputEvents* In, const TClapOutputEvents* Out) {
  // Marking this thread routes engine notices raised during SetParameterFromHost to the bitset,
  // which is sent below.
  FAudioThread.store(ClapThisThread(), std::memory_order_relaxed);
  // A list without size or get counts as empty.
  const uint32_t Count = In && In->size && In->get ? In->size(In) : 0;
  for (uint32_t i = 0; i < Count; ++i) {
    const TClapEventHeader* Event = In->get(In, i);
    if (Event && Event->space_id == clap::kCoreEventSpace && Event->type == clap::kEventParamValue) ApplyParamEvent(Event);
  }
  SendParamsOut(Out);
  // The mark is cleared so that later calls on this thread take the queued path again.
  FAudioThread.store(nullptr, std::memory_order_relaxed);
}

bool TClapHarmolo::PushParamEvent(const TClapOutputEvents* Out, uint8_t Kind, uint32_t Index, double Value,
                                  uint32_t Flags) {
  if (Kind == TParamOut::Change) {
    TClapEventParamValue E{};
    // The header holds size, time 0 (the block's first frame), space, type and flags.
    E.header = {sizeof E, 0, clap::kCoreEventSpace, clap::kEventParamValue, Flags};
    E.param_id = Index;
    // The value −1 leaves note, port, channel and key unspecified, so the event applies to the
    // whole parameter.
    E.note_id = -1, E.port_index = -1, E.channel = -1, E.key = -1;
    E.value = Value;
    return Out->try_push(Out, &E.header);
  }
  TClapEventParamGesture E{};
  E.header = {sizeof E, 0, clap::kCoreEventSpace,
              Kind == TParamOut::Begin ? clap::kEventParamGestureBegin : clap::kEventParamGestureEnd, 0};
  E.param_id = Index;
  return Out->try_push(Out, &E.header);
}

// The editor's changes in the order they were made, then the block's controller moves (which the
// host should not record as automation: it records the controller itself).
void TClapHarmolo::SendParamsOut(const TClapOutputEvents* Out) {
  const bool CanPush = Out && Out->try_push;
  if (!FParamsOut.Empty())
    FParamsOut.Drain([&](const TParamOut& P) {
      // Without try_push the queue is still drained, so events do not pile up for a later call.
      if (CanPush) PushParamEvent(Out, P.Kind, P.Index, P.Value, 0);
    });
  if (FAudioChanged.none()) [[likely]]
    return;
  // These are sent in index order. Each index carries only its last value in the block, because
  // FAudioValues is overwritten on every change.
  for (int i = 0; i < FParamCount; ++i)
    if (FAudioChanged.test(static_cast<size_t>(i)) && CanPush)
      PushParamEvent(Out, TParamOut::Change, static_cast<uint32_t>(i), FAudioValues[i], clap::kEventDontRecord);
  // The bits are cleared only after sending, so each change goes out once.
  FAudioChanged.reset();
}

// ---- clap.state --------------------------------------------------------------------------------

bool TClapHarmolo::SaveState(const TClapOStream& Stream) {
  std::vector<uint8_t> Bytes;
  if (!FEngine->GetState(false, Bytes)) return false;
  size_t Done = 0;
  while (Done < Bytes.size()) {
    const int64_t Wrote = Stream.write(&Stream, Bytes.data() + Done, Bytes.size() - Done);
    // The loop follows partial writes. A write of zero, a negative result, or more bytes than
    // offered fails the save. Example: 10000 bytes written 4096 at a time take three calls.
    if (Wrote <= 0 || static_cast<uint64_t>(Wrote) > Bytes.size() - Done) return false;
    Done += static_cast<size_t>(Wrote);
  }
  return true;
}

bool TClapHarmolo::LoadState(const TClapIStream& Stream) {
  std::vector<uint8_t> Bytes;
  uint8_t Buffer[4096];
  for (;;) {
    const int64_t Read = Stream.read(&Stream, Buffer, sizeof Buffer);
    if (Read == 0) break;
    // A read of 0 ends the stream, a negative result is an error, and a count larger than the
    // buffer is refused.
    if (Read < 0 || static_cast<uint64_t>(Read) > sizeof Buffer) return false;
    Bytes.insert(Bytes.end(), Buffer, Buffer + Read);
  }
  // A state that cannot be read is refused whole: the instance keeps the one it has.
  if (!StateCanBeRead(Bytes.data(), Bytes.size())) return false;
  // FLoading mutes ParameterChanged and StateChanged while the engine takes the state.
  FLoading.store(true);
  const bool Read = FEngine->SetState(false, Bytes.data(), Bytes.size());
  FLoading.store(false);
  // The host asks for every value again instead of hearing each as an automation event.
  if (FHostParams && FHostParams->rescan) FHostParams->rescan(FHost, clap::kParamRescanValues | clap::kParamRescanText);
  return Read;
}
