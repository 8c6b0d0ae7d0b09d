// TklGuiStitchedDial: a knob shown as one glyph of a vertical strip, turned by dragging up and
// down, by the wheel over it, and reset with Ctrl+right-click.
#pragma once
#include "klStitchedImageList.h"
#include "klValueControl.h"
#include "klWidget.h"

class TklGuiStitchedDial : public TWidget, public IValueControl {
public:
  TklGuiStitchedDial();

  double Min() const { return FMin; }
  double Max() const { return FMax; }
  void SetMin(double V);
  void SetMax(double V);
  double Value() const { return FValue; }
  // Clamped to Min..Max; a change redraws and raises OnChange (not while loading).
  void SetValue(double V);
  double CurveMapping() const { return FCurveMapping; }
  void SetCurveMapping(double V);
  double DefaultValue = 0;
  double ScrollRange = 400;  // pixels of drag per half the range
  double WheelStep = 1;
  bool Wrap = false;
  bool LockCursor = false;  // kept for the forms; the pointer is not hidden
  bool Transparent = false;
  TColor Color = RGBA(0, 0, 0, 0);  // filled under the glyph unless Transparent; no alpha: none
  const TStitchedImageList* ImageList = nullptr;
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int I);

  // 0..1, before the curve.
  double Position() const { return FPosition; }
  // The glyph shown: the curved position times (glyph count - 1), halves to the even neighbour.
  int GlyphIndex() const { return FGlyph; }

  TNotifyEvent OnChange;
  TBeforeMouseDownEvent OnBeforeMouseDown;
  // Raised after the dial's own wheel handling, with OnMouseWheel.
  TMouseWheelEventHandler OnMouseWheelUp, OnMouseWheelDown;

  float ControlValue() const override { return float(FValue); }
  void SetControlValue(float V) override { SetValue(V); }
  float RangeMin() const override { return float(FMin); }
  float RangeMax() const override { return float(FMax); }
  TNotifyEvent& ValueChangeEvent() override { return OnChange; }
  TBeforeMouseDownEvent& BeforeMouseDownEvent() override { return OnBeforeMouseDown; }
  void SetWheelStepEvent(std::function<void()> Step) override {
    OnMouseWheelUp = OnMouseWheelDown = [Step = std::move(Step)](TWidget*, TShiftState, int, TPoint) {
      Step();
      return false;
    };
  }

  // Loading from a form: no OnChange until Loaded.
  void BeginLoad() { FLoading = true; }
  void Loaded();

  void Paint(TCanvas& C) override;
  void MouseDown(const TMouseEvent& E) override;
  void MouseMove(const TMouseEvent& E) override;
  void MouseUp(const TMouseEvent& E) override;
  bool MouseWheel(int Delta, TShiftState Shift, TPoint Pos) override;
  void MouseEnter() override { Invalidate(); }
  void MouseLeave() override { Invalidate(); }

private:
  double Curve(double Pos) const;
  double Uncurve(double Curved) const;
  // Adds Step to the position twice, as the knob's base does for every drag and wheel step.
  void Turn(double Step);
  void UpdateGlyph();
  double FMin = 0, FMax = 100, FValue = 0, FPosition = 0, FCurveMapping = 0;
  int FImageIndex = -1, FGlyph = 0;
  bool FLoading = false, FDragging = false;
  int FLastY = 0;
};
