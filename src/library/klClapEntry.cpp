// The CLAP library's wiring: its one plug-in's descriptor and factory over the engine, and the
// editor made known to it. Exports clap_entry alone (HarmoloCLAP.map, HarmoloCLAP.def).
#include <cstring>

#include "klClapAbi.h"
#include "klClapPlugin.h"
#include "klPluginFactory.h"
#include "klVersion.h"
#if defined(HARMOLO_EDITOR)
#include "klEditorHosting.h"
#endif

namespace {

// Handed to every plug-in's creation; it does nothing in builds without HARMOLO_EDITOR.
void RegisterEditor() {
#if defined(HARMOLO_EDITOR)
  RegisterHarmoloEditor();
#endif
}

constexpr const char* kPluginId = "com.kelvane.harmolo";
// The list ends in a null pointer, as CLAP requires of a feature list.
const char* const kFeatures[] = {"note-effect", "utility", nullptr};

// The url, manual and support fields are left empty.
const TClapPluginDescriptor kDescriptor = {
    {clap::kVersionMajor, clap::kVersionMinor, clap::kVersionRevision},
    kPluginId,
    "Harmolo",
    "Kelvane",
    "",
    "",
    "",
    HARMOLO_VERSION,
    "Every key played becomes a chord, each chord note with its own delays and velocity",
    kFeatures};

// There is exactly one plug-in: index 0 is the only descriptor, and kPluginId is the only id
// CreatePlugin accepts.
uint32_t PluginCount(const TClapPluginFactory*) { return 1; }

const TClapPluginDescriptor* PluginDescriptor(const TClapPluginFactory*, uint32_t Index) {
  return Index == 0 ? &kDescriptor : nullptr;
}

const TClapPlugin* CreatePlugin(const TClapPluginFactory*, const TClapHost* Host, const char* Id) {
  // A null id or any other id gets no plug-in.
  if (!Id || std::strcmp(Id, kPluginId) != 0) return nullptr;
  return TClapHarmolo::Create(Host, &kDescriptor, CreateHarmoloEngine, RegisterEditor);
}

const TClapPluginFactory kFactory = {PluginCount, PluginDescriptor, CreatePlugin};

// There is nothing to set up or tear down, so the path is ignored and init always succeeds.
bool EntryInit(const char*) { return true; }
void EntryDeinit() {}
// Only the plug-in factory id is answered; any other factory id, or a null one, gets null.
const void* EntryFactory(const char* Id) {
  return Id && std::strcmp(Id, clap::kPluginFactoryId) == 0 ? &kFactory : nullptr;
}

}  // namespace

#if defined(_WIN32)
#define KL_EXPORT  // exported by name through HarmoloCLAP.def
#else
#define KL_EXPORT __attribute__((visibility("default")))
#endif

// This is the library's one exported symbol. Hosts read its version, then call init, factory and
// deinit through it.
extern "C" KL_EXPORT const TClapPluginEntry clap_entry = {
    {clap::kVersionMajor, clap::kVersionMinor, clap::kVersionRevision}, EntryInit, EntryDeinit, EntryFactory};
