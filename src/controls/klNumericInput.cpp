/*
 * Implements a numeric box whose float value stays within integer limits and is changed by a
 * vertical drag, by the wheel under the pointer, or from a menu of whole values. Every change of
 * the value goes through SetValue, which clamps, repaints and raises OnChange only for a real
 * change. Loaded applies the skin colours and, with ShowPopup, builds the menu once, so limits
 * changed later leave the menu as built. A press vetoed through OnBeforeMouseDown clears
 * FPressAllowed, which blocks the drag in MouseMove until the next press.
 */
#include "klNumericInput.h"

#include "klCommon.h"
#include "klSkin.h"
#include "klValueMenu.h"
#include "klWindow.h"

TklNumericInput::TklNumericInput()
    : FBorderColor(SkinColor(TSkinRole::clWindowFrame)),
      FColor(SkinColor(TSkinRole::clWindow)),
      FFontColor(SkinColor(TSkinRole::clWindowText)),
      FPopup(std::make_unique<TklPopupMenu>()) {
  TabStop = true;
  SetBounds({0, 0, 42, 21});
}

TklNumericInput::~TklNumericInput() = default;

void TklNumericInput::SetBorderColor(TColor C) {
  if (C == FBorderColor) return;
  FBorderColor = C;
  Invalidate();
}

void TklNumericInput::SetBorderWidth(int W) {
  if (W == FBorderWidth) return;
  FBorderWidth = W;
  Invalidate();
}

void TklNumericInput::SetColor(TColor C) {
  if (C == FColor) return;
  FColor = C;
  Invalidate();
}

void TklNumericInput::SetHighlight(bool B) {
  if (B == FHighlight) return;
  FHighlight = B;
  Invalidate();
}

void TklNumericInput::SetFont(const TFont& F, TColor Color) {
  FFont = F;
  FFontColor = Color;
  Invalidate();
}

void TklNumericInput::SetMaxValue(int N) {
  FMaxValue = N;
  // Clamping here bypasses SetValue, so OnChange is not raised for a value pulled into the new
  // limit.
  if (FValue > float(N)) FValue = float(N);
  Invalidate();
}

void TklNumericInput::SetMinValue(int N) {
  FMinValue = N;
  if (FValue < float(N)) FValue = float(N);
  Invalidate();
}

void TklNumericInput::SetValue(float X) {
  // std::clamp needs the minimum not above the maximum; with limits 0..100, 120 becomes 100 and -3
  // becomes 0.
  X = std::clamp(X, float(FMinValue), float(FMaxValue));
  if (X == FValue) return;
  FValue = X;
  Invalidate();
  if (OnChange) OnChange(this);
}

int TklNumericInput::ValueAsInteger() const { return RoundInt(FValue); }

std::string TklNumericInput::DisplayText() {
  // OnGetText may replace the formatted number; an empty result leaves the box without text in
  // Paint.
  std::string Text = SingleToText(FValue, false);
  if (OnGetText) OnGetText(this, FValue, Text);
  return Text;
}

void TklNumericInput::Paint(TCanvas& C) {
  // The four border strips are painted over the fill, so a border of width Bw covers the outer Bw
  // pixels on each side.
  const int W = Width(), H = Height(), Bw = FBorderWidth;
  C.FillRect(ClientRect(), FHighlight ? HighlightColor : FColor);
  if (Bw > 0) {
    C.FillRect({0, 0, W, Bw}, FBorderColor);
    C.FillRect({0, H - Bw, W, Bw}, FBorderColor);
    C.FillRect({0, 0, Bw, H}, FBorderColor);
    C.FillRect({W - Bw, 0, Bw, H}, FBorderColor);
  }
  std::string Text = DisplayText();
  if (Text.empty()) return;
  // Left-aligned text gets a band inset 5 pixels from each side; a box 42 wide leaves 32 pixels
  // for it.
  if (Center) DrawTextIn(C, FFont, Text, ClientRect(), FFontColor, TTextAlign::Center);
  else DrawTextIn(C, FFont, Text, {5, 0, W - 10, H}, FFontColor, TTextAlign::Left);
}

void TklNumericInput::SetDragCursor(TCursor C) {
  Cursor = C;
  // Besides Cursor, the native window cursor is changed at once when the widget sits in a window
  // with a native handle.
  if (TWindow* W = Window(); W && W->Native()) W->Native()->SetCursor(C);
}

void TklNumericInput::MouseDown(const TMouseEvent& E) {
  // Focus is taken before the veto is asked, so even a vetoed press focuses the box.
  if (!Focused()) SetFocus();
  bool Continue = true;
  if (OnBeforeMouseDown) OnBeforeMouseDown(this, E.Button, E.Shift, E.X, E.Y, Continue);
  // Read by MouseMove: a vetoed press stops all dragging until the next allowed press.
  FPressAllowed = Continue;
  if (!Continue) return;
  if (E.Button == TMouseButton::Left) {
    SetDragCursor(TCursor::SizeNS);
    FLastY = E.Y;
    FDragging = true;
  }
  TWidget::MouseDown(E);
}

void TklNumericInput::DblClick(const TMouseEvent& E) {
  // Runs the whole press handling again, so the second press of a double-click can also start a
  // drag.
  MouseDown(E);
  TWidget::DblClick(E);
}

void TklNumericInput::MouseMove(const TMouseEvent& E) {
  // Each move event with the left button held changes the value by a fixed step, whatever the
  // distance: up adds 0.25, down subtracts it, with Shift 0.05; value 3 moved up over three events
  // becomes 3.75.
  if (FPressAllowed && (E.Shift & ssLeft) && E.Y != FLastY) {
    float Step = (E.Shift & ssShift) ? kDragStep / 5 : kDragStep;
    SetValue(E.Y < FLastY ? FValue + Step : FValue - Step);
    FLastY = E.Y;
  }
  TWidget::MouseMove(E);
}

void TklNumericInput::MouseUp(const TMouseEvent& E) {
  // Reset on the release of any button, ending the drag and the up-down arrow.
  SetDragCursor(TCursor::Default);
  FLastY = -1;
  FDragging = false;
  TWidget::MouseUp(E);
  // The menu opens only on a right release with ShowPopup set and a non-empty menu, which means
  // after BuildPopup has run.
  if (E.Button == TMouseButton::Right && ShowPopup && !FPopup->Items.Items().empty())
    FPopup->Popup(Window(), ScreenPointOf(this, {E.X, E.Y}));
}

bool TklNumericInput::MouseWheel(int Delta, TShiftState Shift, TPoint Pos) {
  // A turn away from the box is left to the base handler and its result.
  if (!IsPointerOver(this, Pos)) return TWidget::MouseWheel(Delta, Shift, Pos);
  // Only the sign of Delta counts: each turn changes the value by half the drag step, 0.125.
  if (Delta < 0) SetValue(FValue - kDragStep / 2);
  if (Delta > 0) SetValue(FValue + kDragStep / 2);
  // Taken here either way, so the focused widget does not turn it a second time.
  TWidget::MouseWheel(Delta, Shift, Pos);
  if (Delta > 0 && OnMouseWheelUp) OnMouseWheelUp(this, Shift, Pos);
  if (Delta < 0 && OnMouseWheelDown) OnMouseWheelDown(this, Shift, Pos);
  return true;
}

void TklNumericInput::ApplySkin() {
  if (!IsSkinActive()) return;
  SetBorderWidth(1);
  // A skin without value colours changes only the border width.
  if (const TklValueColors* R = ValueColorsOfActiveSkin()) {
    // A zero border colour from the skin falls back to the category button colour.
    SetBorderColor(R->Border ? R->Border : SkinColor(TSkinRole::scCategoryButtonsGradientBase));
    SetColor(R->Back);
    SetFont(FFont, R->Text);
    HighlightColor = R->Value;
  }
}

void TklNumericInput::MenuOpening() {
  // Checks the item tagged with the rounded value and the submenus above it before the handler
  // sees the menu.
  FPopup->CheckItemsByTag(ValueAsInteger(), nullptr, true);
  if (OnPopupPopupMenu) OnPopupPopupMenu(this, FPopup.get());
}

void TklNumericInput::BuildPopup() {
  FPopup->OnPopup = [this](TWidget*) { MenuOpening(); };
  // The menu is rebuilt from nothing, so a second call does not duplicate items.
  FPopup->Items.Clear();
  // Short captions are padded with figure spaces so the numbers line up.
  const int Width = int(std::to_string(FMaxValue).size());
  std::string Group;
  TMenuItem* Into = &FPopup->Items;
  // Items run from the maximum down to the minimum, so the largest value comes first.
  for (int I = FMaxValue; I >= FMinValue; --I) {
    if (OnGetPopupGroup) {
      std::string Caption;
      OnGetPopupGroup(this, I, Caption);
      // An empty group caption puts the value at the top level; a caption differing from the
      // previous one opens a new submenu, so values share a submenu only when they are
      // consecutive.
      if (Caption.empty()) Into = &FPopup->Items;
      else if (Caption != Group) Into = FPopup->Items.Add(Caption, kGroupTag);
      Group = Caption;
    }
    std::string Caption = IntToText(I, false);
    // OnGetTextMenu takes precedence; OnGetText is the fallback for menu captions too.
    if (OnGetTextMenu) OnGetTextMenu(this, float(I), Caption);
    else if (OnGetText) OnGetText(this, float(I), Caption);
    Caption = PadLeft(Caption, "\u2007", Width);
    // The item's Tag holds the integer value, which the click passes through SetValue.
    Into->Add(Caption, I)->OnItemClick = [this](TMenuItem* It) { SetValue(float(It->Tag)); };
  }
  // The handler runs last and can change or extend the built menu.
  if (OnPopulatePopupMenu) OnPopulatePopupMenu(this, FPopup.get());
}

void TklNumericInput::Loaded() {
  ApplySkin();
  if (ShowPopup) BuildPopup();
}
