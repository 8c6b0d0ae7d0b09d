/*
 * Implements a speed button whose value is an index into a list of caption texts. SetChoices
 * rebuilds the drop-down menu with one item per text, tagged with its index. Menu clicks, wheel
 * turns and SetControlValue all go through SetChoice, which clamps, updates the caption and raises
 * OnChange only on a real change. The menu checks the current item each time it pops up.
 */
#include "klChoiceButton.h"

#include <algorithm>
#include <cmath>

#include "klCommon.h"
#include "klSkin.h"
#include "klValueMenu.h"

TklChoiceButton::TklChoiceButton() {
  IntValue = 0;
  DropDownMenu = &FMenu;
  FMenu.OnPopup = [this](TWidget*) { FMenu.CheckItemsByTag(IntValue); };
}

void TklChoiceButton::SetChoices(const std::vector<std::string>& Texts) {
  FChoices = Texts;
  FMenu.Items.Clear();
  for (size_t K = 0; K < FChoices.size(); ++K)
    FMenu.Items.Add(FChoices[K], static_cast<int>(K))->OnItemClick = [this](TMenuItem* I) { SetChoice(I->Tag); };
  // Keeps the current index inside the new list; with no texts it becomes 0 and the caption empty.
  // OnChange is not raised here even when the index moves.
  IntValue = std::clamp<int32_t>(IntValue, 0, std::max<int32_t>(0, static_cast<int32_t>(FChoices.size()) - 1));
  SetCaption(FChoices.empty() ? std::string() : FChoices[static_cast<size_t>(IntValue)]);
}

void TklChoiceButton::SetChoice(int32_t Index) {
  if (FChoices.empty()) return;
  Index = std::clamp<int32_t>(Index, 0, static_cast<int32_t>(FChoices.size()) - 1);
  if (Index == IntValue) return;
  IntValue = Index;
  SetCaption(FChoices[static_cast<size_t>(Index)]);
  if (OnChange) OnChange(this);
}

// NaN and infinities never match. Other values are rounded first, so 1.4 shows as choice 1.
bool TklChoiceButton::ShowsValue(float V) const { return std::isfinite(V) && RoundInt(V) == IntValue; }

void TklChoiceButton::SetControlValue(float V) {
  if (std::isfinite(V)) SetChoice(RoundInt(V));
}

int TklChoiceButton::WidthForChoices() const {
  int Widest = 0;
  for (const std::string& T : FChoices) Widest = std::max(Widest, MeasureText(Font, T));
  return Widest + 2 * 6 + kArrowRoom;
}

void TklChoiceButton::Paint(TCanvas& C) {
  // The face and the arrow as the speed button draws them; the caption beside the arrow, not under it.
  const std::string Caption = std::move(FCaption);
  FCaption.clear();
  TklSpTBXSpeedButton::Paint(C);
  FCaption = Caption;
  using R = TSkinRole;
  const TSkinRole Text = !Usable() ? R::ButtonTextDisabled
                         : Pressed() ? R::sfButtonTextPressed
                         : Hot()     ? R::ButtonTextHot
                                     : R::sfButtonTextNormal;
  TRect T{4, Pressed() ? 1 : 0, Width() - kArrowRoom - 4, Height()};
  DrawTextIn(C, Font, FCaption, T, SkinColor(Text), TTextAlign::Center);
}

bool TklChoiceButton::MouseWheel(int Delta, TShiftState Shift, TPoint Pos) {
  if (!IsPointerOver(this, Pos)) return TWidget::MouseWheel(Delta, Shift, Pos);
  // Any nonzero delta moves exactly one choice, whatever its size. SetChoice clamps at both ends,
  // so the wheel does not wrap.
  if (Delta != 0) SetChoice(IntValue + (Delta > 0 ? 1 : -1));
  TWidget::MouseWheel(Delta, Shift, Pos);
  // FWheelStep runs for every wheel turn over the button, even when the choice is already at an
  // end.
  if (FWheelStep) FWheelStep();
  return true;
}
