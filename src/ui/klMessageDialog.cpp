/*
 * Builds and shows a message box that the toolkit draws itself. The constructor wraps and measures
 * the text, then sizes the dialog, its client area, the icon and text rectangles and one or two
 * buttons from the fixed layout constants. The client's paint handler draws the footer band, the
 * icon (through DrawMessageIcon) and the wrapped lines from those stored rectangles.
 * ShowMessageDialog gives the box to the desktop to keep, opens it modal over the owner, discards
 * it on close before calling the caller's handler, and focuses the default button.
 */
#include "klMessageDialog.h"

#include "klButton.h"
#include "klDesktop.h"
#include "klSkin.h"

namespace {
// Pixel sizes of the layout; kMaxText is the width the text wraps at.
constexpr int kMargin = 18, kIcon = 32, kGap = 14, kButtonW = 84, kButtonH = 26, kMaxText = 380;

struct TLayout {
  int ClientW, ClientH;
};
}  // namespace

// An empty caption falls back to a fixed title; the 10 x 10 size handed to TDialog is replaced by
// the SetBounds call below once the text has been measured.
TMessageDialog::TMessageDialog(const std::string& Text, const std::string& Caption, TMessageKind Kind,
                               TMessageButtons Buttons)
    : TDialog(Caption.empty() ? std::string("Harmolo") : Caption, 10, 10), FKind(Kind) {
  FLines = WrapText(FFont, Text, kMaxText);
  TFontMetrics M = FontMetrics(FFont);
  // Each line gets two pixels beyond the font's line height; the paint handler repeats this
  // spacing, so the two must change together.
  int LineH = M.LineHeight + 2, TextW = 0;
  for (auto& L : FLines) TextW = std::max(TextW, MeasureText(FFont, L));
  int TextH = int(FLines.size()) * LineH;
  int Count = Buttons == TMessageButtons::YesNo ? 2 : 1;
  int ButtonsW = Count * kButtonW + (Count - 1) * 8;
  int BodyH = std::max(kIcon, TextH);
  FFooter = kButtonH + 2 * 11;
  // The width is the larger of the icon-and-text row and the button row, and at least 260.
  // Example: text 300 wide gives 18+32+14+300+18+8 = 390, while two buttons need 2*84+8+36 = 212,
  // so the width is 390.
  int ClientW = std::max(kMargin + kIcon + kGap + TextW + kMargin + 8, ButtonsW + 2 * kMargin);
  ClientW = std::max(ClientW, 260);
  int ClientH = kMargin + BodyH + kMargin + FFooter;
  // The outer bounds add a one-pixel border on each side and below, and the caption bar above; the
  // client area sits at x 1, just under the caption.
  TWidget::SetBounds({0, 0, ClientW + 2, ClientH + kCaptionHeight + 1});
  Client()->SetBounds({1, kCaptionHeight, ClientW, ClientH});
  // Icon and text are each centred vertically in a body as tall as the taller of the two.
  FIcon = {kMargin, kMargin + (BodyH - kIcon) / 2, kIcon, kIcon};
  FText = {kMargin + kIcon + kGap, kMargin + (BodyH - TextH) / 2, TextW, TextH};
  // The buttons are right-aligned: each Make call places one at X, then moves X on by a button
  // width and an 8-pixel gap. Y leaves 11 pixels above and below them in the footer.
  int X = ClientW - kMargin - ButtonsW, Y = ClientH - FFooter + 11;
  auto Make = [&](const char* Cap, TModalResult R, bool Def, bool Can) {
    TButton* B = Client()->Add<TButton>(Cap);
    B->SetBounds({X, Y, kButtonW, kButtonH});
    B->ModalResult = R;
    B->Default = Def;
    B->Cancel = Can;
    X += kButtonW + 8;
    return B;
  };
  if (Buttons == TMessageButtons::YesNo) {
    Make("&Yes", TModalResult::Yes, true, false);
    Make("&No", TModalResult::No, false, true);
  } else {
    // The single button is both default and cancel, so Enter and Esc both answer OK.
    Make("OK", TModalResult::OK, true, true);
  }
  // The message is painted by the client area's paint handler, under the buttons.
  Client()->OnPaint = [this](TWidget*, TCanvas& C) {
    using R = TSkinRole;
    TRect B = Client()->ClientRect();
    // A full-width footer band at the bottom, with a one-pixel separator along its top edge.
    C.FillRect({0, B.H - FFooter, B.W, FFooter}, SkinColor(R::SurfaceAlt));
    C.FillRect({0, B.H - FFooter, B.W, 1}, SkinColor(R::MenuSeparator));
    DrawMessageIcon(C, FKind, FIcon.X, FIcon.Y);
    TFontMetrics M = FontMetrics(FFont);
    int LineH = M.LineHeight + 2;
    // Each baseline is the line's top plus the ascent plus one pixel, stepping by the same LineH
    // the constructor used.
    for (size_t I = 0; I < FLines.size(); ++I)
      DrawTextAt(C, FFont, FLines[I], FText.X, FText.Y + int(I) * LineH + M.Ascent + 1, SkinColor(R::WindowText));
  };
}

void TMessageDialog::Paint(TCanvas& C) { TDialog::Paint(C); }

void DrawMessageIcon(TCanvas& C, TMessageKind Kind, int X, int Y) {
  using R = TSkinRole;
  TFont Glyph{"Tahoma", 20, true};
  const char* Mark = "i";
  TColor Ink = SkinColor(R::IconGlyph);
  // A warning is a filled triangle with a dark bar and dot, and no glyph text.
  if (Kind == TMessageKind::Warning) {
    C.FillConvexPolygon({{X + 16.0, Y + 2.0}, {X + 31.0, Y + 29.0}, {X + 1.0, Y + 29.0}}, SkinColor(R::IconWarning));
    // A darker mark on the yellow triangle reads better than a white one.
    TColor Dark = RGBA(40, 30, 10);
    C.FillRoundRect(X + 14.5, Y + 10, 3, 11, 1.5, Dark);
    C.FillEllipse(X + 16, Y + 24.5, 1.8, 1.8, Dark);
    return;
  }
  // The other kinds share a circle of radius 15 centred in the box. An error then gets a cross of
  // two 3-pixel lines; the rest get a centred "i" or "?".
  TSkinRole Fill = Kind == TMessageKind::Error ? R::IconError
                   : Kind == TMessageKind::Confirmation ? R::IconConfirmation : R::IconInformation;
  C.FillEllipse(X + 16, Y + 16, 15, 15, SkinColor(Fill));
  if (Kind == TMessageKind::Error) {
    C.Line(X + 11, Y + 11, X + 21, Y + 21, 3, Ink);
    C.Line(X + 21, Y + 11, X + 11, Y + 21, 3, Ink);
    return;
  }
  if (Kind == TMessageKind::Confirmation) Mark = "?";
  DrawTextIn(C, Glyph, Mark, {X, Y + 1, 32, 30}, Ink, TTextAlign::Center);
}

TMessageDialog* ShowMessageDialog(TWindow* Owner, const std::string& Text, const std::string& Caption,
                                  TMessageKind Kind, TMessageButtons Buttons, std::function<void(TModalResult)> Done) {
  auto Box = std::make_unique<TMessageDialog>(Text, Caption, Kind, Buttons);
  // The desktop owns the box from here; the close handler discards it before passing the result to
  // Done.
  TMessageDialog* Raw = static_cast<TMessageDialog*>(TDesktop::Get().Keep(std::move(Box)));
  Raw->ShowModalOver(Owner, [Raw, Done = std::move(Done)](TModalResult R) {
    TDesktop::Get().Discard(Raw);
    if (Done) Done(R);
  });
  // Once the box is shown, focus goes to each child that reports itself default: the Yes or OK
  // button.
  for (auto& C : Raw->Client()->Children())
    if (C->IsDefault()) C->SetFocus();
  return Raw;
}
