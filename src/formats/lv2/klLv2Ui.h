// The editor as an LV2 X11 UI on the plug-in's own instance.
#pragma once

// [ui] Makes the editor known to the modules the library creates (a no-op where the library has
// none). The library's wiring defines it: the UI knows the engine, not the editor.
void RegisterLv2Editor();
