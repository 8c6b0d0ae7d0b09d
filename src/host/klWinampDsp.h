// The Winamp DSP plug-in interface: our own declarations of its two records, and the header that
// offers one DSP module built on a VST module class.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "klVSTEntry.h"
#include "klVst2Abi.h"

struct TWinampDSPModule;

typedef void(KLVST_CALL* TWinampDSPConfig)(TWinampDSPModule* Module);
typedef int(KLVST_CALL* TWinampDSPInit)(TWinampDSPModule* Module);
typedef int(KLVST_CALL* TWinampDSPModifySamples)(TWinampDSPModule* Module, short* Samples, int NumSamples, int Bps,
                                                  int Nch, int SRate);
typedef void(KLVST_CALL* TWinampDSPQuit)(TWinampDSPModule* Module);
typedef TWinampDSPModule*(KLVST_CALL* TWinampDSPGetModule)(int Index);
typedef int(KLVST_CALL* TWinampDSPSf)(int Key);

// Hosts write hwndParent and hDllInstance; userData is ours.
struct TWinampDSPModule {
  char* description;
  void* hwndParent;
  void* hDllInstance;
  TWinampDSPConfig Config;
  TWinampDSPInit Init;
  TWinampDSPModifySamples ModifySamples;
  TWinampDSPQuit Quit;
  void* userData;
};

struct TWinampDSPHeader {
  int32_t version;
  char* description;
  TWinampDSPGetModule getModule;
  TWinampDSPSf sf;  // only meant for header version 0x21; left null
};

namespace winamp {
constexpr int32_t kDSPHeaderVersion = 0x20;
}

static_assert(sizeof(TWinampDSPModule) == 8 * sizeof(void*));
static_assert(offsetof(TWinampDSPModule, Init) == 4 * sizeof(void*));
static_assert(offsetof(TWinampDSPModule, userData) == 7 * sizeof(void*));
static_assert(offsetof(TWinampDSPHeader, description) == sizeof(void*));
static_assert(offsetof(TWinampDSPHeader, getModule) == 2 * sizeof(void*));
static_assert(sizeof(TWinampDSPHeader) == 4 * sizeof(void*));

// [ui] Shows a module's editor in a window of its own and returns when that window has closed
// (or Stop is set); the host may unload the library as soon as Config returns.
using TWinampDSPEditorWindow = void (*)(TVSTModule& Module, void* OwnerWindow, const std::atomic<bool>& Stop);

// [ui] The library's header, the same record every time, described to the player as Description;
// its module creates instances through Factory, and its Config shows the editor through
// EditorWindow (none: Config does nothing). Null if it cannot be offered.
TWinampDSPHeader* WinampDSPHeader(TVSTModuleFactory Factory, const char* Description = "",
                                  TWinampDSPEditorWindow EditorWindow = nullptr);
