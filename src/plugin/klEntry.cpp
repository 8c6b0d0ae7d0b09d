// The library's exported functions. Everything else stays hidden (Harmolo.map, Harmolo.def).
#include "klPluginFactory.h"
#include "klVSTEntry.h"
#include "klWinampDsp.h"

#if defined(_WIN32)
#define KL_EXPORT  // exported by name through Harmolo.def
#else
#define KL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// [ui] The VST 2.x entry.
KL_EXPORT TVstEffect* KLVST_CALL VSTPluginMain(TVstHostCallback Host) {
  return CreateVSTEffect(Host, CreateHarmoloModule);
}

// [ui] The Winamp DSP entry. Winamp 5.5 passes its window here; we take no argument, which
// cdecl makes harmless.
KL_EXPORT TWinampDSPHeader* KLVST_CALL winampDSPGetHeader2() { return WinampDSPHeader(CreateHarmoloModule); }

#if !defined(_WIN32)
// [ui] The pre-2.4 entry name some Linux hosts look for first. A C++ function may not be called
// main, so the name is given to the assembler only.
KL_EXPORT TVstEffect* KLVST_CALL VSTPluginMainLegacy(TVstHostCallback Host) __asm__("main");
TVstEffect* KLVST_CALL VSTPluginMainLegacy(TVstHostCallback Host) { return CreateVSTEffect(Host, CreateHarmoloModule); }
#endif
}
