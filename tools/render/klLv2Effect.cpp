/*
 * Loads an LV2 bundle through lilv and presents its plug-in to the render host as a VST 2 effect
 * record. Construction finds the plug-in, sorts its ports into input controls, audio ports and two
 * atom ports, then instantiates it. A sample-rate change re-instantiates it, carrying state across
 * through the plug-in's state interface. Each Process writes a time position and the queued MIDI
 * into the input atom sequence, runs the plug-in, and forwards the MIDI it wrote back through the
 * host callback. Controls and atom buffers are connected by address, so their storage must stay
 * put while an instance exists.
 */
#include "klLv2Effect.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Room for a block's events each way, as hosts size their atom buffers.
constexpr size_t kAtomBufferSize = 64 * 1024;
// Outgoing MIDI events past this many in one block are not forwarded.
constexpr int kMaxMidiOut = 4096;

class TUridMap {
public:
  // A linear search, so the same URI always gets the same ID. IDs start at 1 because 0 means no
  // URID in LV2, so the first URI mapped gets 1.
  LV2_URID Map(const char* Uri) {
    for (size_t i = 0; i < FUris.size(); ++i)
      if (FUris[i] == Uri) return static_cast<LV2_URID>(i + 1);
    FUris.emplace_back(Uri);
    return static_cast<LV2_URID>(FUris.size());
  }
  // IDs never handed out give null.
  const char* Unmap(LV2_URID Id) const { return Id >= 1 && Id <= FUris.size() ? FUris[Id - 1].c_str() : nullptr; }
  static LV2_URID MapThunk(LV2_URID_Map_Handle H, const char* Uri) { return static_cast<TUridMap*>(H)->Map(Uri); }
  static const char* UnmapThunk(LV2_URID_Unmap_Handle H, LV2_URID Id) { return static_cast<TUridMap*>(H)->Unmap(Id); }

private:
  std::vector<std::string> FUris;
};

// One input control port. Value is the float the plug-in reads, connected by address in
// Instantiate.
struct TPort {
  uint32_t Index = 0;
  std::string Name;
  float Min = 0, Max = 1, Default = 0;
  float Value = 0;
  bool Integer = false;
};

class TLv2Effect {
public:
  TLv2Effect(const std::string& Bundle, TVstHostCallback Host);
  ~TLv2Effect();
  TVstEffect* Effect() { return &FEffect; }

private:
  static TLv2Effect* Of(TVstEffect* E) { return static_cast<TLv2Effect*>(E->object); }
  static intptr_t KLVST_CALL DispatchThunk(TVstEffect* E, int32_t Op, int32_t Index, intptr_t Value, void* Ptr, float Opt);
  static void KLVST_CALL ProcessThunk(TVstEffect* E, float** In, float** Out, int32_t Frames);
  static void KLVST_CALL SetParameterThunk(TVstEffect* E, int32_t Index, float Value);
  static float KLVST_CALL GetParameterThunk(TVstEffect* E, int32_t Index);

  intptr_t Dispatch(int32_t Op, int32_t Index, intptr_t Value, void* Ptr, float Opt);
  void FindPlugin(const std::string& Bundle);
  void ReadPorts();
  void Instantiate(double Rate);
  void Release();
  std::vector<uint8_t> SaveState();
  void RestoreState(const std::vector<uint8_t>& Bytes);
  void Process(float** Outputs, int32_t Frames);
  void ForgePosition(LV2_Atom_Forge& Forge, const TVstTimeInfo* Time);
  intptr_t Text(char* Out, size_t Size, const std::string& S);

  TVstHostCallback FHost;
  TVstEffect FEffect{};
  LilvWorld* FWorld = nullptr;
  const LilvPlugin* FPlugin = nullptr;
  LilvInstance* FInstance = nullptr;
  TUridMap FUrids;
  LV2_URID_Map FMap{&FUrids, &TUridMap::MapThunk};
  LV2_URID_Unmap FUnmap{&FUrids, &TUridMap::UnmapThunk};
  LV2_Feature FMapFeature{LV2_URID__map, &FMap};
  LV2_Feature FUnmapFeature{LV2_URID__unmap, &FUnmap};
  // Null-terminated, as an LV2 feature list must be.
  const LV2_Feature* FFeatures[3] = {&FMapFeature, &FUnmapFeature, nullptr};

  // Filled only by ReadPorts before the first Instantiate. Resizing it later would leave the
  // plug-in reading Values that had moved.
  std::vector<TPort> FControls;
  // The last atom input and output ports found; 0 when the plug-in has none.
  uint32_t FEventsPort = 0, FMidiOutPort = 0;
  std::vector<uint32_t> FAudioPorts;
  // Receives audio for ports the host gives no buffer.
  std::vector<float> FScratch;
  double FRate = 44100;
  bool FActive = false;
  std::string FName, FVendor;
  std::vector<uint8_t> FChunk;  // handed out by effGetChunk until the next call
  std::vector<TVstMidiEvent> FPendingIn;
  alignas(8) uint8_t FIn[kAtomBufferSize];
  alignas(8) uint8_t FOut[kAtomBufferSize];
  // What the plug-in was last told of the transport: hosts send a position when it changes.
  bool FToldRolling = false;
  double FExpectedFrame = -1;
  TVstMidiEvent FMidiOut[kMaxMidiOut];
};

std::string BundleUri(const std::string& Path) {
  std::string P = Path;
  if (P.empty() || P.back() != '/') P += '/';
  return "file://" + P;
}

TLv2Effect::TLv2Effect(const std::string& Bundle, TVstHostCallback Host) : FHost(Host) {
  FWorld = lilv_world_new();
  // FindPlugin sets FPlugin, which ReadPorts needs. Instantiate comes last so it can connect the
  // ports just read. Failures propagate as std::runtime_error.
  FindPlugin(Bundle);
  ReadPorts();
  FEffect.magic = vst::kEffectMagic;
  FEffect.object = this;
  FEffect.dispatcher = &DispatchThunk;
  FEffect.process = &ProcessThunk;
  FEffect.processReplacing = &ProcessThunk;
  FEffect.setParameter = &SetParameterThunk;
  FEffect.getParameter = &GetParameterThunk;
  FEffect.numPrograms = 1;
  FEffect.numParams = static_cast<int32_t>(FControls.size());
  FEffect.numOutputs = static_cast<int32_t>(FAudioPorts.size());
  FEffect.flags = 0x10 | 0x20 | 0x100;  // replacing, chunks, synth
  Instantiate(FRate);
}

TLv2Effect::~TLv2Effect() {
  Release();
  lilv_world_free(FWorld);
}

void TLv2Effect::FindPlugin(const std::string& Bundle) {
  LilvNode* Uri = lilv_new_uri(FWorld, BundleUri(Bundle).c_str());
  lilv_world_load_bundle(FWorld, Uri);
  const LilvPlugins* All = lilv_world_get_all_plugins(FWorld);
  LILV_FOREACH(plugins, i, All) {
    const LilvPlugin* P = lilv_plugins_get(All, i);
    // If the bundle holds several plug-ins, the last one listed wins.
    if (lilv_node_equals(lilv_plugin_get_bundle_uri(P), Uri)) FPlugin = P;
  }
  lilv_node_free(Uri);
  if (!FPlugin) throw std::runtime_error("'" + Bundle + "' holds no LV2 plug-in");
  LilvNode* Name = lilv_plugin_get_name(FPlugin);
  // A plug-in without a name or author gets an empty string.
  FName = Name ? lilv_node_as_string(Name) : "";
  lilv_node_free(Name);
  LilvNode* Author = lilv_plugin_get_author_name(FPlugin);
  FVendor = Author ? lilv_node_as_string(Author) : "";
  lilv_node_free(Author);
}

void TLv2Effect::ReadPorts() {
  LilvNode* Control = lilv_new_uri(FWorld, LV2_CORE__ControlPort);
  LilvNode* Input = lilv_new_uri(FWorld, LV2_CORE__InputPort);
  LilvNode* Audio = lilv_new_uri(FWorld, LV2_CORE__AudioPort);
  LilvNode* Atom = lilv_new_uri(FWorld, LV2_ATOM__AtomPort);
  LilvNode* Integer = lilv_new_uri(FWorld, LV2_CORE__integer);
  const uint32_t Count = lilv_plugin_get_num_ports(FPlugin);
  for (uint32_t i = 0; i < Count; ++i) {
    const LilvPort* Port = lilv_plugin_get_port_by_index(FPlugin, i);
    const bool IsInput = lilv_port_is_a(FPlugin, Port, Input);
    // Only input controls become parameters and output controls are ignored. Audio ports are
    // collected whatever their direction.
    if (lilv_port_is_a(FPlugin, Port, Control) && IsInput) {
      TPort P;
      P.Index = i;
      LilvNode* Name = lilv_port_get_name(FPlugin, Port);
      P.Name = lilv_node_as_string(Name);
      lilv_node_free(Name);
      LilvNode *Def = nullptr, *Min = nullptr, *Max = nullptr;
      lilv_port_get_range(FPlugin, Port, &Def, &Min, &Max);
      P.Default = Def ? lilv_node_as_float(Def) : 0;
      P.Min = Min ? lilv_node_as_float(Min) : 0;
      // Missing bounds default to the range 0..1, and a missing default to 0, which is also the
      // starting value.
      P.Max = Max ? lilv_node_as_float(Max) : 1;
      P.Value = P.Default;
      P.Integer = lilv_port_has_property(FPlugin, Port, Integer);
      lilv_node_free(Def), lilv_node_free(Min), lilv_node_free(Max);
      FControls.push_back(P);
    } else if (lilv_port_is_a(FPlugin, Port, Audio)) {
      FAudioPorts.push_back(i);
    } else if (lilv_port_is_a(FPlugin, Port, Atom)) {
      (IsInput ? FEventsPort : FMidiOutPort) = i;
    }
  }
  for (LilvNode* N : {Control, Input, Audio, Atom, Integer}) lilv_node_free(N);
}

void TLv2Effect::Instantiate(double Rate) {
  std::vector<uint8_t> State;
  // State is saved from the old instance before Release frees it, then restored into the new one
  // after its ports are connected.
  if (FInstance) State = SaveState();
  Release();
  FRate = Rate;
  FInstance = lilv_plugin_instantiate(FPlugin, Rate, FFeatures);
  if (!FInstance) throw std::runtime_error("the LV2 plug-in could not be instantiated");
  for (TPort& P : FControls) lilv_instance_connect_port(FInstance, P.Index, &P.Value);
  lilv_instance_connect_port(FInstance, FEventsPort, FIn);
  lilv_instance_connect_port(FInstance, FMidiOutPort, FOut);
  if (!State.empty()) RestoreState(State);
  // Forgets what the old instance was told, so the first block of the new one sends a position.
  FToldRolling = false;
  FExpectedFrame = -1;
}

void TLv2Effect::Release() {
  if (!FInstance) return;
  // An active instance is deactivated before it is freed; the instance that follows starts
  // inactive.
  if (FActive) lilv_instance_deactivate(FInstance);
  FActive = false;
  lilv_instance_free(FInstance);
  FInstance = nullptr;
}

// ---- state through the plug-in's state interface -----------------------------------------

struct TStateCall {
  // Passed as the state handle so the C callbacks, which take no captures, can reach the URID map
  // and the byte buffers.
  TUridMap* Urids;
  std::vector<uint8_t>* Bytes;
  const std::vector<uint8_t>* In;
};

std::vector<uint8_t> TLv2Effect::SaveState() {
  auto* Iface = static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(FInstance, LV2_STATE__interface));
  std::vector<uint8_t> Bytes;
  if (!Iface) return Bytes;
  TStateCall Call{&FUrids, &Bytes, nullptr};
  auto Store = [](LV2_State_Handle H, uint32_t, const void* Value, size_t Size, uint32_t, uint32_t) {
    auto* C = static_cast<TStateCall*>(H);
    const auto* B = static_cast<const uint8_t*>(Value);
    // Each store replaces the buffer whatever its key, so the saved chunk is the last value the
    // plug-in stores. A plug-in with no state interface gives an empty chunk.
    C->Bytes->assign(B, B + Size);
    return LV2_STATE_SUCCESS;
  };
  Iface->save(lilv_instance_get_handle(FInstance), Store, &Call, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, FFeatures);
  return Bytes;
}

void TLv2Effect::RestoreState(const std::vector<uint8_t>& Bytes) {
  auto* Iface = static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(FInstance, LV2_STATE__interface));
  if (!Iface) return;
  TStateCall Call{&FUrids, nullptr, &Bytes};
  auto Retrieve = [](LV2_State_Handle H, uint32_t, size_t* Size, uint32_t* Type, uint32_t* Flags) -> const void* {
    auto* C = static_cast<TStateCall*>(H);
    *Size = C->In->size();
    *Type = C->Urids->Map(LV2_ATOM__Chunk);
    *Flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return C->In->data();
  };
  Iface->restore(lilv_instance_get_handle(FInstance), Retrieve, &Call, 0, FFeatures);
}

// ---- the effect record -------------------------------------------------------------------

intptr_t TLv2Effect::Text(char* Out, size_t Size, const std::string& S) {
  if (!Out) return 0;
  std::snprintf(Out, Size, "%s", S.c_str());
  return 1;
}

intptr_t TLv2Effect::Dispatch(int32_t Op, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
  const bool Param = Index >= 0 && Index < static_cast<int32_t>(FControls.size());
  switch (Op) {
    case vst::effClose: delete this; return 1;
    case vst::effGetParamName: return Param ? Text(static_cast<char*>(Ptr), 32, FControls[Index].Name) : 0;
    case vst::effGetParamLabel: return Text(static_cast<char*>(Ptr), 8, "");
    case vst::effGetParamDisplay:
      // Truncated to a whole number: 5.7 shows as 5.
      return Param ? Text(static_cast<char*>(Ptr), 8, std::to_string(static_cast<int>(FControls[Index].Value))) : 0;
    case vst::effGetParameterProperties: {
      if (!Param || !Ptr) return 0;
      auto* P = static_cast<TVstParameterProperties*>(Ptr);
      *P = TVstParameterProperties{};
      P->minInteger = static_cast<int32_t>(FControls[Index].Min);
      P->maxInteger = static_cast<int32_t>(FControls[Index].Max);
      return 1;
    }
    case vst::effSetSampleRate:
      // Only a new positive rate rebuilds the instance; the same rate does nothing.
      if (Opt > 0 && Opt != FRate) Instantiate(Opt);
      return 0;
    case vst::effMainsChanged:
      // Repeated calls with the same state change nothing.
      if (Value && !FActive) lilv_instance_activate(FInstance);
      if (!Value && FActive) lilv_instance_deactivate(FInstance);
      FActive = Value != 0;
      return 0;
    case vst::effProcessEvents: {
      const auto* Events = static_cast<const TVstEvents*>(Ptr);
      for (int32_t i = 0; Events && i < Events->numEvents; ++i)
        if (Events->events[i]->type == vst::kVstMidiType)
          FPendingIn.push_back(*reinterpret_cast<const TVstMidiEvent*>(Events->events[i]));
      return 1;
    }
    case vst::effGetChunk:
      if (!Ptr) return 0;
      // The pointer holds until the next effGetChunk or effClose.
      FChunk = SaveState();
      *static_cast<void**>(Ptr) = FChunk.data();
      return static_cast<intptr_t>(FChunk.size());
    case vst::effSetChunk:
      if (Ptr && Value > 0) RestoreState(std::vector<uint8_t>(static_cast<uint8_t*>(Ptr), static_cast<uint8_t*>(Ptr) + Value));
      return 0;
    case vst::effGetEffectName: return Text(static_cast<char*>(Ptr), 32, FName);
    case vst::effGetProductString: return Text(static_cast<char*>(Ptr), 64, FName);
    case vst::effGetVendorString: return Text(static_cast<char*>(Ptr), 64, FVendor);
    default: return 0;
  }
}

intptr_t KLVST_CALL TLv2Effect::DispatchThunk(TVstEffect* E, int32_t Op, int32_t Index, intptr_t Value, void* Ptr,
                                              float Opt) {
  return Of(E)->Dispatch(Op, Index, Value, Ptr, Opt);
}

void KLVST_CALL TLv2Effect::ProcessThunk(TVstEffect* E, float**, float** Out, int32_t Frames) {
  Of(E)->Process(Out, Frames);
}

// The host's normalised value onto the port's range, as the VST 2 edition maps it.
void KLVST_CALL TLv2Effect::SetParameterThunk(TVstEffect* E, int32_t Index, float Value) {
  TLv2Effect* Self = Of(E);
  if (Index < 0 || Index >= static_cast<int32_t>(Self->FControls.size())) return;
  TPort& P = Self->FControls[Index];
  const float N = std::clamp(Value, 0.0f, 1.0f);
  // A port of 0..11 with N 0.5 gets 5.5, which the plug-in reads at its next run.
  P.Value = P.Min + N * (P.Max - P.Min);
}

float KLVST_CALL TLv2Effect::GetParameterThunk(TVstEffect* E, int32_t Index) {
  TLv2Effect* Self = Of(E);
  if (Index < 0 || Index >= static_cast<int32_t>(Self->FControls.size())) return 0;
  const TPort& P = Self->FControls[Index];
  // The inverse mapping; an empty range gives 0.
  return P.Max != P.Min ? (P.Value - P.Min) / (P.Max - P.Min) : 0;
}

// ---- one block ---------------------------------------------------------------------------

void TLv2Effect::ForgePosition(LV2_Atom_Forge& Forge, const TVstTimeInfo* Time) {
  const bool Rolling = Time && (Time->flags & vst::kVstTransportPlaying);
  const double Frame = Time ? Time->samplePos : 0;
  // Nothing is sent while the rolling state is unchanged and this block starts where the last one
  // ended. A rolling 512-frame block from 0 expects 512 next.
  if (Rolling == FToldRolling && Frame == FExpectedFrame) return;
  LV2_Atom_Forge_Frame Object;
  // Placed at frame 0, ahead of any MIDI in the block.
  lv2_atom_forge_frame_time(&Forge, 0);
  lv2_atom_forge_object(&Forge, &Object, 0, FUrids.Map(LV2_TIME__Position));
  lv2_atom_forge_key(&Forge, FUrids.Map(LV2_TIME__frame));
  lv2_atom_forge_long(&Forge, static_cast<int64_t>(Frame));
  lv2_atom_forge_key(&Forge, FUrids.Map(LV2_TIME__speed));
  lv2_atom_forge_float(&Forge, Rolling ? 1.0f : 0.0f);
  // Tempo goes in only when the host gave a time record.
  if (Time) {
    lv2_atom_forge_key(&Forge, FUrids.Map(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&Forge, static_cast<float>(Time->tempo));
  }
  lv2_atom_forge_pop(&Forge, &Object);
  FToldRolling = Rolling;
}

void TLv2Effect::Process(float** Outputs, int32_t Frames) {
  const auto* Time = reinterpret_cast<const TVstTimeInfo*>(FHost(&FEffect, vst::audioMasterGetTime, 0, 2, nullptr, 0));
  LV2_Atom_Forge Forge;
  lv2_atom_forge_init(&Forge, &FMap);
  lv2_atom_forge_set_buffer(&Forge, FIn, sizeof FIn);
  LV2_Atom_Forge_Frame Sequence;
  lv2_atom_forge_sequence_head(&Forge, &Sequence, 0);
  ForgePosition(Forge, Time);
  // Sorted by frame because an atom sequence must run in time order. The sort is stable, so events
  // at one frame keep their arrival order.
  std::stable_sort(FPendingIn.begin(), FPendingIn.end(),
                   [](const TVstMidiEvent& A, const TVstMidiEvent& B) { return A.deltaFrames < B.deltaFrames; });
  const LV2_URID Midi = FUrids.Map(LV2_MIDI__MidiEvent);
  for (const TVstMidiEvent& M : FPendingIn) {
    const uint8_t Kind = M.midiData[0] & 0xF0;
    // Program change and channel pressure carry one data byte; every other status carries two.
    const uint32_t Size = (Kind == 0xC0 || Kind == 0xD0) ? 2 : 3;
    lv2_atom_forge_frame_time(&Forge, M.deltaFrames);
    lv2_atom_forge_atom(&Forge, Size, Midi);
    lv2_atom_forge_write(&Forge, M.midiData, Size);
  }
  FPendingIn.clear();
  lv2_atom_forge_pop(&Forge, &Sequence);

  auto* Out = reinterpret_cast<LV2_Atom_Sequence*>(FOut);
  // The output sequence's size is set to its capacity, telling the plug-in how much room it may
  // fill.
  Out->atom.type = 0;
  Out->atom.size = sizeof FOut - sizeof(LV2_Atom);
  // Holds at least one frame, so even a zero-frame block connects a buffer that exists.
  FScratch.assign(static_cast<size_t>(std::max(Frames, 1)), 0.0f);
  for (size_t c = 0; c < FAudioPorts.size(); ++c)
    lilv_instance_connect_port(FInstance, FAudioPorts[c], Outputs && Outputs[c] ? Outputs[c] : FScratch.data());
  lilv_instance_run(FInstance, static_cast<uint32_t>(Frames));
  // Where the next block should start: samplePos plus Frames while rolling, and samplePos alone
  // when stopped.
  FExpectedFrame = (Time ? Time->samplePos : 0) + (FToldRolling ? Frames : 0);

  int Count = 0;
  LV2_ATOM_SEQUENCE_FOREACH(Out, Event) {
    // Only MIDI events pass, with at most three bytes copied from each.
    if (Event->body.type != Midi || Count == kMaxMidiOut) continue;
    TVstMidiEvent& M = FMidiOut[Count++];
    M = TVstMidiEvent{};
    M.type = vst::kVstMidiType;
    M.byteSize = sizeof(TVstMidiEvent);
    M.deltaFrames = static_cast<int32_t>(Event->time.frames);
    std::memcpy(M.midiData, &Event->body + 1, std::min<uint32_t>(Event->body.size, 3));
  }
  if (Count == 0) return;
  // The list lives only for this call, so the host has to take the events before
  // audioMasterProcessEvents returns.
  std::vector<uint8_t> List(sizeof(TVstEvents) + sizeof(TVstEvent*) * static_cast<size_t>(Count));
  auto* Events = reinterpret_cast<TVstEvents*>(List.data());
  Events->numEvents = Count;
  for (int i = 0; i < Count; ++i) Events->events[i] = reinterpret_cast<TVstEvent*>(&FMidiOut[i]);
  FHost(&FEffect, vst::audioMasterProcessEvents, 0, 0, Events, 0);
}

// ---- the entry ---------------------------------------------------------------------------

std::string GBundle;

// Each call builds a new effect from the bundle last given to Lv2BundleEntry.
TVstEffect* KLVST_CALL Entry(TVstHostCallback Host) { return (new TLv2Effect(GBundle, Host))->Effect(); }

}  // namespace

bool IsLv2Bundle(const std::string& Path) {
  std::string P = Path;
  while (P.size() > 1 && P.back() == '/') P.pop_back();
  struct stat S {};
  // True only for an existing directory whose name has at least one character before .lv2.
  return P.size() > 4 && P.compare(P.size() - 4, 4, ".lv2") == 0 && stat(P.c_str(), &S) == 0 && S_ISDIR(S.st_mode);
}

TLv2BundleEntry Lv2BundleEntry(const std::string& Path) {
  char Resolved[4096];
  // realpath makes the path absolute so BundleUri builds an absolute file URI; if it fails, the
  // path is used as given.
  GBundle = realpath(Path.c_str(), Resolved) ? Resolved : Path;
  return &Entry;
}
