// TklSpTBXSpeedButton: the text button of the editor pages. A press vetoed by OnBeforeMouseDown
// also swallows the next click, so a page can take a press for itself.
#pragma once
#include "klButton.h"

class TPopupMenu;

class TklSpTBXSpeedButton : public TButton {
public:
  TklSpTBXSpeedButton();
  explicit TklSpTBXSpeedButton(const std::string& Caption);
  int32_t IntValue = -1;  // the value of the parameter the button shows; the editor's slot
  // Dropped down below the button on a click, instead of OnClick.
  TPopupMenu* DropDownMenu = nullptr;
  bool DropDownArrow = true;  // drawn when there is a DropDownMenu
  bool PressAllowed() const { return FPressAllowed; }

  void Paint(TCanvas& C) override;
  void MouseDown(const TMouseEvent& E) override;
  void Click() override;

private:
  bool FPressAllowed = true;
};
