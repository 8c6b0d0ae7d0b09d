// The library's exported functions: which formats it speaks, with which engine and editor.
// Everything else stays hidden (Harmolo.map, Harmolo.def).
#include "klPluginFactory.h"
#include "klVst2Effect.h"
#include "klWinampDsp.h"

#if defined(HARMOLO_EDITOR)
#include "klEditorHosting.h"
#endif

#if defined(_WIN32)
#define KL_EXPORT  // exported by name through Harmolo.def
#else
#define KL_EXPORT __attribute__((visibility("default")))
#endif

// The module declares its category and flags in VST 2's own numbers; the effect record takes them as they are.
static_assert(vstmodule::vpcSynth == vst::kPlugCategSynth);
static_assert(vstmodule::effFlagsHasEditor == vst::effFlagsHasEditor &&
              vstmodule::effFlagsCanReplacing == vst::effFlagsCanReplacing &&
              vstmodule::effFlagsProgramChunks == vst::effFlagsProgramChunks &&
              vstmodule::effFlagsIsSynth == vst::effFlagsIsSynth &&
              vstmodule::effFlagsCanDoubleReplacing == vst::effFlagsCanDoubleReplacing);

namespace {

// [ui] The editor, where the library is built with one (not in the i386 Linux build).
void RegisterEditor() {
#if defined(HARMOLO_EDITOR)
  RegisterHarmoloEditor();
#endif
}

TWinampDSPEditorWindow WinampEditorWindow() {
#if defined(HARMOLO_EDITOR)
  return &ShowEditorWindow;
#else
  return nullptr;
#endif
}

TVstEffect* CreateHarmoloEffect(TVstHostCallback Host) {
  RegisterEditor();
  return TVst2Effect::Create(Host, CreateHarmoloEngine);
}

}  // namespace

extern "C" {

// [ui] The VST 2.x entry.
KL_EXPORT TVstEffect* KLVST_CALL VSTPluginMain(TVstHostCallback Host) { return CreateHarmoloEffect(Host); }

// [ui] The Winamp DSP entry. Winamp 5.5 passes its window here; we take no argument, which
// cdecl makes harmless.
KL_EXPORT TWinampDSPHeader* KLDSP_CALL winampDSPGetHeader2() {
  RegisterEditor();
  return WinampDSPHeader(CreateHarmoloEngine, "Harmolo", WinampEditorWindow());
}

#if !defined(_WIN32)
// [ui] The pre-2.4 entry name some Linux hosts look for first. A C++ function may not be called
// main, so the name is given to the assembler only.
KL_EXPORT TVstEffect* KLVST_CALL VSTPluginMainLegacy(TVstHostCallback Host) __asm__("main");
TVstEffect* KLVST_CALL VSTPluginMainLegacy(TVstHostCallback Host) { return CreateHarmoloEffect(Host); }
#endif
}
