// The LV2 library's wiring: the plug-in's descriptor, made over the engine, and the editor made
// known to it (the UI's descriptor is the format's own, src/formats/lv2).
#include <new>
#include <string_view>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include "klLv2Plugin.h"
#include "klPluginFactory.h"
#include "klLv2Ui.h"
#if defined(HARMOLO_EDITOR)
#include "klEditorHosting.h"

// Makes the editor known before each instance is built; without HARMOLO_EDITOR the function is
// empty.
void RegisterLv2Editor() { RegisterHarmoloEditor(); }
#else
void RegisterLv2Editor() {}
#endif

namespace {

// Every handle these callbacks receive is one that Instantiate returned, so the cast goes back to
// that same type.
TLv2Harmolo* Self(LV2_Handle Instance) { return static_cast<TLv2Harmolo*>(Instance); }

// Any exception from registering the editor or constructing the instance becomes null, which tells
// the host that instantiation failed; the descriptor and bundle path are ignored.
LV2_Handle Instantiate(const LV2_Descriptor*, double Rate, const char*, const LV2_Feature* const* Features) {
  try {
    RegisterLv2Editor();
    return new TLv2Harmolo(Rate, Features, CreateHarmoloEngine);
  } catch (...) {
    return nullptr;
  }
}

void ConnectPort(LV2_Handle Instance, uint32_t Port, void* Data) { Self(Instance)->ConnectPort(Port, Data); }
void Activate(LV2_Handle Instance) { Self(Instance)->Activate(); }
void Run(LV2_Handle Instance, uint32_t Frames) { Self(Instance)->Run(Frames); }
void Deactivate(LV2_Handle Instance) { Self(Instance)->Deactivate(); }
// Frees what Instantiate allocated; the instance's destructor closes its module.
void Cleanup(LV2_Handle Instance) { delete Self(Instance); }

// Exceptions must not cross the C boundary, so they become LV2_STATE_ERR_UNKNOWN. Flags and
// features are ignored.
LV2_State_Status Save(LV2_Handle Instance, LV2_State_Store_Function Store, LV2_State_Handle Handle, uint32_t,
                      const LV2_Feature* const*) {
  try {
    return Self(Instance)->Save(Store, Handle);
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

LV2_State_Status Restore(LV2_Handle Instance, LV2_State_Retrieve_Function Retrieve, LV2_State_Handle Handle,
                         uint32_t, const LV2_Feature* const*) {
  try {
    return Self(Instance)->Restore(Retrieve, Handle);
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

// State is the only extension offered.
const LV2_State_Interface GState = {Save, Restore};

const void* ExtensionData(const char* Uri) {
  // Uri must not be null; it is compared by content, not by pointer.
  if (std::string_view(Uri) == LV2_STATE__interface) return &GState;
  return nullptr;
}

const LV2_Descriptor GDescriptor = {HARMOLO_LV2_URI, Instantiate, ConnectPort, Activate, Run,
                                    Deactivate,      Cleanup,     ExtensionData};

}  // namespace

// Only index 0 has a descriptor; hosts enumerate until they get null.
extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t Index) {
  return Index == 0 ? &GDescriptor : nullptr;
}
