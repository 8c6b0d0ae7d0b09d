// The gallery's second window: the skinned controls laid out as the editor's pages use them.
#pragma once
#include <vector>

#include "klGuiPanel.h"
#include "klGuiStitchedDial.h"
#include "klGuiStitchedSwitch.h"
#include "klLabel.h"
#include "klMenuButton.h"
#include "klPopupMenu.h"
#include "klSpTBXSpeedButton.h"
#include "klWindow.h"

class TGalleryControlsWindow : public TWindow {
public:
  static constexpr int kWidth = 656, kHeight = 420;
  TGalleryControlsWindow();
  TklMenuButton* btnMenu;
  TklSpTBXSpeedButton* btnPreset;
  TklSpTBXSpeedButton* btnSetup;
  std::vector<TklGuiStitchedDial*> Dials;
  std::vector<TklGuiStitchedSwitch*> Switches;
  TklPopupMenu ddmMenu;
  void Paint(TCanvas& C) override;
};
