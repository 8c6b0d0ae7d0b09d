// TklNumericInput: a small box showing one number, changed by dragging up or down, by the wheel
// under the pointer, or from a menu listing every value of its range.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "klFont.h"
#include "klMenu.h"
#include "klPopupMenu.h"
#include "klValueControl.h"
#include "klWidget.h"

class TklNumericInput;
using TklNumericGetPopupGroupEvent = std::function<void(TklNumericInput* Sender, int Value, std::string& GroupCaption)>;
using TklNumericInputGetTextEvent = std::function<void(TklNumericInput* Sender, float Value, std::string& Text)>;
using TklNumericInputPopulatePopupMenu = std::function<void(TklNumericInput* Sender, TPopupMenu* Popup)>;
using TklNumericInputPopupPopupMenu = std::function<void(TklNumericInput* Sender, TPopupMenu* Popup)>;

// [ui] every member.
class TklNumericInput : public TWidget, public IValueControl {
public:
  // The submenus of value groups carry a tag outside every range in use.
  static constexpr int kGroupTag = -999;
  TklNumericInput();
  ~TklNumericInput() override;

  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor C);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int W);
  bool Center = true;
  TColor Color() const { return FColor; }
  void SetColor(TColor C);
  const TFont& Font() const { return FFont; }
  TColor FontColor() const { return FFontColor; }
  void SetFont(const TFont& F, TColor Color);
  bool Highlight() const { return FHighlight; }
  void SetHighlight(bool B);
  TColor HighlightColor = RGBA(0, 0, 0);
  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int N);
  int MinValue() const { return FMinValue; }
  void SetMinValue(int N);
  bool ShowPopup = true;
  float Value() const { return FValue; }
  void SetValue(float X);
  int ValueAsInteger() const;

  TBeforeMouseDownEvent OnBeforeMouseDown;
  TNotifyEvent OnChange;
  // Raised after the control's own wheel handling, for a turn away from or towards the user.
  std::function<bool(TWidget* Sender, TShiftState Shift, TPoint Pos)> OnMouseWheelUp, OnMouseWheelDown;

  float ControlValue() const override { return FValue; }
  void SetControlValue(float V) override { SetValue(V); }
  float RangeMin() const override { return float(FMinValue); }
  float RangeMax() const override { return float(FMaxValue); }
  TNotifyEvent& ValueChangeEvent() override { return OnChange; }
  TBeforeMouseDownEvent& BeforeMouseDownEvent() override { return OnBeforeMouseDown; }
  void SetWheelStepEvent(std::function<void()> Step) override {
    OnMouseWheelUp = OnMouseWheelDown = [Step = std::move(Step)](TWidget*, TShiftState, TPoint) {
      Step();
      return false;
    };
  }
  TklNumericGetPopupGroupEvent OnGetPopupGroup;
  TklNumericInputGetTextEvent OnGetText;
  TklNumericInputGetTextEvent OnGetTextMenu;
  TklNumericInputPopulatePopupMenu OnPopulatePopupMenu;
  TklNumericInputPopupPopupMenu OnPopupPopupMenu;

  // Loading is over: the skin's colours, then the value menu when ShowPopup is set.
  void Loaded();
  TPopupMenu* PopupMenu() const { return FPopup.get(); }
  std::string DisplayText();
  // A drag is under way (the pointer shows the up-down arrow meanwhile).
  bool Dragging() const { return FDragging; }

  void Paint(TCanvas& C) override;
  void MouseDown(const TMouseEvent& E) override;
  // The second press of a double-click is a press like the first.
  void DblClick(const TMouseEvent& E) override;
  void MouseMove(const TMouseEvent& E) override;
  void MouseUp(const TMouseEvent& E) override;
  bool MouseWheel(int Delta, TShiftState Shift, TPoint Pos) override;

private:
  void ApplySkin();
  void BuildPopup();
  void MenuOpening();
  void SetDragCursor(TCursor C);
  TColor FBorderColor, FColor, FFontColor;
  int FBorderWidth = 1;
  TFont FFont{"Segoe UI", 12, true};
  bool FHighlight = false;
  int FMaxValue = 100, FMinValue = 0;
  float FValue = 0;
  bool FPressAllowed = false;
  std::unique_ptr<TklPopupMenu> FPopup;
  int FLastY = -1;
  bool FDragging = false;
  static constexpr float kDragStep = 0.25f;
};
