// TklChoiceButton: a speed button that shows one of a few named choices and drops down a menu of
// them all, the current one checked; its value is the choice's number, 0 first.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "klPopupMenu.h"
#include "klSpTBXSpeedButton.h"
#include "klValueControl.h"

// [ui] every member.
class TklChoiceButton : public TklSpTBXSpeedButton, public IValueControl {
public:
  TklChoiceButton();
  void SetChoices(const std::vector<std::string>& Texts);
  const std::vector<std::string>& Choices() const { return FChoices; }
  int32_t Choice() const { return IntValue; }
  // Shows the choice (clamped to the list) and raises OnChange when it differs.
  void SetChoice(int32_t Index);
  // The width that shows the longest choice beside the arrow.
  int WidthForChoices() const;
  TklPopupMenu& Menu() { return FMenu; }
  TNotifyEvent OnChange;

  float ControlValue() const override { return float(IntValue); }
  bool ShowsValue(float V) const override;
  void SetControlValue(float V) override;
  float RangeMin() const override { return 0; }
  float RangeMax() const override { return FChoices.empty() ? 0.0f : float(FChoices.size() - 1); }
  TNotifyEvent& ValueChangeEvent() override { return OnChange; }
  TBeforeMouseDownEvent& BeforeMouseDownEvent() override { return OnBeforeMouseDown; }
  void SetWheelStepEvent(std::function<void()> Step) override { FWheelStep = std::move(Step); }

  void Paint(TCanvas& C) override;
  // A turn away from the user goes to the next choice, as a value control's value goes up.
  bool MouseWheel(int Delta, TShiftState Shift, TPoint Pos) override;

private:
  static constexpr int kArrowRoom = 16;  // the arrow's column at the right
  std::vector<std::string> FChoices;
  TklPopupMenu FMenu;
  std::function<void()> FWheelStep;
};
