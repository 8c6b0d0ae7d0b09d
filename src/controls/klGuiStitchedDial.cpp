/*
 * Holds a value in Min..Max together with a 0..1 position it is derived from through a power
 * curve, and shows it as one glyph of a strip from ImageList. Dragging and the wheel move the
 * position through Turn, which maps it through Curve to a value and hands that to SetValue.
 * Setting the value or the range directly recomputes the position through Uncurve. Every change
 * ends in UpdateGlyph, which picks the glyph from the value rather than the position and redraws
 * only when the glyph differs.
 */
#include "klGuiStitchedDial.h"

#include <algorithm>
#include <cmath>

#include "klControlMouse.h"
#include "klSkin.h"
#include "klWindow.h"

TklGuiStitchedDial::TklGuiStitchedDial() {
  TabStop = true;
  SetBounds({0, 0, 48, 48});
}

// Maps position to fraction of the range: |Pos| raised to 2^CurveMapping, keeping the sign. With
// CurveMapping 1 the exponent is 2, so position 0.5 gives 0.25 of the range.
double TklGuiStitchedDial::Curve(double Pos) const {
  if (FCurveMapping == 0) return Pos;
  double E = std::exp2(FCurveMapping);
  return std::copysign(std::pow(std::fabs(Pos), E), Pos);
}

// The inverse of Curve, using the exponent 2^-CurveMapping. With CurveMapping 1, a fraction of
// 0.25 gives position 0.5.
double TklGuiStitchedDial::Uncurve(double Curved) const {
  if (FCurveMapping == 0) return Curved;
  double E = std::exp2(-FCurveMapping);
  return std::copysign(std::pow(std::fabs(Curved), E), Curved);
}

void TklGuiStitchedDial::SetMin(double V) {
  if (V == FMin) return;
  FMin = V;
  // SetValue returns early when the value does not change, so the position is recomputed here
  // anyway, since the range has moved. With an empty or inverted range the position is 0.
  if (FValue < FMin) SetValue(FMin);
  FPosition = FMax > FMin ? Uncurve((FValue - FMin) / (FMax - FMin)) : 0;
  UpdateGlyph();
}

void TklGuiStitchedDial::SetMax(double V) {
  if (V == FMax) return;
  FMax = V;
  if (FValue > FMax) SetValue(FMax);
  FPosition = FMax > FMin ? Uncurve((FValue - FMin) / (FMax - FMin)) : 0;
  UpdateGlyph();
}

void TklGuiStitchedDial::SetCurveMapping(double V) {
  if (V == FCurveMapping) return;
  FCurveMapping = V;
  FPosition = FMax > FMin ? Uncurve((FValue - FMin) / (FMax - FMin)) : 0;
  UpdateGlyph();
}

void TklGuiStitchedDial::SetImageIndex(int I) {
  FImageIndex = I;
  UpdateGlyph();
  Invalidate();
}

void TklGuiStitchedDial::SetValue(double V) {
  // Clamped to the range whichever way round Min and Max are, so an inverted range still bounds
  // the value.
  V = std::clamp(V, std::min(FMin, FMax), std::max(FMin, FMax));
  if (V == FValue) return;
  FValue = V;
  FPosition = FMax > FMin ? Uncurve((FValue - FMin) / (FMax - FMin)) : 0;
  UpdateGlyph();
  if (!FLoading && OnChange) OnChange(this);
}

void TklGuiStitchedDial::Loaded() {
  FLoading = false;
  UpdateGlyph();
}

void TklGuiStitchedDial::UpdateGlyph() {
  const TStitchedImage* Strip = ImageList ? ImageList->Item(FImageIndex) : nullptr;
  int Count = Strip ? Strip->GlyphCount : 1;
  // Multiplied before dividing, so a value half way between two glyphs is exactly a half; the
  // default rounding mode sends halves to the even neighbour.
  double Exact = FMax > FMin ? (FValue - FMin) * (Count - 1) / (FMax - FMin) : 0;
  // Example: with range 0..100 and 5 glyphs, value 62.5 gives 62.5 * 4 / 100 = 2.5, which rounds
  // to glyph 2. Value 37.5 gives 1.5, which also rounds to glyph 2.
  int G = int(std::nearbyint(Exact));
  // With no strip, Count is 1 and the glyph stays 0.
  G = std::clamp(G, 0, std::max(Count - 1, 0));
  if (G != FGlyph) {
    FGlyph = G;
    Invalidate();
  }
}

// Each call moves the position by twice Step, so a step of 0.05 from 0.3 ends at 0.4. The first
// sum is clamped to 0..1 before the second step is added: with Wrap, a step of 0.1 from 0.95 gives
// 1.0 + 0.1 = 1.1, wrapped to 0.1. If the value changes, SetValue then recomputes FPosition from
// it.
void TklGuiStitchedDial::Turn(double Step) {
  double P = std::clamp(FPosition + Step, 0.0, 1.0);
  P += Step;
  P = Wrap ? P - std::floor(P) : std::clamp(P, 0.0, 1.0);
  FPosition = P;
  SetValue(FMin + Curve(P) * (FMax - FMin));
}

void TklGuiStitchedDial::MouseDown(const TMouseEvent& E) {
  if (!Focused()) SetFocus();
  bool Continue = true;
  // OnBeforeMouseDown can clear Continue to stop the dial handling the press, the base class's
  // MouseDown included.
  if (OnBeforeMouseDown) OnBeforeMouseDown(this, E.Button, E.Shift, E.X, E.Y, Continue);
  if (!Continue) return;
  if (E.Button == TMouseButton::Left) {
    SetFocus();
    FDragging = true;
    FLastY = E.Y;
    Invalidate();
    Click();
  } else if (E.Button == TMouseButton::Right && (E.Shift & ssCtrl)) {
    // Ctrl+right-click restores DefaultValue, clamped like any other SetValue.
    SetValue(DefaultValue);
  }
  if (Enabled()) TWidget::MouseDown(E);
}

void TklGuiStitchedDial::MouseMove(const TMouseEvent& E) {
  if (FDragging) {
    // Moving up gives a positive Dy and turns the value up; Shift makes the step ten times finer.
    // With ScrollRange 400, a 4-pixel drag is a step of 0.01, which Turn applies twice, moving the
    // position by 0.02.
    int Dy = FLastY - E.Y;
    FLastY = E.Y;
    if (Dy != 0 && ScrollRange != 0) Turn(Dy * ((E.Shift & ssShift) ? 0.1 : 1.0) / ScrollRange);
  }
  TWidget::MouseMove(E);
}

void TklGuiStitchedDial::MouseUp(const TMouseEvent& E) {
  if (E.Button == TMouseButton::Left && FDragging) {
    FDragging = false;
    Invalidate();
  }
  TWidget::MouseUp(E);
}

bool TklGuiStitchedDial::MouseWheel(int Delta, TShiftState Shift, TPoint Pos) {
  // Turns only when the pointer is over this dial itself; otherwise the wheel is reported as
  // unhandled.
  if (!IsMouseOverControl(this)) return false;
  // Delta counts 120 per notch. One notch with WheelStep 1 and ScrollRange 400 is a step of 1/400,
  // and Shift makes it a tenth of that.
  if (ScrollRange != 0) Turn(WheelStep * ((Shift & ssShift) ? 0.1 : 1.0) * Delta / (ScrollRange * 120));
  TWidget::MouseWheel(Delta, Shift, Pos);
  const TMouseWheelEventHandler& Way = Delta > 0 ? OnMouseWheelUp : OnMouseWheelDown;
  // The up or down handler runs after the dial has turned. Its result is ignored, and the wheel
  // always counts as handled here.
  if (Delta != 0 && Way) Way(this, Shift, Delta, Pos);
  return true;
}

void TklGuiStitchedDial::Paint(TCanvas& C) {
  TRect B = ClientRect();
  if (!Transparent && ColorA(Color) != 0) C.FillRect(B, Color);
  const TStitchedImage* Strip = ImageList ? ImageList->Item(FImageIndex) : nullptr;
  if (!Strip) return;
  // Src only supplies the glyph size for centring; DrawGlyph picks the glyph by its index.
  TRect Src{0, FGlyph * Strip->GlyphHeight(), Strip->GlyphWidth(), Strip->GlyphHeight()};
  int X = (B.W - Src.W) / 2, Y = (B.H - Src.H) / 2;
  Strip->DrawGlyph(C, FGlyph, X, Y);
  // Hover and a drag light the knob's face a little, the way a lamp catches it.
  double CX = X + Src.W / 2.0, CY = Y + Src.H / 2.0, R = Src.W * 14.0 / 48;
  if (Hot() || FDragging) C.FillEllipse(CX, CY, R, R, RGBA(255, 255, 255, FDragging ? 22 : 14));
}
