// The small button beside a chord row's menu button that learns the row's chord from played keys:
// a keyboard glyph, drawn in the accent colour while the row is learning.
#pragma once
#include "klSpTBXSpeedButton.h"

class TklChordLearnButton : public TklSpTBXSpeedButton {
public:
  TklChordLearnButton();
  bool Down() const { return FDown; }
  void SetDown(bool Down);
  void Paint(TCanvas& C) override;

private:
  bool FDown = false;
};
