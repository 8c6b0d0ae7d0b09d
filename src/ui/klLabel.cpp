#include "klLabel.h"

void TLabel::SetCaption(const std::string& C) {
  if (C == FCaption) return;
  FCaption = C;
  if (AutoSize) Fit();
  Invalidate();
}

void TLabel::Fit() {
  TFontMetrics M = FontMetrics(Font);
  SetBounds({Left(), Top(), MeasureText(Font, FCaption, ShowAccelChar ? TAmpersand::Accelerator : TAmpersand::Literal),
             M.Ascent + M.Descent});
}

void TLabel::Paint(TCanvas& C) {
  TColor Col = ColorA(FixedColor) ? FixedColor : SkinColor(Usable() ? ColorRole : TSkinRole::DisabledText);
  DrawTextIn(C, Font, FCaption, ClientRect(), Col, Alignment,
             ShowAccelChar ? TAmpersand::Accelerator : TAmpersand::Literal);
}

char32_t TLabel::Accelerator() const { return ShowAccelChar && FocusControl ? AcceleratorOf(FCaption) : 0; }

void TLabel::AcceleratorPressed() {
  if (FocusControl) FocusControl->SetFocus();
}

void TPanel::Paint(TCanvas& C) {
  TRect R = ClientRect();
  if (Filled) C.FillRoundRect(R, Radius, WithAlpha(SkinColor(FillRole), Alpha));
  if (BorderVisible) C.StrokeRoundRect(R, Radius, 1, SkinColor(BorderRole));
}
