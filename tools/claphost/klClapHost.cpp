/*
 * Hosts one CLAP plug-in for tests. The constructor initialises the library's entry, creates the
 * factory's first plug-in and gives it a host table whose host_data points back at this object, so
 * the host callbacks below record requests and counts on it. Tests queue events with Note, Choke,
 * Midi, Param and TransportAt. Process sorts them by frame, activates and starts processing when
 * needed, runs process() inside AroundProcess if set, then decodes the pushed events with Collect.
 * Flush passes the same lists through the params extension outside a block.
 */
#include "klClapHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "klPluginLibrary.h"

namespace {

// Each host callback gets the table built in the constructor, whose host_data is the
// TClapTestHost, so this cast recovers the object.
TClapTestHost* HostOf(const TClapHost* H) { return static_cast<TClapTestHost*>(H->host_data); }

// ---- the host's extensions ---------------------------------------------------------------------

uint32_t SupportedDialects(const TClapHost* H) { return HostOf(H)->FDialects; }
// Rescan requests are ignored; only the dialects given to the constructor are reported.
void NotePortsRescan(const TClapHost*, uint32_t) {}
const TClapHostNotePorts kNotePorts = {SupportedDialects, NotePortsRescan};

// Rescan and flush requests are only counted, so tests can check how often the plug-in asked;
// clear requests are ignored.
void ParamsRescan(const TClapHost* H, uint32_t) { ++HostOf(H)->RescanCalls; }
void ParamsClear(const TClapHost*, uint32_t, uint32_t) {}
void ParamsRequestFlush(const TClapHost* H) { ++HostOf(H)->RequestFlushCalls; }
const TClapHostParams kParams = {ParamsRescan, ParamsClear, ParamsRequestFlush};

void MarkDirty(const TClapHost* H) { ++HostOf(H)->MarkDirtyCalls; }
const TClapHostState kState = {MarkDirty};

void ResizeHintsChanged(const TClapHost*) {}
// Every request is recorded, even with no Resize callback set; it succeeds only when the test
// installed Resize and Resize returns true.
bool RequestResize(const TClapHost* H, uint32_t W, uint32_t Hgt) {
  TClapTestHost* Host = HostOf(H);
  Host->ResizeRequests.push_back({W, Hgt});
  return Host->Resize && Host->Resize(W, Hgt);
}
// Requests to show or hide are refused, and close notices are ignored.
bool RequestShow(const TClapHost*) { return false; }
bool RequestHide(const TClapHost*) { return false; }
void GuiClosed(const TClapHost*, bool) {}
const TClapHostGui kGui = {ResizeHintsChanged, RequestResize, RequestShow, RequestHide, GuiClosed};

// Ids come from a counter on the host, so each registration gets a new id. The period is ignored:
// timers run only when a test calls FireTimers.
bool RegisterTimer(const TClapHost* H, uint32_t, uint32_t* Id) {
  TClapTestHost* Host = HostOf(H);
  *Id = Host->FNextTimer++;
  Host->Timers.push_back(*Id);
  return true;
}
// Removes the matching id; an unknown or already removed id returns false.
bool UnregisterTimer(const TClapHost* H, uint32_t Id) {
  auto& T = HostOf(H)->Timers;
  auto It = std::find(T.begin(), T.end(), Id);
  if (It == T.end()) return false;
  T.erase(It);
  return true;
}
const TClapHostTimerSupport kTimers = {RegisterTimer, UnregisterTimer};

// Descriptors are only recorded for tests to inspect; the flags are ignored.
bool RegisterFd(const TClapHost* H, int Fd, uint32_t) {
  HostOf(H)->Fds.push_back(Fd);
  return true;
}
bool ModifyFd(const TClapHost*, int, uint32_t) { return true; }
bool UnregisterFd(const TClapHost* H, int Fd) {
  auto& F = HostOf(H)->Fds;
  auto It = std::find(F.begin(), F.end(), Fd);
  if (It == F.end()) return false;
  F.erase(It);
  return true;
}
const TClapHostPosixFdSupport kFds = {RegisterFd, ModifyFd, UnregisterFd};

// Answers with the static tables chosen by HostExtension.
const void* GetExtension(const TClapHost* H, const char* Id) { return HostOf(H)->HostExtension(Id); }
void RequestRestart(const TClapHost*) {}
void RequestProcess(const TClapHost*) {}
// Counts all requests and, separately, the callbacks still owed; PumpMainThread pays the owed
// ones.
void RequestCallback(const TClapHost* H) {
  ++HostOf(H)->RequestCallbackCalls;
  ++HostOf(H)->FCallbacksDue;
}

// ---- event lists -------------------------------------------------------------------------------

struct TInList {
  // List must stay the first member: InSize and InGet cast the TClapInputEvents pointer back to
  // the TInList holding it.
  TClapInputEvents List;
  // Each queued event as the raw bytes of one CLAP event, starting with its header.
  const std::vector<std::vector<uint8_t>>* Events;
};
uint32_t InSize(const TClapInputEvents* L) {
  return static_cast<uint32_t>(reinterpret_cast<const TInList*>(L)->Events->size());
}
// The pointer aims into FIn's stored bytes; an index past the end yields null.
const TClapEventHeader* InGet(const TClapInputEvents* L, uint32_t Index) {
  const auto& E = *reinterpret_cast<const TInList*>(L)->Events;
  return Index < E.size() ? reinterpret_cast<const TClapEventHeader*>(E[Index].data()) : nullptr;
}

// Copies of the pushed events in room reserved before the block, as a host's event buffer:
// taking one allocates nothing.
}  // namespace

// The same first-member layout as TInList. Arena holds the pushed events back to back, Starts
// holds each event's offset, and Room caps the number of events per call.
struct TOutList {
  TClapOutputEvents List;
  std::vector<uint8_t>* Arena;
  std::vector<size_t>* Starts;
  size_t Room;
};
// Refuses a null or undersized event, a push beyond Room, and any push that would grow Starts or
// Arena past the capacity OutList reserved. A push therefore never reallocates inside process(),
// and a full buffer shows as false. With OutRoom 2, the third push returns false.
bool OutPush(const TClapOutputEvents* L, const TClapEventHeader* E) {
  auto* Out = reinterpret_cast<const TOutList*>(L);
  if (!E || E->size < sizeof *E || Out->Starts->size() >= Out->Room) return false;
  if (Out->Starts->size() == Out->Starts->capacity() || Out->Arena->capacity() - Out->Arena->size() < E->size) return false;
  const auto* Bytes = reinterpret_cast<const uint8_t*>(E);
  Out->Starts->push_back(Out->Arena->size());
  Out->Arena->insert(Out->Arena->end(), Bytes, Bytes + E->size);
  return true;
}

namespace {

// ---- streams -------------------------------------------------------------------------------

struct TIn {
  // At is the read position; Step is the most one read may return, so state can be fed in small
  // pieces.
  TClapIStream Stream;
  const std::vector<uint8_t>* Bytes;
  size_t At, Step;
};
// Returns the least of Size, Step and the bytes left. With 10 bytes and Step 4, reads of 100
// return 4, 4, 2, then 0 at the end.
int64_t StreamRead(const TClapIStream* S, void* Buffer, uint64_t Size) {
  auto* In = reinterpret_cast<TIn*>(const_cast<TClapIStream*>(S));
  const size_t N = std::min<uint64_t>({Size, In->Step, In->Bytes->size() - In->At});
  if (N > 0) std::memcpy(Buffer, In->Bytes->data() + In->At, N);
  In->At += N;
  return static_cast<int64_t>(N);
}
struct TOutStream {
  TClapOStream Stream;
  std::vector<uint8_t>* Bytes;
  size_t Step;
};
// Takes at most Step bytes per call and reports how many it took; the rest of the buffer is not
// written.
int64_t StreamWrite(const TClapOStream* S, const void* Buffer, uint64_t Size) {
  auto* Out = reinterpret_cast<const TOutStream*>(S);
  const size_t N = std::min<uint64_t>(Size, Out->Step);
  const auto* B = static_cast<const uint8_t*>(Buffer);
  Out->Bytes->insert(Out->Bytes->end(), B, B + N);
  return static_cast<int64_t>(N);
}

}  // namespace

// The entry is initialised before its factory is asked for, and every failure after a successful
// init calls deinit before throwing. host_data is this object, so the callbacks reach this
// instance.
TClapTestHost::TClapTestHost(const std::string& LibraryPath, uint32_t Dialects) : FDialects(Dialects) {
  FLibrary = std::make_unique<TPluginLibrary>(LibraryPath);
  FEntry = static_cast<const TClapPluginEntry*>(FLibrary->Symbol("clap_entry"));
  if (!FEntry) throw std::runtime_error("'" + LibraryPath + "' exports no clap_entry");
  // An entry whose major version is 0 is refused before init is called.
  if (FEntry->clap_version.major < 1 || !FEntry->init(LibraryPath.c_str()))
    throw std::runtime_error("'" + LibraryPath + "' refused to initialise");
  const auto* Factory = static_cast<const TClapPluginFactory*>(FEntry->get_factory(clap::kPluginFactoryId));
  if (!Factory || Factory->get_plugin_count(Factory) < 1 || !(FDescriptor = Factory->get_plugin_descriptor(Factory, 0))) {
    FEntry->deinit();
    throw std::runtime_error("'" + LibraryPath + "' offers no plug-in");
  }
  FHost = {{clap::kVersionMajor, clap::kVersionMinor, clap::kVersionRevision},
           this, "Harmolo Test Host", "Kelvane", "", "1.0", GetExtension, RequestRestart, RequestProcess, RequestCallback};
  FPlugin = Factory->create_plugin(Factory, &FHost, FDescriptor->id);
  if (!FPlugin || !FPlugin->init(FPlugin)) {
    if (FPlugin) FPlugin->destroy(FPlugin);
    FEntry->deinit();
    throw std::runtime_error("'" + LibraryPath + "' could not create its plug-in");
  }
}

// Tears down in reverse order: stop processing, deactivate, destroy the plug-in, then deinit the
// entry.
TClapTestHost::~TClapTestHost() {
  if (FProcessing) StopProcessing();
  if (FActive) Deactivate();
  FPlugin->destroy(FPlugin);
  FEntry->deinit();
}

// A null Id is compared as an empty string, so it matches nothing and returns null.
const void* TClapTestHost::HostExtension(const char* Id) {
  const std::string S = Id ? Id : "";
  if (S == clap::kExtNotePorts) return &kNotePorts;
  if (S == clap::kExtParams) return &kParams;
  if (S == clap::kExtState) return &kState;
  if (S == clap::kExtGui) return &kGui;
  if (S == clap::kExtTimerSupport) return &kTimers;
  if (S == clap::kExtPosixFdSupport) return &kFds;
  return nullptr;
}

// The rate is kept so that TransportEvent can turn sample positions into seconds.
void TClapTestHost::Activate(double SampleRate, uint32_t MaxFrames) {
  if (!FPlugin->activate(FPlugin, SampleRate, 1, MaxFrames)) throw std::runtime_error("the plug-in refused to activate");
  FRate = SampleRate;
  FActive = true;
}
void TClapTestHost::Deactivate() {
  FPlugin->deactivate(FPlugin);
  FActive = false;
}
void TClapTestHost::StartProcessing() {
  if (!FPlugin->start_processing(FPlugin)) throw std::runtime_error("the plug-in refused to start processing");
  FProcessing = true;
}
void TClapTestHost::StopProcessing() {
  FPlugin->stop_processing(FPlugin);
  FProcessing = false;
}

// Each event is copied into its own byte vector; the vectors are handed over by the next Process
// or Flush.
void TClapTestHost::Add(const void* Event, size_t Size) {
  const auto* B = static_cast<const uint8_t*>(Event);
  FIn.emplace_back(B, B + Size);
}

void TClapTestHost::Note(uint32_t Frame, bool On, int Channel, int Key, double Velocity) {
  TClapEventNote E{};
  // A note_id of -1 carries no note id; velocity is on CLAP's 0..1 scale.
  E.header = {sizeof E, Frame, clap::kCoreEventSpace, On ? clap::kEventNoteOn : clap::kEventNoteOff, 0};
  E.note_id = -1;
  E.port_index = 0;
  E.channel = static_cast<int16_t>(Channel);
  E.key = static_cast<int16_t>(Key);
  E.velocity = Velocity;
  Add(&E, sizeof E);
}

void TClapTestHost::Choke(uint32_t Frame, int Channel, int Key) {
  TClapEventNote E{};
  E.header = {sizeof E, Frame, clap::kCoreEventSpace, clap::kEventNoteChoke, 0};
  E.note_id = -1;
  E.port_index = 0;
  E.channel = static_cast<int16_t>(Channel);
  E.key = static_cast<int16_t>(Key);
  Add(&E, sizeof E);
}

void TClapTestHost::Midi(uint32_t Frame, uint8_t Status, uint8_t Data1, uint8_t Data2) {
  TClapEventMidi E{};
  E.header = {sizeof E, Frame, clap::kCoreEventSpace, clap::kEventMidi, 0};
  E.data[0] = Status, E.data[1] = Data1, E.data[2] = Data2;
  Add(&E, sizeof E);
}

// The -1 fields make the change apply to the parameter as a whole, not to one note, port, channel
// or key.
void TClapTestHost::Param(uint32_t Frame, uint32_t Id, double Value) {
  TClapEventParamValue E{};
  E.header = {sizeof E, Frame, clap::kCoreEventSpace, clap::kEventParamValue, 0};
  E.param_id = Id;
  E.note_id = -1, E.port_index = -1, E.channel = -1, E.key = -1;
  E.value = Value;
  Add(&E, sizeof E);
}

namespace {
// Converts to fixed point: seconds = SamplePos / Rate and beats = seconds × Tempo / 60, each
// scaled by its factor and rounded. At 88200 samples, 44100 Hz and 120 bpm, that is 2 s and 4
// beats. The time signature is always 4/4.
TClapEventTransport TransportEvent(uint32_t Frame, bool Playing, double SamplePos, double Rate, double Tempo) {
  TClapEventTransport T{};
  T.header = {sizeof T, Frame, clap::kCoreEventSpace, clap::kEventTransport, 0};
  T.flags = clap::kTransportHasTempo | clap::kTransportHasSecondsTimeline | clap::kTransportHasBeatsTimeline |
            (Playing ? clap::kTransportIsPlaying : 0u);
  const double Seconds = SamplePos / Rate;
  T.song_pos_seconds = std::llround(Seconds * static_cast<double>(clap::kSecTimeFactor));
  T.song_pos_beats = std::llround(Seconds * Tempo / 60.0 * static_cast<double>(clap::kBeatTimeFactor));
  T.tempo = Tempo;
  T.tsig_num = 4, T.tsig_denom = 4;
  return T;
}
}  // namespace

// Queues a transport event inside the block, separate from the one Process passes at frame 0.
void TClapTestHost::TransportAt(uint32_t Frame, bool Playing, double SamplePos) {
  const TClapEventTransport T = TransportEvent(Frame, Playing, SamplePos, FRate, Transport.Tempo);
  Add(&T, sizeof T);
}

// Event i spans from its start to the next event's start, and the last one to the arena's end.
// Note events become MIDI-style bytes, with the channel in the low nibble and velocity scaled to
// 0..127 (0.5 gives 64). It copies and allocates, so it runs after the wrapped process() call.
std::vector<TClapTestHost::TOut> TClapTestHost::Collect() {
  std::vector<TOut> Out;
  for (size_t i = 0; i < FStarts.size(); ++i) {
    const size_t End = i + 1 < FStarts.size() ? FStarts[i + 1] : FArena.size();
    const std::vector<uint8_t> Bytes(FArena.begin() + static_cast<long>(FStarts[i]), FArena.begin() + static_cast<long>(End));
    const auto* H = reinterpret_cast<const TClapEventHeader*>(Bytes.data());
    TOut O{H->type, H->time};
    O.Flags = H->flags;
    O.Block = BlockIndex;
    if ((H->type == clap::kEventNoteOn || H->type == clap::kEventNoteOff) && Bytes.size() >= sizeof(TClapEventNote)) {
      const auto* N = reinterpret_cast<const TClapEventNote*>(H);
      O.Status = static_cast<uint8_t>((H->type == clap::kEventNoteOn ? 0x90 : 0x80) | (N->channel & 0x0F));
      O.Data1 = static_cast<uint8_t>(N->key);
      O.Data2 = static_cast<uint8_t>(std::lround(N->velocity * 127));
    } else if (H->type == clap::kEventMidi && Bytes.size() >= sizeof(TClapEventMidi)) {
      const auto* M = reinterpret_cast<const TClapEventMidi*>(H);
      O.Status = M->data[0], O.Data1 = M->data[1], O.Data2 = M->data[2];
    } else if (H->type == clap::kEventParamValue && Bytes.size() >= sizeof(TClapEventParamValue)) {
      const auto* P = reinterpret_cast<const TClapEventParamValue*>(H);
      O.ParamId = P->param_id, O.Value = P->value;
    } else if ((H->type == clap::kEventParamGestureBegin || H->type == clap::kEventParamGestureEnd) &&
               Bytes.size() >= sizeof(TClapEventParamGesture)) {
      O.ParamId = reinterpret_cast<const TClapEventParamGesture*>(H)->param_id;
    }
    Out.push_back(O);
  }
  return Out;
}

// Cleared and reserved before each call, so OutPush's capacity checks bound what the plug-in may
// push; OutRoom is read afresh each time.
TOutList TClapTestHost::OutList() {
  FArena.clear();
  FStarts.clear();
  FArena.reserve(kArenaBytes);
  FStarts.reserve(kArenaEvents);
  return {{nullptr, OutPush}, &FArena, &FStarts, OutRoom};
}

// The stable sort keeps events on the same frame in the order they were added. Afterwards the
// queue is cleared and steady time advances by Frames, but the song position advances only while
// playing. BlockIndex is stamped on each output before it is incremented.
std::vector<TClapTestHost::TOut> TClapTestHost::Process(uint32_t Frames) {
  if (!FActive) Activate();
  if (!FProcessing) StartProcessing();
  std::stable_sort(FIn.begin(), FIn.end(), [](const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
    return reinterpret_cast<const TClapEventHeader*>(A.data())->time < reinterpret_cast<const TClapEventHeader*>(B.data())->time;
  });
  TInList In{{nullptr, InSize, InGet}, &FIn};
  TOutList Out = OutList();
  const TClapEventTransport T = TransportEvent(0, Transport.Playing, Transport.SamplePos, FRate, Transport.Tempo);
  TClapProcess P{};
  P.steady_time = FSteadyTime;
  P.frames_count = Frames;
  P.transport = Transport.Present ? &T : nullptr;
  P.in_events = &In.List;
  P.out_events = &Out.List;
  // Run is built before AroundProcess is called, so only the process() call itself runs inside the
  // wrapper.
  const std::function<void()> Run = [&] { FPlugin->process(FPlugin, &P); };
  if (AroundProcess)
    AroundProcess(Run);
  else
    Run();
  FIn.clear();
  FSteadyTime += Frames;
  if (Transport.Playing) Transport.SamplePos += Frames;
  std::vector<TOut> Result = Collect();
  ++BlockIndex;
  return Result;
}

// BlockIndex is not advanced, so flushed outputs carry the index of the next block.
std::vector<TClapTestHost::TOut> TClapTestHost::Flush() {
  const auto* Params = Extension<TClapPluginParams>(clap::kExtParams);
  TInList In{{nullptr, InSize, InGet}, &FIn};
  TOutList Out = OutList();
  Params->flush(FPlugin, &In.List, &Out.List);
  FIn.clear();
  return Collect();
}

uint32_t TClapTestHost::ParamCount() { return Extension<TClapPluginParams>(clap::kExtParams)->count(FPlugin); }

TClapParamInfo TClapTestHost::ParamInfo(uint32_t Index) {
  TClapParamInfo Info{};
  if (!Extension<TClapPluginParams>(clap::kExtParams)->get_info(FPlugin, Index, &Info))
    throw std::runtime_error("no parameter " + std::to_string(Index));
  return Info;
}

// Stays NaN if the plug-in does not write a value; the result of get_value is not checked.
double TClapTestHost::ParamValue(uint32_t Id) {
  double V = NAN;
  Extension<TClapPluginParams>(clap::kExtParams)->get_value(FPlugin, Id, &V);
  return V;
}

// The buffer is zeroed and 64 bytes long; a refused conversion yields "(none)".
std::string TClapTestHost::ValueToText(uint32_t Id, double Value) {
  char Text[64] = {};
  if (!Extension<TClapPluginParams>(clap::kExtParams)->value_to_text(FPlugin, Id, Value, Text, sizeof Text)) return "(none)";
  return Text;
}

bool TClapTestHost::TextToValue(uint32_t Id, const std::string& Text, double& Value) {
  return Extension<TClapPluginParams>(clap::kExtParams)->text_to_value(FPlugin, Id, Text.c_str(), &Value);
}

// The plug-in sees at most Step bytes accepted per write.
std::vector<uint8_t> TClapTestHost::SaveState(size_t Step) {
  std::vector<uint8_t> Bytes;
  TOutStream S{{nullptr, StreamWrite}, &Bytes, Step};
  if (!Extension<TClapPluginState>(clap::kExtState)->save(FPlugin, &S.Stream)) throw std::runtime_error("the plug-in saved no state");
  return Bytes;
}

bool TClapTestHost::LoadState(const std::vector<uint8_t>& Bytes, size_t Step) {
  TIn S{{nullptr, StreamRead}, &Bytes, 0, Step};
  return Extension<TClapPluginState>(clap::kExtState)->load(FPlugin, &S.Stream);
}

// Calls on_main_thread once for each request counted since the last pump.
void TClapTestHost::PumpMainThread() {
  for (; FCallbacksDue > 0; --FCallbacksDue) FPlugin->on_main_thread(FPlugin);
}

// Iterates over a copy of Timers, so a plug-in that registers or unregisters timers inside
// on_timer does not disturb the loop. Without timer support it does nothing.
void TClapTestHost::FireTimers() {
  const auto* Timer = Extension<TClapPluginTimerSupport>(clap::kExtTimerSupport);
  if (!Timer) return;
  for (uint32_t Id : std::vector<uint32_t>(Timers)) Timer->on_timer(FPlugin, Id);
}

// The CLAP build is expected beside the test executable.
std::string HarmoloClapPath() { return ExecutableFolder() + "/Harmolo.clap"; }
