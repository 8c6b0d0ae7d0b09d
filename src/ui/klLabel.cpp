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
  const TAmpersand Amp = ShowAccelChar ? TAmpersand::Accelerator : TAmpersand::Literal;
  const std::vector<std::string> Lines = WordWrap ? WrapText(Font, FCaption, Width()) : std::vector<std::string>{};
  if (Lines.size() <= 1) {
    // A line too long for the label ends at a word, with an ellipsis, rather than mid-word at the edge.
    DrawTextIn(C, Font, AutoSize ? FCaption : FitText(Font, FCaption, Width(), Amp), ClientRect(), Col, Alignment, Amp);
    return;
  }
  // Wrapped lines, one line height apart, centred as a block; what does not fit is cut at the edge.
  const int LineH = FontMetrics(Font).LineHeight;
  const int Top = (Height() - LineH * int(Lines.size())) / 2;
  C.Save();
  C.ClipRect(ClientRect());
  for (size_t I = 0; I < Lines.size(); ++I)
    DrawTextIn(C, Font, Lines[I], {0, Top + int(I) * LineH, Width(), LineH}, Col, Alignment, Amp);
  C.Restore();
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
