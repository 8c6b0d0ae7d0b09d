// TklGuiStitchedSwitch: an on/off button drawn from a two-glyph strip chosen by the skin.
#pragma once
#include <cmath>
#include <cstdint>

#include "klCommon.h"
#include "klStitchedImageList.h"
#include "klValueControl.h"
#include "klWidget.h"

class TklGuiStitchedSwitch : public TWidget, public IValueControl {
public:
  TklGuiStitchedSwitch();
  ~TklGuiStitchedSwitch() override;

  bool Value() const { return FGlyph == 1; }
  // Glyph 1 for true, 0 for false; a change redraws and raises OnChange (not while loading).
  void SetValue(bool V);
  int GlyphNr() const { return FGlyph; }
  bool Transparent = true;
  TColor Color = RGBA(0, 0, 0);  // under the glyph unless Transparent
  // The strip in use: "STITCHED_ONOFF_DARK" or "STITCHED_ONOFF_BRIGHT" once loaded.
  const TStitchedImageList& ImageList() const { return FImages; }
  std::string ArtworkName() const { return FArtwork; }

  TNotifyEvent OnChange;
  TBeforeMouseDownEvent OnBeforeMouseDown;
  TMouseWheelEventHandler OnMouseWheelUp, OnMouseWheelDown;

  // Carried as 1 (on) or 0; any other whole value is not shown as it stands.
  float ControlValue() const override { return Value() ? 1.0f : 0.0f; }
  bool ShowsValue(float V) const override { return !std::isnan(V) && int32_t(ControlValue()) == RoundInt(V); }
  void SetControlValue(float V) override { SetValue(RoundInt(V) != 0); }
  float RangeMin() const override { return 0; }
  float RangeMax() const override { return 1; }
  TNotifyEvent& ValueChangeEvent() override { return OnChange; }
  TBeforeMouseDownEvent& BeforeMouseDownEvent() override { return OnBeforeMouseDown; }
  void SetWheelStepEvent(std::function<void()> Step) override {
    OnMouseWheelUp = OnMouseWheelDown = [Step = std::move(Step)](TWidget*, TShiftState, int, TPoint) {
      Step();
      return false;
    };
  }

  void BeginLoad() { FLoading = true; }
  // Takes the artwork of the active skin.
  void Loaded();

  void Paint(TCanvas& C) override;
  void MouseDown(const TMouseEvent& E) override;
  // The wheel does not switch; it only raises the wheel events.
  bool MouseWheel(int Delta, TShiftState Shift, TPoint Pos) override;
  void MouseEnter() override { Invalidate(); }
  void MouseLeave() override { Invalidate(); }

private:
  void SetGlyph(int G);
  TStitchedImageList FImages;
  std::string FArtwork;
  int FGlyph = 0;
  bool FLoading = false, FDestroying = false;
};
