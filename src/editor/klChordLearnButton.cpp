#include "klChordLearnButton.h"

#include "klSkin.h"

TklChordLearnButton::TklChordLearnButton() { TabStop = false; }

void TklChordLearnButton::SetDown(bool Down) {
  if (Down == FDown) return;
  FDown = Down;
  Invalidate();
}

void TklChordLearnButton::Paint(TCanvas& C) {
  using R = TSkinRole;
  TRect B = ClientRect();
  if (FDown) {
    // Learning: the face takes the accent, as a latched button does.
    C.FillRoundRect(B, Radius, SkinColor(R::Accent));
    C.StrokeRoundRect(B, Radius, 1, SkinColor(R::ButtonBorderDefault));
  } else {
    TButton::Paint(C);
  }
  // Three white keys of 3 pixels with two black keys over them, 13 x 11, centred; whole pixels
  // only, so that the outline stays one pixel sharp (its corners left open read as rounded).
  const TColor Ink = SkinColor(FDown ? R::AccentText : Pressed() ? R::sfButtonTextPressed
                                     : Hot()                     ? R::ButtonTextHot
                                                                 : R::sfButtonTextNormal);
  constexpr int W = 13, H = 11;
  const int X = (B.W - W) / 2, Y = (B.H - H) / 2 + (Pressed() ? 1 : 0);
  C.FillRect({X + 1, Y, W - 2, 1}, Ink);
  C.FillRect({X + 1, Y + H - 1, W - 2, 1}, Ink);
  C.FillRect({X, Y + 1, 1, H - 2}, Ink);
  C.FillRect({X + W - 1, Y + 1, 1, H - 2}, Ink);
  for (int Divider : {X + 4, X + 8}) {
    C.FillRect({Divider - 1, Y + 1, 3, 6}, Ink);      // the black key
    C.FillRect({Divider, Y + 7, 1, H - 8}, Ink);      // the gap between two white keys below it
  }
}
