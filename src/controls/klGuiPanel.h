// TklGuiPanel: a rounded, translucent panel whose fill and outline come from the active skin.
#pragma once
#include "klWidget.h"

class TklGuiPanel : public TWidget {
public:
  TklGuiPanel();
  // Settings of the plain panel.
  TColor PanelColor = RGBA(255, 255, 255);
  int Alpha = 255;  // opacity of the fill, 0..255
  TColor BorderColor = RGBA(255, 255, 255);
  bool BorderVisible = true;
  double BorderWidth = 1;    // below 1 is drawn as 1
  double BorderRadius = 10;  // capped at half the shorter side
  bool Transparent = true;   // blended over the parent's pixels instead of over Color
  TColor Color = RGBA(240, 240, 240);
  bool Native = false;       // a plain square panel
  // Own settings.
  bool DimBorderColor = false;
  bool PanelGroupColor = false;
  bool UseStyles = true;
  // OnPaint (the widget's own) is raised after the panel has painted itself.

  // The form has set the properties: take the skin's colours.
  void Loaded();
  // Final: the backdrop's key holds everything it paints.
  void Paint(TCanvas& C) final;
  bool BackdropKey(std::string& Key) const override;
};
