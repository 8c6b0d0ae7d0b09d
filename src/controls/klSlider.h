// TklSlider: a horizontal bar showing a value from the left edge and, after it, a band for the
// random spread added to it; set by click and drag (Alt for the band, Shift for fine steps), the
// wheel under the pointer, and a popup menu of values.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "klFont.h"
#include "klMenu.h"
#include "klPopupMenu.h"
#include "klValueControl.h"
#include "klWidget.h"

class TklSlider;
using TklSliderOnPopulatePopupMenuEvent = std::function<void(TklSlider* Sender, TPopupMenu* Popup)>;
using TklSliderGetPopupGroupEvent = std::function<void(TklSlider* Sender, int Value, std::string& GroupCaption)>;
using TklSliderGetTextEvent = std::function<void(TklSlider* Sender, float Value, float Random, std::string& Text)>;

// [ui] every member.
class TklSlider : public TWidget, public IValueControl {
public:
  TklSlider();
  ~TklSlider() override;

  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor C);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int W);
  TColor Color() const { return FColor; }
  void SetColor(TColor C);
  const TFont& Font() const { return FFont; }
  TColor FontColor() const { return FFontColor; }
  void SetFont(const TFont& F, TColor Color);
  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int N);
  int MinValue() const { return FMinValue; }
  void SetMinValue(int N);
  float Random() const { return FRandom; }
  void SetRandom(float X);
  TColor RandomColor() const { return FRandomColor; }
  void SetRandomColor(TColor C);
  bool ShowPopup = false;
  // Above 0: a press, a drag and a wheel step give whole multiples of Step (a drag through steps).
  float Step = 0;
  // Where the random band ends on the slider's scale, and the band that would end at a point of
  // it, for a band that counts in other terms than the value; then the band keeps its size when
  // the value moves. Unset: the band adds to the value and stops at the maximum with it.
  std::function<float(float Value, float Random)> OnGetBandEnd;
  std::function<float(float Value, float End)> OnGetBandRandom;
  bool ShowText() const { return FShowText; }
  void SetShowText(bool B);
  bool UseRandom() const { return FUseRandom; }
  void SetUseRandom(bool B);
  float Value() const { return FValue; }
  void SetValue(float X);
  TColor ValueColor() const { return FValueColor; }
  void SetValueColor(TColor C);

  TklSliderOnPopulatePopupMenuEvent OnPopulatePopupMenu;
  TBeforeMouseDownEvent OnBeforeMouseDown;
  TklSliderGetPopupGroupEvent OnGetPopupGroup;
  TklSliderGetTextEvent OnGetText;
  TklSliderGetTextEvent OnGetTextMenu;
  TNotifyEvent OnChange;
  // Raised after the control's own wheel handling, for a turn away from or towards the user.
  std::function<bool(TWidget* Sender, TShiftState Shift, TPoint Pos)> OnMouseWheelUp, OnMouseWheelDown;
  TNotifyEvent OnChangeRandom;

  // The value as a carried value; the random band is a carried value of its own.
  float ControlValue() const override { return FValue; }
  void SetControlValue(float V) override { SetValue(V); }
  float RangeMin() const override { return float(FMinValue); }
  float RangeMax() const override { return float(FMaxValue); }
  TNotifyEvent& ValueChangeEvent() override { return OnChange; }
  TBeforeMouseDownEvent& BeforeMouseDownEvent() override { return OnBeforeMouseDown; }
  void SetWheelStepEvent(std::function<void()> Step) override;
  IValueControl& RandomBand() { return FRandomBand; }

  // Item handlers for menus a page builds: the item's Tag becomes the value or the random band.
  void PopupValueClick(TMenuItem* Item);
  void PopupRandomClick(TMenuItem* Item);

  // Loading is over: the skin's colours, then the value menu when ShowPopup is set.
  void Loaded();
  TPopupMenu* PopupMenu() const { return FPopup.get(); }
  // The text the slider shows now.
  std::string DisplayText();

  void Paint(TCanvas& C) override;
  void MouseDown(const TMouseEvent& E) override;
  // The second press of a double-click is a press like the first.
  void DblClick(const TMouseEvent& E) override;
  void MouseMove(const TMouseEvent& E) override;
  void MouseUp(const TMouseEvent& E) override;
  bool MouseWheel(int Delta, TShiftState Shift, TPoint Pos) override;

private:
  class TRandomBand : public IValueControl {
  public:
    explicit TRandomBand(TklSlider& S) : FSlider(S) {}
    float ControlValue() const override { return FSlider.Random(); }
    void SetControlValue(float V) override { FSlider.SetRandom(V); }
    float RangeMin() const override { return 0; }
    float RangeMax() const override { return FSlider.RangeMax() - FSlider.RangeMin(); }
    TNotifyEvent& ValueChangeEvent() override { return FSlider.OnChangeRandom; }
    TBeforeMouseDownEvent& BeforeMouseDownEvent() override { return FSlider.OnBeforeMouseDown; }
    void SetWheelStepEvent(std::function<void()> Step) override { FSlider.SetWheelStepEvent(std::move(Step)); }

  private:
    TklSlider& FSlider;
  };
  TRandomBand FRandomBand{*this};
  struct TMouseDownInfo {
    bool AdjustingRandom = false, Moved = false, Fine = false;
    int AnchorX = -1;
  };
  void Changed();
  void ApplySkin();
  void BuildPopup();
  int ValueAt(int X) const;
  double Snapped(double V) const;  // the nearest multiple of Step
  float BandTo(int End) const;     // the band that ends at End
  TColor FBorderColor, FColor, FFontColor, FRandomColor, FValueColor;
  int FBorderWidth = 1;
  TFont FFont{"Segoe UI", 12, true};
  int FMaxValue = 100, FMinValue = 0;
  float FRandom = 0, FValue = 0;
  bool FShowText = true, FUseRandom = false;
  bool FPressAllowed = true;
  TMouseDownInfo FDown;
  std::unique_ptr<TklPopupMenu> FPopup;
  static constexpr float kWheelStep = 0.25f;
};
