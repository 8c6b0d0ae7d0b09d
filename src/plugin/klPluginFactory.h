// The one module class of the library, as the entry points create it.
#pragma once
#include "TVSTModule.h"

// [ui] Constructs the plug-in module (identity, parameters, programs set). Its create event has
// not run yet; the entry point runs it.
TVSTModule* CreateHarmoloModule(TVstHostCallback Host);
