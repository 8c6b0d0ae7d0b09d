// The VST 3 bundle's library: its one class over the engine and the editor made known to it.
// Exports GetPluginFactory with the module entry and exit each platform's hosts call, and nothing
// else (HarmoloVST3.map, HarmoloVST3.def).
#include "klPluginFactory.h"
#include "klVersion.h"
#include "klVst3Factory.h"
#if defined(HARMOLO_EDITOR)
#include "klEditorHosting.h"
#endif

namespace {

void RegisterEditor() {
#if defined(HARMOLO_EDITOR)
  RegisterHarmoloEditor();
#endif
}

// "Instrument" beside "Fx": VST 3 has no MIDI-effect category, and hosts offer Fx|Instrument
// classes both among effects and on instrument and MIDI tracks, where a note effect belongs.
const TVst3ClassDescription kClass = {vst3::MakeUid(0x045690D1, 0xA7C34D85, 0x8404CFD0, 0xBC67C89A),
                                      "Harmolo",
                                      "Kelvane",
                                      "",
                                      "",
                                      HARMOLO_VERSION,
                                      "Fx|Instrument",
                                      CreateHarmoloEngine,
                                      RegisterEditor};

}  // namespace

#if defined(_WIN32)
#define KL_EXPORT  // exported by name through HarmoloVST3.def
#else
#define KL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// [ui] The factory, the same object for the library's life.
KL_EXPORT vst3::IPluginFactory* KLV3_CALL GetPluginFactory() { return Vst3Factory(kClass); }

#if defined(_WIN32)
// [ui] Windows hosts call these around the factory; nothing to set up or end.
KL_EXPORT bool InitDll() { return true; }
KL_EXPORT bool ExitDll() { return true; }
#else
// [ui] Linux hosts call these around the factory with the library's handle; nothing to set up or end.
KL_EXPORT bool ModuleEntry(void* Handle) {
  (void)Handle;
  return true;
}
KL_EXPORT bool ModuleExit() { return true; }
#endif
}
