/*
 * Implements a text button whose press OnBeforeMouseDown can veto: a veto skips the pressed look
 * and makes the next Click do nothing, after which clicks work again. With DropDownMenu set a
 * click drops that menu below the button instead of the normal click, and Paint adds a small
 * arrow.
 */
#include "klSpTBXSpeedButton.h"

#include "klMenu.h"
#include "klSkin.h"

TklSpTBXSpeedButton::TklSpTBXSpeedButton() { SetBounds({0, 0, 22, 22}); }
TklSpTBXSpeedButton::TklSpTBXSpeedButton(const std::string& Caption) : TButton(Caption) { SetBounds({0, 0, 22, 22}); }

void TklSpTBXSpeedButton::MouseDown(const TMouseEvent& E) {
  bool Continue = true;
  if (OnBeforeMouseDown) OnBeforeMouseDown(this, E.Button, E.Shift, E.X, E.Y, Continue);
  FPressAllowed = Continue;
  if (!Continue) return;
  if (E.Button == TMouseButton::Left) {
    FPressed = FInside = true;
    Invalidate();
  }
  TWidget::MouseDown(E);
}

void TklSpTBXSpeedButton::Click() {
  // The swallowed click re-arms the flag, so only one click is lost per veto.
  if (!FPressAllowed) {
    FPressAllowed = true;
    return;
  }
  if (DropDownMenu) DropDownMenu->PopupUnder(this);
  else TButton::Click();
}

void TklSpTBXSpeedButton::Paint(TCanvas& C) {
  TButton::Paint(C);
  if (!DropDownMenu || !DropDownArrow) return;
  // A small arrow at the right says that a menu drops down.
  double X = Width() - 10.5, Y = Height() / 2.0 - 1.5;
  C.FillConvexPolygon({{X - 3.5, Y}, {X + 3.5, Y}, {X, Y + 3.5}}, SkinColor(Usable() ? TSkinRole::sfButtonTextNormal : TSkinRole::ButtonTextDisabled));
}
