// What the library's entry points do, whatever the format: create a module through its factory
// and keep the list of live instances.
#pragma once
#include <cstddef>

#include "TVSTModule.h"

using TVSTModuleFactory = TVSTModule* (*)();

// [ui] Constructs, prepares and creates a module telling Host (none: a module without a host),
// records it and returns it; null when anything fails (nothing is left behind).
TVSTModule* CreateVSTModule(IEngineHost* Host, TVSTModuleFactory Factory);

// [ui] Ends a module the way a host does: its editor, the destroy event, unrecord, free.
void CloseVSTModule(TVSTModule* Module);

// [ui] Removes a closing module from the list; unknown modules are ignored.
void UnregisterVSTModule(TVSTModule* Module);

// [any] Number of live instances in this library.
std::size_t VSTModuleCount();
