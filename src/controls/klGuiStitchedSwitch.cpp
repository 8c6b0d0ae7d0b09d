/*
 * Shows a two-state switch as glyph 0 or 1 of a strip that Loaded takes from artwork matching the
 * active skin. The left button steps the glyph forward and the right button steps it back, and
 * with two glyphs both toggle. Every change goes through SetGlyph, which redraws and raises
 * OnChange except while loading or during destruction. Until Loaded runs there is no strip, and
 * Paint draws only the background.
 */
#include "klGuiStitchedSwitch.h"

#include "klSkin.h"

TklGuiStitchedSwitch::TklGuiStitchedSwitch() {
  SetBounds({0, 0, 24, 24});
  Cursor = TCursor::Hand;
}

// Set so that a SetGlyph reached while the switch is being destroyed raises no OnChange.
TklGuiStitchedSwitch::~TklGuiStitchedSwitch() { FDestroying = true; }

void TklGuiStitchedSwitch::Loaded() {
  std::string Skin = ActiveSkinName();
  // The two dark skins take the darker artwork, every other name the brighter one.
  bool Dark = Skin == "Carbon" || Skin == "Amakrits";
  FArtwork = Dark ? "STITCHED_ONOFF_DARK" : "STITCHED_ONOFF_BRIGHT";
  FImages.Clear();
  // The strip is split into two glyphs, and SetLarger names the @2x file for the same artwork.
  TStitchedImage Strip(FArtwork, TImage::FromResource(("artwork/" + FArtwork + ".png").c_str()), 2);
  Strip.SetLarger("artwork/" + FArtwork + "@2x.png");
  FImages.Add(std::move(Strip));
  // Loading ends here, so OnChange can fire from now on. Taking the new artwork does not itself
  // raise it.
  FLoading = false;
  Invalidate();
}

void TklGuiStitchedSwitch::SetGlyph(int G) {
  if (G == FGlyph) return;
  FGlyph = G;
  Invalidate();
  if (!FLoading && !FDestroying && OnChange) OnChange(this);
}

void TklGuiStitchedSwitch::SetValue(bool V) { SetGlyph(V ? 1 : 0); }

void TklGuiStitchedSwitch::MouseDown(const TMouseEvent& E) {
  bool Continue = true;
  if (OnBeforeMouseDown) OnBeforeMouseDown(this, E.Button, E.Shift, E.X, E.Y, Continue);
  if (!Continue) return;
  const int Count = 2;
  // With Count 2 both buttons flip the state: left gives (G + 1) % 2, and right gives (G + 1) % 2
  // as well.
  if (E.Button == TMouseButton::Left) SetGlyph((FGlyph + 1) % Count);
  else if (E.Button == TMouseButton::Right) SetGlyph((FGlyph + Count - 1) % Count);
  TWidget::MouseDown(E);
}

bool TklGuiStitchedSwitch::MouseWheel(int Delta, TShiftState Shift, TPoint Pos) {
  bool Handled = TWidget::MouseWheel(Delta, Shift, Pos);
  const TMouseWheelEventHandler& Way = Delta > 0 ? OnMouseWheelUp : OnMouseWheelDown;
  // The switch never handles the wheel itself. The result is true if either the base or the chosen
  // handler reported it handled.
  if (Delta != 0 && Way) Handled = Way(this, Shift, Delta, Pos) || Handled;
  return Handled;
}

void TklGuiStitchedSwitch::Paint(TCanvas& C) {
  TRect B = ClientRect();
  if (!Transparent) C.FillRect(B, Color);
  const TStitchedImage* Strip = FImages.Item(0);
  if (!Strip) return;
  TRect Src{0, FGlyph * Strip->GlyphHeight(), Strip->GlyphWidth(), Strip->GlyphHeight()};
  int X = (B.W - Src.W) / 2, Y = (B.H - Src.H) / 2;
  Strip->DrawGlyph(C, FGlyph, X, Y);
  // Hover lays a faint white rounded rectangle over the glyph, inset by 1.5 pixels.
  if (Hot()) C.FillRoundRect(X + 1.5, Y + 1.5, Src.W - 3, Src.H - 3.5, 3.6, RGBA(255, 255, 255, 22));
}
