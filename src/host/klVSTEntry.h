// What the library's entry points do: create a module through its factory and keep the list of
// live instances.
#pragma once
#include <cstddef>

#include "TVSTModule.h"
#include "klVst2Abi.h"

using TVSTModuleFactory = TVSTModule* (*)(TVstHostCallback Host);

// [ui] The VST entry: constructs, prepares and creates a module, records it and returns its
// effect record; null when anything fails (nothing is left behind).
TVstEffect* CreateVSTEffect(TVstHostCallback Host, TVSTModuleFactory Factory);

// [ui] The same for callers that need the module itself (the Winamp DSP entry has no host).
TVSTModule* CreateVSTModule(TVstHostCallback Host, TVSTModuleFactory Factory);

// [ui] Closes a module the way a host does (effClose): destroy event, unrecord, free.
void CloseVSTModule(TVSTModule* Module);

// [ui] Removes a closing module from the list; unknown modules are ignored.
void UnregisterVSTModule(TVSTModule* Module);

// [any] Number of live instances in this library.
std::size_t VSTModuleCount();
