// The one module class of the library, as the entry points create it.
#pragma once
#include "TVSTModule.h"

// [ui] Constructs the plug-in module (identity, parameters, programs set). Its create event has
// not run yet; the entry point runs it.
TVSTModule* CreateHarmoloModule();

// [ui] The plug-in's engine, made, prepared and created, telling Host (none: a module without a
// host); null when it cannot be made. Every format makes its instances with it.
IEngine* CreateHarmoloEngine(IEngineHost* Host);
