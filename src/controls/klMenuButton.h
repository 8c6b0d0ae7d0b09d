// TklMenuButton: the square button with three bars that drops a menu down below itself.
#pragma once
#include <vector>

#include "klButton.h"
#include "klImage.h"

class TPopupMenu;

class TklMenuButton : public TButton {
public:
  TklMenuButton();
  TPopupMenu* DropDownMenu = nullptr;
  // Image 0 in the skin's button text colour, image 1 in its pressed colour; empty with no skin.
  const std::vector<TImage>& Images() const { return FImages; }
  int ImageIndex() const { return FImageIndex; }

  // Builds the glyphs for the active skin.
  void Loaded();
  void Paint(TCanvas& C) override;
  void MouseDown(const TMouseEvent& E) override;
  void MouseUp(const TMouseEvent& E) override;
  void Click() override;

private:
  std::vector<TImage> FImages;
  int FImageIndex = 0;
};
