// The editor as an LV2 X11 UI on the plug-in's own instance.
#pragma once

// [ui] Makes the editor known to the modules the library creates (where the library has one).
void RegisterLv2Editor();
