#include "klMenuButton.h"

#include "klMenu.h"
#include "klSkin.h"

namespace {
// "menu16" with its black pixels in Color and its magenta made transparent.
TImage MenuGlyph(TColor Color) {
  TImage Img = TImage::FromResource("artwork/menu16.png");
  for (int Y = 0; Y < Img.Height(); ++Y)
    for (int X = 0; X < Img.Width(); ++X) {
      TColor P = Img.Pixel(X, Y) | 0xFF000000u;
      if (P == RGBA(0, 0, 0)) Img.SetPixel(X, Y, WithAlpha(Color, 255));
      else if (P == RGBA(255, 0, 255)) Img.SetPixel(X, Y, 0);
    }
  return Img;
}
}  // namespace

TklMenuButton::TklMenuButton() { SetBounds({0, 0, 26, 26}); }

void TklMenuButton::Loaded() {
  FImages.clear();
  FImageIndex = 0;
  if (IsSkinActive()) {
    FImages.push_back(MenuGlyph(SkinColor(TSkinRole::sfButtonTextNormal)));
    FImages.push_back(MenuGlyph(SkinColor(TSkinRole::sfButtonTextPressed)));
  }
  Invalidate();
}

void TklMenuButton::MouseDown(const TMouseEvent& E) {
  FImageIndex = 1;
  Invalidate();
  TButton::MouseDown(E);
}

void TklMenuButton::MouseUp(const TMouseEvent& E) {
  FImageIndex = 0;
  Invalidate();
  TButton::MouseUp(E);
}

void TklMenuButton::Click() {
  if (DropDownMenu) DropDownMenu->PopupUnder(this);
  else TButton::Click();
}

void TklMenuButton::Paint(TCanvas& C) {
  TButton::Paint(C);
  if (FImageIndex < 0 || FImageIndex >= int(FImages.size())) return;
  const TImage& G = FImages[size_t(FImageIndex)];
  const int X = (Width() - G.Width()) / 2, Y = (Height() - G.Height()) / 2 + (Pressed() ? 1 : 0);
  if (C.Scale() == 1.0) {
    C.DrawImage(G, X, Y);
    return;
  }
  // Zoomed, the glyph's bars stay crisp: each of its opaque pixels fills its whole device
  // rectangle instead of being smoothed as a picture would be.
  for (int J = 0; J < G.Height(); ++J)
    for (int I = 0; I < G.Width(); ++I)
      if (TColor P = G.Pixel(I, J); ColorA(P) == 255) C.FillRect({X + I, Y + J, 1, 1}, P);
}
