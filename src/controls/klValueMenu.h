// What the value controls share: their skin colour rows and where the wheel pointer is.
#pragma once
#include <string>

#include "klMenu.h"
#include "klWidget.h"

// One skin's colours for a value control.
struct TklValueColors {
  const char* Skin;
  TColor Border, Back, Text, Random, Value;  // Border 0: the skin's category-button colour
};
// [ui] The row of the active skin, or null for another name or no skin.
const TklValueColors* ValueColorsOfActiveSkin();
// [ui] Whether the pointer at Local (the control's coordinates) is over the control itself and not
// over another widget in front of it.
bool IsPointerOver(TWidget* Control, TPoint Local);
// [ui] A control's local point on the screen.
TPoint ScreenPointOf(TWidget* Control, TPoint Local);
