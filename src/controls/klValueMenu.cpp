/*
 * Helpers the value controls share: a lookup of colours by the active skin's name, and two point
 * conversions that go through the control's window.
 */
#include "klValueMenu.h"

#include "klSkin.h"
#include "klWindow.h"

namespace {
// Border, background, text, random band and value bar (the highlight of numeric inputs).
constexpr TklValueColors kRows[] = {
    {"Carbon", 0, RGBA(53, 53, 53), RGBA(236, 236, 236), RGBA(97, 141, 35), RGBA(44, 112, 142)},
    {"Amakrits", RGBA(69, 69, 69), RGBA(39, 39, 39), RGBA(236, 236, 236), RGBA(64, 188, 170), RGBA(54, 158, 142)},
    {"Light", RGBA(147, 147, 147), RGBA(253, 253, 253), RGBA(51, 51, 51), RGBA(201, 223, 239), RGBA(162, 199, 228)},
    {"Luna", RGBA(147, 147, 147), RGBA(210, 224, 241), RGBA(51, 51, 51), RGBA(250, 213, 110), RGBA(248, 193, 42)},
    {"Smokey Quartz Kamri", RGBA(147, 147, 147), RGBA(229, 229, 229), RGBA(51, 51, 51), RGBA(244, 167, 134),
     RGBA(242, 138, 96)},
};

}  // namespace

const TklValueColors* ValueColorsOfActiveSkin() {
  if (!IsSkinActive()) return nullptr;
  // Compares names one by one; the first equal row wins, and a skin missing from the table gives
  // null.
  for (const TklValueColors& R : kRows)
    if (ActiveSkinName() == R.Skin) return &R;
  return nullptr;
}

bool IsPointerOver(TWidget* Control, TPoint Local) {
  TWindow* W = Control->Window();
  if (!W || !Control->ClientRect().Contains(Local.X, Local.Y)) return false;
  TPoint P = Control->ToWindow(Local);
  // The window must name this very control at that point, so a widget in front of it makes the
  // answer false.
  return W->WidgetAt(P.X, P.Y) == Control;
}

TPoint ScreenPointOf(TWidget* Control, TPoint Local) {
  TWindow* W = Control->Window();
  TPoint P = Control->ToWindow(Local);
  // Without a window the point is returned in window coordinates, unconverted.
  if (!W) return P;
  return W->LogicalToScreen(P);
}
