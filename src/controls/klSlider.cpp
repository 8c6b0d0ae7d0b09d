/*
 * Implements a horizontal bar with a value and an optional random band after it, each clamped by
 * its setter, which repaints through Changed and raises OnChange or OnChangeRandom only for a real
 * change. Presses, drags, the wheel and the menu all end in SetValue or SetRandom, and ValueAt
 * turns a pixel into a value, with fine steps anchored where Shift was first held. FDown holds the
 * state of one press and is cleared on release. Loaded applies the skin colours and then, with
 * ShowPopup, builds the value menu, which OnPopulatePopupMenu can replace entirely.
 */
#include "klSlider.h"

#include <algorithm>
#include <cmath>

#include "klCommon.h"
#include "klSkin.h"
#include "klValueMenu.h"

// Both wheel handlers run Step and return false; MouseWheel here does not read that result.
void TklSlider::SetWheelStepEvent(std::function<void()> Step) {
  OnMouseWheelUp = OnMouseWheelDown = [Step = std::move(Step)](TWidget*, TShiftState, TPoint) {
    Step();
    return false;
  };
}

TklSlider::TklSlider()
    : FBorderColor(SkinColor(TSkinRole::clWindowFrame)),
      FColor(SkinColor(TSkinRole::clWindow)),
      FFontColor(SkinColor(TSkinRole::clWindowText)),
      FRandomColor(RGBA(192, 220, 192)),
      FValueColor(SkinColor(TSkinRole::clActiveCaption)) {
  TabStop = true;
  SetBounds({0, 0, 100, 24});
}

TklSlider::~TklSlider() = default;

void TklSlider::Changed() { Invalidate(); }

// Each generated setter returns early for an unchanged value, so repeated skin calls do not
// repaint.
#define KL_SETTER(Name, Field, Type) \
  void TklSlider::Set##Name(Type X) { \
    if (Field == X) return;           \
    Field = X;                        \
    Changed();                        \
  }
KL_SETTER(BorderColor, FBorderColor, TColor)
KL_SETTER(BorderWidth, FBorderWidth, int)
KL_SETTER(Color, FColor, TColor)
KL_SETTER(RandomColor, FRandomColor, TColor)
KL_SETTER(ShowText, FShowText, bool)
KL_SETTER(UseRandom, FUseRandom, bool)
KL_SETTER(ValueColor, FValueColor, TColor)
#undef KL_SETTER

void TklSlider::SetFont(const TFont& F, TColor Color) {
  FFont = F;
  FFontColor = Color;
  Changed();
}

void TklSlider::SetMaxValue(int N) {
  FMaxValue = N;
  // Clamping here bypasses SetValue, so OnChange is not raised for the pulled-in value.
  if (FValue > float(N)) FValue = float(N);
  Changed();
}

void TklSlider::SetMinValue(int N) {
  FMinValue = N;
  if (FValue < float(N)) FValue = float(N);
  Changed();
}

void TklSlider::SetValue(float X) {
  X = std::clamp(X, float(FMinValue), float(FMaxValue));
  if (X == FValue) return;
  FValue = X;
  // A longer bar shortens the band first, so OnChangeRandom comes before OnChange.
  if (!OnGetBandEnd && FValue + FRandom > float(FMaxValue)) SetRandom(float(FMaxValue) - FValue);
  Changed();
  if (OnChange) OnChange(this);
}

void TklSlider::SetRandom(float X) {
  if (X < 0) X = 0;
  // With OnGetBandEnd the band is only capped at the range width, since its end is computed by
  // that handler; otherwise value plus band may not pass the maximum.
  if (OnGetBandEnd) X = std::min(X, float(FMaxValue - FMinValue));
  else if (X + FValue > float(FMaxValue)) X = float(FMaxValue) - FValue;
  if (X == FRandom) return;
  FRandom = X;
  Changed();
  if (OnChangeRandom) OnChangeRandom(this);
}

void TklSlider::PopupValueClick(TMenuItem* Item) { SetValue(float(Item->Tag)); }
void TklSlider::PopupRandomClick(TMenuItem* Item) { SetRandom(float(Item->Tag)); }

std::string TklSlider::DisplayText() {
  std::string Text = SingleToText(FValue, false);
  // The handler also receives the band, so the text can show both numbers.
  if (OnGetText) OnGetText(this, FValue, FRandom, Text);
  return Text;
}

void TklSlider::Paint(TCanvas& C) {
  const int W = Width(), H = Height(), Bw = FBorderWidth;
  C.FillRect(ClientRect(), FColor);
  if (Bw > 0) {
    C.FillRect({0, 0, W, Bw}, FBorderColor);
    C.FillRect({0, H - Bw, W, Bw}, FBorderColor);
    C.FillRect({0, 0, Bw, H}, FBorderColor);
    C.FillRect({W - Bw, 0, Bw, H}, FBorderColor);
  }
  const int Inner = W - 2 * Bw;
  // The bar length scales the inner width by value over maximum; width 100 with border 1 and value
  // 50 of 100 gives 98 * 50 / 100 = 49 pixels.
  const int A = RoundInt(double(Inner) * FValue / FMaxValue);
  if (A != 0) C.FillRect({Bw, Bw, A, H - 2 * Bw}, FValueColor);
  if (FUseRandom && FRandom > 0) {
    // The drawn band is clipped to the room left in the range; with OnGetBandEnd its end is
    // instead kept between the value and the maximum.
    float R = std::min(FRandom, float(FMaxValue - FMinValue) - FValue);
    if (OnGetBandEnd) R = std::clamp(OnGetBandEnd(FValue, FRandom), FValue, float(FMaxValue)) - FValue;
    if (R > 0) {
      // D is the pixel where the band ends, so the band fills from the end of the bar, A, up to D.
      const int D = RoundInt(double(Inner) * (FValue + R) / FMaxValue);
      C.FillRect({Bw + A, Bw, D - A, H - 2 * Bw}, FRandomColor);
    }
  }
  if (FShowText) {
    std::string Text = DisplayText();
    if (!Text.empty()) DrawTextIn(C, FFont, Text, ClientRect(), FFontColor, TTextAlign::Center);
  }
}

int TklSlider::ValueAt(int X) const {
  const double Bw = FBorderWidth, Inner = Width() - 2 * FBorderWidth;
  // A pixel maps linearly onto 0..maximum; width 100 with border 1 turns X = 50 into 49 / 98 * 100
  // = 50.
  double V = (X - Bw) / Inner * FMaxValue;
  // Once Shift is held and the pointer has moved, the distance from the anchor is divided by a
  // twenty-fifth of the range; for a 0..100 range that is 4, so 40 pixels move the value as 10
  // pixels would.
  if (FDown.Fine && FDown.Moved) {
    const double Anchor = FDown.AnchorX;
    V = (Anchor + (X - Anchor) / (double(FMaxValue - FMinValue) / 25) - Bw) / Inner * FMaxValue;
  }
  // With a Step the raw value is first rounded to the nearest multiple of Step.
  return Step > 0 ? RoundInt(Snapped(V)) : RoundInt(V);
}

float TklSlider::BandTo(int End) const {
  // Without OnGetBandRandom the band is simply the distance from the value to the end point.
  return OnGetBandRandom ? OnGetBandRandom(FValue, float(End)) : float(End) - FValue;
}

double TklSlider::Snapped(double V) const { return std::floor(V / Step + 0.5) * Step; }

void TklSlider::MouseDown(const TMouseEvent& E) {
  if (!Focused()) SetFocus();
  bool Continue = true;
  if (OnBeforeMouseDown) OnBeforeMouseDown(this, E.Button, E.Shift, E.X, E.Y, Continue);
  FPressAllowed = Continue;
  // A right press or a vetoed press records nothing, so the release may still open the menu.
  if (!Continue || E.Button != TMouseButton::Left) return;
  FDown.AnchorX = E.X;
  // A press on the border only records the anchor; the value stays until the pointer moves.
  if (E.X < FBorderWidth - 1 || E.X > Width() - FBorderWidth - 1) return;
  // Alt makes the whole press, including the drag, change the band instead of the value.
  if (E.Shift & ssAlt) {
    SetRandom(BandTo(ValueAt(E.X)));
    FDown.AdjustingRandom = true;
  } else {
    SetValue(float(ValueAt(E.X)));
  }
}

void TklSlider::DblClick(const TMouseEvent& E) {
  MouseDown(E);
  TWidget::DblClick(E);
}

void TklSlider::MouseMove(const TMouseEvent& E) {
  if (!FPressAllowed) return;
  // Fine mode starts at the first move with Shift held and lasts to the release, even if Shift is
  // let go; the anchor is the pointer at that move.
  if ((E.Shift & ssShift) && !FDown.Fine) {
    FDown.Fine = true;
    FDown.AnchorX = E.X;
  }
  FDown.Moved = true;
  if (E.Shift & ssLeft) {
    if (FDown.AdjustingRandom) SetRandom(BandTo(ValueAt(E.X)));
    else SetValue(float(ValueAt(E.X)));
  }
}

void TklSlider::MouseUp(const TMouseEvent& E) {
  // Clearing every press field here ends fine mode, band adjustment and the anchor together.
  FDown = TMouseDownInfo{};
  TWidget::MouseUp(E);
  // The context menu opens where the right button came up.
  if (E.Button == TMouseButton::Right && FPopup) FPopup->Popup(Window(), ScreenPointOf(this, {E.X, E.Y}));
}

bool TklSlider::MouseWheel(int Delta, TShiftState Shift, TPoint Pos) {
  if (!IsPointerOver(this, Pos)) return TWidget::MouseWheel(Delta, Shift, Pos);
  if (Delta != 0) {
    // With a Step the current value is snapped before stepping, so an off-grid value lands on a
    // multiple; Step 5 and value 12 turned up once give 10 + 5 = 15.
    if (Step > 0) {
      const float By = Delta < 0 ? -Step : Step;
      if (Shift & ssAlt) SetRandom(float(Snapped(FRandom) + By));
      else SetValue(float(Snapped(FValue) + By));
    } else {
      // Without a Step each turn changes the value or, with Alt, the band by 0.25.
      const float By = Delta < 0 ? -kWheelStep : kWheelStep;
      if (Shift & ssAlt) SetRandom(FRandom + By);
      else SetValue(FValue + By);
    }
  }
  // Taken here either way, so the focused widget does not turn it a second time.
  TWidget::MouseWheel(Delta, Shift, Pos);
  if (Delta > 0 && OnMouseWheelUp) OnMouseWheelUp(this, Shift, Pos);
  if (Delta < 0 && OnMouseWheelDown) OnMouseWheelDown(this, Shift, Pos);
  return true;
}

void TklSlider::ApplySkin() {
  if (!IsSkinActive()) return;
  SetBorderWidth(1);
  if (const TklValueColors* R = ValueColorsOfActiveSkin()) {
    // A zero border colour from the skin falls back to the category button colour.
    SetBorderColor(R->Border ? R->Border : SkinColor(TSkinRole::scCategoryButtonsGradientBase));
    SetColor(R->Back);
    SetFont(FFont, R->Text);
    SetRandomColor(R->Random);
    SetValueColor(R->Value);
  }
}

void TklSlider::BuildPopup() {
  // Each build replaces the previous menu with a new one.
  FPopup = std::make_unique<TklPopupMenu>();
  // A page's populator replaces the default list and its check-on-open handler entirely.
  if (OnPopulatePopupMenu) {
    OnPopulatePopupMenu(this, FPopup.get());
    return;
  }
  // On opening, the item of the rounded value and the submenus above it are checked.
  FPopup->OnPopup = [this](TWidget*) { FPopup->CheckItemsByTag(RoundInt(FValue), nullptr, true); };
  std::string Group;
  TMenuItem* Into = &FPopup->Items;
  for (int I = FMaxValue; I >= FMinValue; --I) {
    if (OnGetPopupGroup) {
      std::string Caption;
      OnGetPopupGroup(this, I, Caption);
      if (Caption.empty()) Into = &FPopup->Items;
      else if (Caption != Group) Into = FPopup->Items.Add(Caption, -1);
      Group = Caption;
    }
    std::string Caption = IntToText(I, false);
    // Menu captions are asked for with a band of 0.
    if (OnGetTextMenu) OnGetTextMenu(this, float(I), 0, Caption);
    else if (OnGetText) OnGetText(this, float(I), 0, Caption);
    TMenuItem* Item = Into->Add(Caption, I);
    // The item's Tag holds the integer value that PopupValueClick sets.
    Item->OnItemClick = [this](TMenuItem* It) { PopupValueClick(It); };
  }
}

void TklSlider::Loaded() {
  ApplySkin();
  // ApplySkin runs first, so the menu is built after the colours are set.
  if (ShowPopup) BuildPopup();
}
