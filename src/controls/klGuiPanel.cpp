/*
 * Paints a panel either as a plain square fill (Native) or as a rounded, alpha-blended fill with
 * an optional outline. Loaded runs once the form has set the properties; when styles are on and a
 * skin is active, it replaces PanelColor and BorderColor with skin colours. BackdropKey appends
 * the raw bytes of every field Paint reads, so two panels with the same key and size paint alike.
 */
#include "klGuiPanel.h"

#include <algorithm>

#include "klCommon.h"
#include "klSkin.h"

namespace {
// The colour helpers work on Windows COLORREF values (0x00BBGGRR).
uint32_t ToColorRef(TColor C) { return uint32_t(ColorR(C)) | uint32_t(ColorG(C)) << 8 | uint32_t(ColorB(C)) << 16; }
TColor FromColorRef(uint32_t C) { return RGBA(int(C & 255), int(C >> 8 & 255), int(C >> 16 & 255)); }
}  // namespace

TklGuiPanel::TklGuiPanel() { SetBounds({0, 0, 185, 41}); }

void TklGuiPanel::Loaded() {
  if (!UseStyles || !IsSkinActive()) return;
  using R = TSkinRole;
  // Only the skin named exactly "Light" takes the light roles.
  bool Light = ActiveSkinName() == "Light";
  if (PanelGroupColor) PanelColor = SkinColor(Light ? R::scGenericBackground : R::scCategoryPanelGroup);
  else PanelColor = SkinColor(R::scPanel);
  // Light outlines are grey on white, so dimming them means lightening.
  TColor Border = SkinColor(Light ? R::scBorder : R::scHintGradientBase);
  if (DimBorderColor)
    Border = FromColorRef(Light ? LightenColor(ToColorRef(Border), 25) : DarkenColor(ToColorRef(Border), 25));
  BorderColor = Border;
  Invalidate();
}

void TklGuiPanel::Paint(TCanvas& C) {
  TRect B = ClientRect();
  if (Native) {
    C.FillRect(B, PanelColor);
    return;
  }
  if (!Transparent) C.FillRect(B, Color);
  // The radius is capped at half the width and half the height. A 30 x 20 panel with radius 10
  // keeps 10, while a 30 x 12 one gets 6.
  double Radius = std::min({BorderRadius, B.W / 2.0, B.H / 2.0});
  // Alpha outside 0..255 is clamped, and the outline is always drawn opaque.
  C.FillRoundRect(B, Radius, WithAlpha(PanelColor, std::clamp(Alpha, 0, 255)));
  if (BorderVisible) C.StrokeRoundRect(B, Radius, std::max(BorderWidth, 1.0), WithAlpha(BorderColor, 255));
}

bool TklGuiPanel::BackdropKey(std::string& Key) const {
  // Everything Paint reads besides the size, which the window adds.
  const auto Put = [&Key](const auto& V) { Key.append(reinterpret_cast<const char*>(&V), sizeof V); };
  // Any field Paint starts to read must be added here too, or changing it would leave the key the
  // same.
  Put(PanelColor), Put(Alpha), Put(BorderColor), Put(BorderWidth), Put(BorderRadius), Put(Color);
  Key += char(BorderVisible), Key += char(Transparent), Key += char(Native);
  return true;
}
