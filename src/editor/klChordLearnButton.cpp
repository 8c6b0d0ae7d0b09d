#include "klChordLearnButton.h"

#include <algorithm>
#include <cmath>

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
  // Three white keys with two black keys over them, 14 x 11, centred.
  const TColor Ink = SkinColor(FDown ? R::AccentText : Pressed() ? R::sfButtonTextPressed
                                     : Hot()                     ? R::ButtonTextHot
                                                                 : R::sfButtonTextNormal);
  const double W = 14, H = 11;
  const double X = std::floor((B.W - W) / 2), Y = std::floor((B.H - H) / 2) + (Pressed() ? 1 : 0);
  C.StrokeRoundRect(X + 0.5, Y + 0.5, W - 1, H - 1, 1.5, 1, Ink);
  for (int K = 1; K < 3; ++K) C.Line(X + K * W / 3, Y + 6, X + K * W / 3, Y + H - 1, 1, Ink);
  for (int K = 1; K < 3; ++K) C.FillRect({int(X + K * W / 3) - 1, int(Y + 1), 3, 6}, Ink);
}
