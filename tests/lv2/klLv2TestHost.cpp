/*
 * Loads an LV2 bundle with lilv, instantiates the plug-in whose bundle URI matches it, and wires
 * its ports to buffers the host owns. Map hands out URIDs as 1-based positions in FUris; the map
 * and unmap features, atom forging and the state calls all share that table. Prepare forges the
 * input sequence and resets the output room, RunPrepared reconnects and copies the controls before
 * running, and Run decodes the output. State travels through lilv (files, presets, port values via
 * the two callbacks below) or straight through the plug-in's state interface as one chunk.
 */
#include "klLv2TestHost.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "klPluginLibrary.h"
#include "klTestHost.h"

namespace {

// lilv's port-value setter during restore: only 4-byte Float values are taken, every control port
// whose symbol matches gets the value in Controls, and an unknown symbol is ignored.
void SetPortValue(const char* Symbol, void* User, const void* Value, uint32_t Size, uint32_t Type) {
  auto* Host = static_cast<TLv2TestHost*>(User);
  if (Size != sizeof(float) || Type != Host->Map(LV2_ATOM__Float)) return;
  for (size_t i = 0; i < Host->ControlPorts.size(); ++i) {
    const LilvPort* Port = lilv_plugin_get_port_by_index(Host->Plugin(), Host->ControlPorts[i]);
    if (std::strcmp(lilv_node_as_string(lilv_port_get_symbol(Host->Plugin(), Port)), Symbol) == 0)
      Host->Controls[i] = *static_cast<const float*>(Value);
  }
}

// lilv's port-value getter when saving: hands out a pointer into Controls, so Controls must not be
// resized while lilv reads it; an unknown symbol yields nullptr.
const void* GetPortValue(const char* Symbol, void* User, uint32_t* Size, uint32_t* Type) {
  auto* Host = static_cast<TLv2TestHost*>(User);
  for (size_t i = 0; i < Host->ControlPorts.size(); ++i) {
    const LilvPort* Port = lilv_plugin_get_port_by_index(Host->Plugin(), Host->ControlPorts[i]);
    if (std::strcmp(lilv_node_as_string(lilv_port_get_symbol(Host->Plugin(), Port)), Symbol) == 0) {
      *Size = sizeof(float);
      *Type = Host->Map(LV2_ATOM__Float);
      return &Host->Controls[i];
    }
  }
  return nullptr;
}
}  // namespace

std::string HarmoloBundlePath() {
  const std::string Library = HarmoloLibraryPath();
  // The folder of the library, slash kept, plus the relative bundle path: "/b/lib/libh.so" gives
  // "/b/lib/../lv2/Harmolo.lv2"; with no slash, npos + 1 wraps to 0 and only "../lv2/Harmolo.lv2"
  // remains.
  return Library.substr(0, Library.find_last_of('/') + 1) + "../lv2/Harmolo.lv2";
}

TLv2TestHost::TLv2TestHost(const std::string& Bundle, double Rate, TControlLayout Layout)
    : FIn(kAtomBytes / 8), FOut(kAtomBytes / 8), FOutSequence(reinterpret_cast<LV2_Atom_Sequence*>(FOut.data())) {
  // Mapped first, so these cached ids are ready for RunBlock, which writes events without the
  // forge.
  FSequenceType = Map(LV2_ATOM__Sequence);
  FMidiEventType = Map(LV2_MIDI__MidiEvent);
  FWorld = lilv_world_new();
  LilvNode* Uri = lilv_new_file_uri(FWorld, nullptr, (Bundle + "/").c_str());
  lilv_world_load_bundle(FWorld, Uri);
  const LilvPlugins* All = lilv_world_get_all_plugins(FWorld);
  // If several plug-ins share the bundle, the last match is kept.
  LILV_FOREACH(plugins, i, All)
  if (lilv_node_equals(lilv_plugin_get_bundle_uri(lilv_plugins_get(All, i)), Uri)) FPlugin = lilv_plugins_get(All, i);
  lilv_node_free(Uri);
  if (!FPlugin) throw std::runtime_error("no plug-in in " + Bundle);
  LV2_Feature MapFeature{LV2_URID__map, &FMap}, UnmapFeature{LV2_URID__unmap, &FUnmap};
  const LV2_Feature* Features[] = {&MapFeature, &UnmapFeature, nullptr};
  FInstance = lilv_plugin_instantiate(FPlugin, Rate, Features);
  if (!FInstance) throw std::runtime_error("the plug-in did not instantiate");
  LilvNode* Control = lilv_new_uri(FWorld, LV2_CORE__ControlPort);
  LilvNode* Input = lilv_new_uri(FWorld, LV2_CORE__InputPort);
  LilvNode* Atom = lilv_new_uri(FWorld, LV2_ATOM__AtomPort);
  LilvNode* Audio = lilv_new_uri(FWorld, LV2_CORE__AudioPort);
  bool Left = true;
  // Control ports record their index and default (0 without one); atom inputs become the events
  // port, other atom ports the MIDI output; the first audio port gets Left and each later one
  // Right.
  for (uint32_t i = 0; i < lilv_plugin_get_num_ports(FPlugin); ++i) {
    const LilvPort* Port = lilv_plugin_get_port_by_index(FPlugin, i);
    if (lilv_port_is_a(FPlugin, Port, Control)) {
      LilvNode* Def = nullptr;
      lilv_port_get_range(FPlugin, Port, &Def, nullptr, nullptr);
      ControlPorts.push_back(i);
      Controls.push_back(Def ? lilv_node_as_float(Def) : 0);
      lilv_node_free(Def);
    } else if (lilv_port_is_a(FPlugin, Port, Atom)) {
      (lilv_port_is_a(FPlugin, Port, Input) ? FEventsPort : FMidiOutPort) = i;
    } else if (lilv_port_is_a(FPlugin, Port, Audio)) {
      lilv_instance_connect_port(FInstance, i, Left ? FAudio->Left : FAudio->Right);
      Left = false;
    }
  }
  for (LilvNode* N : {Control, Input, Atom, Audio}) lilv_node_free(N);
  // With OwnRecords each control is connected to a 64-byte record, so PutControls must copy
  // Controls into them before every run.
  if (Layout == TControlLayout::OwnRecords) FPortRecords.resize(Controls.size());
  for (size_t i = 0; i < ControlPorts.size(); ++i)
    lilv_instance_connect_port(FInstance, ControlPorts[i], FPortRecords.empty() ? &Controls[i] : &FPortRecords[i].Value);
  // Connections and control values are in place before activation.
  PutControls();
  ConnectEvents(FIn.data());
  lilv_instance_connect_port(FInstance, FMidiOutPort, FOut.data());
  lilv_instance_activate(FInstance);
}

TLv2TestHost::~TLv2TestHost() {
  // The instance goes before the world it was made from.
  lilv_instance_deactivate(FInstance);
  lilv_instance_free(FInstance);
  lilv_world_free(FWorld);
}

// Linear search; a repeated URI returns its existing id, and ids start at 1, so 0 is never issued.
// The first URI mapped gets 1.
LV2_URID TLv2TestHost::Map(const char* Uri) {
  for (size_t i = 0; i < FUris.size(); ++i)
    if (FUris[i] == Uri) return static_cast<LV2_URID>(i + 1);
  FUris.emplace_back(Uri);
  return static_cast<LV2_URID>(FUris.size());
}
LV2_URID TLv2TestHost::MapThunk(LV2_URID_Map_Handle H, const char* Uri) { return static_cast<TLv2TestHost*>(H)->Map(Uri); }
const char* TLv2TestHost::UnmapThunk(LV2_URID_Unmap_Handle H, LV2_URID Id) {
  auto* Self = static_cast<TLv2TestHost*>(H);
  // Ids outside 1..FUris.size(), 0 included, unmap to nullptr.
  return Id >= 1 && Id <= Self->FUris.size() ? Self->FUris[Id - 1].c_str() : nullptr;
}

void TLv2TestHost::Prepare(const std::vector<TLv2Midi>& In, const TPosition* Position) {
  LV2_Atom_Forge Forge;
  lv2_atom_forge_init(&Forge, &FMap);
  // The forge gets the whole buffer in bytes: FIn.size() * 8 = 65536.
  lv2_atom_forge_set_buffer(&Forge, reinterpret_cast<uint8_t*>(FIn.data()), FIn.size() * 8);
  LV2_Atom_Forge_Frame Sequence;
  lv2_atom_forge_sequence_head(&Forge, &Sequence, 0);
  auto ForgePosition = [&](int64_t At) {
    LV2_Atom_Forge_Frame Object;
    lv2_atom_forge_frame_time(&Forge, At);
    lv2_atom_forge_object(&Forge, &Object, 0, Map(LV2_TIME__Position));
    // A null NumberType leaves each key with its own default type.
    const std::string Type = Position->NumberType ? Position->NumberType : "";
    // Picks the atom type for one value; anything other than Float, Double or Int is written as
    // Long, e.g. NumberType Int turns Frame 1000 into a 32-bit 1000.
    auto Number = [&](double Value, const char* Otherwise) {
      const std::string As = Type.empty() ? Otherwise : Type;
      if (As == LV2_ATOM__Float) lv2_atom_forge_float(&Forge, static_cast<float>(Value));
      else if (As == LV2_ATOM__Double) lv2_atom_forge_double(&Forge, Value);
      else if (As == LV2_ATOM__Int) lv2_atom_forge_int(&Forge, static_cast<int32_t>(Value));
      else lv2_atom_forge_long(&Forge, static_cast<int64_t>(Value));
    };
    if (Position->WithFrame) {
      lv2_atom_forge_key(&Forge, Map(LV2_TIME__frame));
      Number(static_cast<double>(Position->Frame), LV2_ATOM__Long);
    }
    lv2_atom_forge_key(&Forge, Map(LV2_TIME__speed));
    // Speed is 1 when rolling and 0 when stopped.
    Number(Position->Rolling ? 1 : 0, LV2_ATOM__Float);
    if (Position->Tempo > 0) {
      lv2_atom_forge_key(&Forge, Map(LV2_TIME__beatsPerMinute));
      // Tempo is always a Float, whatever NumberType says.
      lv2_atom_forge_float(&Forge, static_cast<float>(Position->Tempo));
    }
    lv2_atom_forge_pop(&Forge, &Object);
  };
  if (Position && !Position->AfterMidi) ForgePosition(Position->At);
  for (const TLv2Midi& M : In) {
    const uint8_t Bytes[3] = {M.Status, M.Data1, M.Data2};
    lv2_atom_forge_frame_time(&Forge, M.Frame);
    lv2_atom_forge_atom(&Forge, 3, Map(LV2_MIDI__MidiEvent));
    lv2_atom_forge_write(&Forge, Bytes, 3);
  }
  // With no MIDI in the block, an after-MIDI position lands on frame 0.
  if (Position && Position->AfterMidi) ForgePosition(In.empty() ? 0 : In.back().Frame);
  lv2_atom_forge_pop(&Forge, &Sequence);
  auto* Out = reinterpret_cast<LV2_Atom_Sequence*>(FOut.data());
  Out->atom.type = 0;
  // Type 0 and a size offer the plug-in empty room: by default min(UINT32_MAX, 65536 - 8) = 65528
  // bytes of body.
  Out->atom.size = std::min(OutputRoom, static_cast<uint32_t>(FOut.size() * 8 - sizeof(LV2_Atom)));
}

void TLv2TestHost::RunPrepared(uint32_t Frames) {
  // Reconnects only if another buffer was connected since, then refreshes the port records.
  ConnectEvents(FIn.data());
  PutControls();
  lilv_instance_run(FInstance, Frames);
}

void TLv2TestHost::ConnectEventsTo(void* Sequence) {
  lilv_instance_connect_port(FInstance, FEventsPort, Sequence);
  // Remembered so ConnectEvents can skip connecting the same buffer again.
  FConnectedEvents = Sequence;
}

std::vector<TLv2Midi> TLv2TestHost::Run(uint32_t Frames, const std::vector<TLv2Midi>& In, const TPosition* Position) {
  Prepare(In, Position);
  RunPrepared(Frames);
  std::vector<TLv2Midi> Out;
  const auto* Seq = reinterpret_cast<const LV2_Atom_Sequence*>(FOut.data());
  // Objects are never returned: state:StateChanged ones are counted and others dropped; every
  // other event is read as MIDI with missing data bytes set to 0.
  LV2_ATOM_SEQUENCE_FOREACH(Seq, E) {
    if (E->body.type == Map(LV2_ATOM__Object)) {
      const auto* Object = reinterpret_cast<const LV2_Atom_Object*>(&E->body);
      if (Object->body.otype == Map(LV2_STATE__StateChanged)) ++StateChanges;
      continue;
    }
    const auto* B = reinterpret_cast<const uint8_t*>(&E->body + 1);
    Out.push_back({E->time.frames, B[0], E->body.size > 1 ? B[1] : uint8_t{0}, E->body.size > 2 ? B[2] : uint8_t{0}});
  }
  return Out;
}

void TLv2TestHost::SaveState(const std::string& Folder, const std::string& File) {
  LV2_Feature MapFeature{LV2_URID__map, &FMap};
  const LV2_Feature* Features[] = {&MapFeature, nullptr};
  // Control values come from GetPortValue; the plug-in's own properties are saved as plain,
  // portable data.
  LilvState* State = lilv_state_new_from_instance(FPlugin, FInstance, &FMap, nullptr, nullptr, nullptr, Folder.c_str(),
                                                  &GetPortValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, Features);
  if (!State) throw std::runtime_error("lilv made no state");
  const int Failed = lilv_state_save(FWorld, &FMap, &FUnmap, State, nullptr, Folder.c_str(), File.c_str());
  lilv_state_free(State);
  // The state is freed before the failure is reported, so it never leaks.
  if (Failed) throw std::runtime_error("lilv could not save the state");
}

void TLv2TestHost::LoadState(const std::string& Folder, const std::string& File) {
  LilvState* State = lilv_state_new_from_file(FWorld, &FMap, nullptr, (Folder + "/" + File).c_str());
  if (!State) throw std::runtime_error("lilv could not read the state");
  // Port values land in Controls through SetPortValue; the next run's PutControls carries them
  // into the records.
  lilv_state_restore(State, FInstance, &SetPortValue, this, 0, nullptr);
  lilv_state_free(State);
}

void TLv2TestHost::LoadPreset(const LilvNode* Preset) {
  // The preset's resource is loaded into the world first so lilv can build a state from it.
  lilv_world_load_resource(FWorld, Preset);
  LilvState* State = lilv_state_new_from_world(FWorld, &FMap, Preset);
  if (!State) throw std::runtime_error("lilv could not read the preset");
  lilv_state_restore(State, FInstance, &SetPortValue, this, 0, nullptr);
  lilv_state_free(State);
}

std::vector<uint8_t> TLv2TestHost::StateBytes() {
  auto* Iface = static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(FInstance, LV2_STATE__interface));
  std::vector<uint8_t> Bytes;
  if (!Iface) return Bytes;
  // Each stored property replaces the vector's contents, so only the last one saved survives.
  auto Store = [](LV2_State_Handle H, uint32_t, const void* Value, size_t Size, uint32_t, uint32_t) {
    const auto* B = static_cast<const uint8_t*>(Value);
    static_cast<std::vector<uint8_t>*>(H)->assign(B, B + Size);
    return LV2_STATE_SUCCESS;
  };
  Iface->save(lilv_instance_get_handle(FInstance), Store, &Bytes, LV2_STATE_IS_POD, nullptr);
  return Bytes;
}

// mkdtemp replaces the XXXXXX in place, which is why the string's writable buffer is passed.
TLv2TempFolder::TLv2TempFolder() {
  std::string Template = (std::filesystem::temp_directory_path() / "harmolo-lv2-XXXXXX").string();
  if (!mkdtemp(Template.data())) throw std::runtime_error("no temporary folder");
  FPath = Template;
}

TLv2TempFolder::~TLv2TempFolder() {
  std::error_code Ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(FPath, Ignored);
}

void TLv2TestHost::Restore(const std::vector<uint8_t>& Bytes) {
  auto* Iface = static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(FInstance, LV2_STATE__interface));
  if (!Iface) throw std::runtime_error("the plug-in has no state interface");
  struct TIn {
    const std::vector<uint8_t>* Bytes;
    LV2_URID Chunk;
  } In{&Bytes, Map(LV2_ATOM__Chunk)};
  // Every key the plug-in asks for is answered with the same bytes, typed as an atom Chunk and
  // flagged plain data.
  auto Retrieve = [](LV2_State_Handle H, uint32_t, size_t* Size, uint32_t* Type, uint32_t* Flags) -> const void* {
    auto* I = static_cast<TIn*>(H);
    *Size = I->Bytes->size(), *Type = I->Chunk, *Flags = LV2_STATE_IS_POD;
    return I->Bytes->data();
  };
  // Anything but LV2_STATE_SUCCESS is raised as an exception.
  if (Iface->restore(lilv_instance_get_handle(FInstance), Retrieve, &In, 0, nullptr) != LV2_STATE_SUCCESS)
    throw std::runtime_error("the plug-in refused the state");
}
