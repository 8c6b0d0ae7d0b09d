// The Winamp DSP plug-in interface: our own declarations of its two records, and the header that
// offers one DSP module built on the plug-in's engine.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "klEngine.h"

// Winamp calls its plug-ins with the C calling convention.
#if defined(_WIN32) && !defined(_WIN64)
#define KLDSP_CALL __cdecl
#elif defined(__i386__)
#define KLDSP_CALL __attribute__((cdecl))
#else
#define KLDSP_CALL
#endif

struct TWinampDSPModule;

typedef void(KLDSP_CALL* TWinampDSPConfig)(TWinampDSPModule* Module);
typedef int(KLDSP_CALL* TWinampDSPInit)(TWinampDSPModule* Module);
typedef int(KLDSP_CALL* TWinampDSPModifySamples)(TWinampDSPModule* Module, short* Samples, int NumSamples, int Bps,
                                                  int Nch, int SRate);
typedef void(KLDSP_CALL* TWinampDSPQuit)(TWinampDSPModule* Module);
typedef TWinampDSPModule*(KLDSP_CALL* TWinampDSPGetModule)(int Index);
typedef int(KLDSP_CALL* TWinampDSPSf)(int Key);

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
using TWinampDSPEditorWindow = void (*)(IEngine& Engine, void* OwnerWindow, const std::atomic<bool>& Stop);

// [ui] The library's header, the same record every time, described to the player as Description;
// its module creates instances through Factory (with no host), and its Config shows the editor through
// EditorWindow (none: Config does nothing). Null if it cannot be offered.
TWinampDSPHeader* WinampDSPHeader(TEngineFactory Factory, const char* Description = "",
                                  TWinampDSPEditorWindow EditorWindow = nullptr);
