/*
 * Implements the push button's painting and input. A left press sets FPressed and FInside, moves
 * keep FInside current, and the release clicks only when the press ends inside the client rect.
 * Space, Return and the accelerator also click. Click runs the widget's click and then closes the
 * owning modal window with ModalResult.
 */
#include "klButton.h"

#include "klSkin.h"

TButton::TButton() { TabStop = true; }
TButton::TButton(const std::string& Caption) : FCaption(Caption) { TabStop = true; }

void TButton::SetCaption(const std::string& C) {
  if (C == FCaption) return;
  FCaption = C;
  Invalidate();
}

void TButton::Paint(TCanvas& C) {
  using R = TSkinRole;
  bool On = Usable();
  // Disabled wins over pressed, pressed (held and inside) over hot, and hot over normal.
  TSkinRole Face = !On ? R::ButtonFaceDisabled : Pressed() ? R::ButtonFacePressed : Hot() ? R::ButtonFaceHot : R::ButtonFace;
  TSkinRole Text = !On ? R::ButtonTextDisabled : Pressed() ? R::sfButtonTextPressed : Hot() ? R::ButtonTextHot : R::sfButtonTextNormal;
  TRect B = ClientRect();
  C.FillRoundRect(B, Radius, SkinColor(Face));
  // An enabled default or focused button gets a 1.5-wide accent border; focus also adds an inner
  // translucent ring.
  bool Strong = On && (Default || Focused());
  C.StrokeRoundRect(B, Radius, Strong ? 1.5 : 1, SkinColor(Strong ? R::ButtonBorderDefault : R::ButtonBorder));
  if (Focused() && On)
    C.StrokeRoundRect(B.X + 2.5, B.Y + 2.5, B.W - 5, B.H - 5, std::max(Radius - 2, 1.0), 1,
                      WithAlpha(SkinColor(R::FocusRing), 110));
  TRect T = B;
  if (Pressed()) T = T.Offset(0, 1);
  DrawTextIn(C, Font, FCaption, T.Inflate(-4), SkinColor(Text), TTextAlign::Center, TAmpersand::Accelerator);
}

void TButton::MouseDown(const TMouseEvent& E) {
  bool Continue = true;
  if (OnBeforeMouseDown) OnBeforeMouseDown(this, E.Button, E.Shift, E.X, E.Y, Continue);
  if (!Continue) return;
  if (E.Button == TMouseButton::Left) {
    FPressed = FInside = true;
    Invalidate();
  }
  TWidget::MouseDown(E);
}

void TButton::MouseMove(const TMouseEvent& E) {
  bool In = ClientRect().Contains(E.X, E.Y);
  if (FPressed && In != FInside) {
    FInside = In;
    Invalidate();
  }
  TWidget::MouseMove(E);
}

void TButton::MouseUp(const TMouseEvent& E) {
  // The click is decided before the state is cleared, and Click runs after the base MouseUp.
  bool Clicked = FPressed && E.Button == TMouseButton::Left && ClientRect().Contains(E.X, E.Y);
  bool Was = FPressed;
  FPressed = FInside = false;
  if (Was) Invalidate();
  TWidget::MouseUp(E);
  if (Clicked) Click();
}

bool TButton::KeyDown(int Key, TShiftState) {
  if (Key == vk::Space || Key == vk::Return) {
    Click();
    return true;
  }
  return false;
}

void TButton::Click() {
  TWindow* W = Window();
  // The window and result are read before the click handlers run, so changes those handlers make
  // do not alter which modal closes or with what result.
  TModalResult Result = ModalResult;
  TWidget::Click();
  if (Result != TModalResult::None && W) W->CloseModal(Result);
}
