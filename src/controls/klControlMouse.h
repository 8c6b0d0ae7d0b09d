// Mouse questions the controls ask the platform.
#pragma once
#include "klWidget.h"

// [ui] Whether the widget under the mouse pointer is this one (wheel turns go only there).
bool IsMouseOverControl(TWidget* Control);
