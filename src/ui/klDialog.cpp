/*
 * Builds a dialog whose frame is a 1-pixel border plus a kCaptionHeight caption strip, both
 * painted by Paint, with a client widget filling the rest. ShowModalOver centres the dialog, opens
 * it and makes it modal over its owner. DialogKey treats Escape as Cancel when the base window
 * does not handle it. A left press on the caption starts a drag: each later move shifts the window
 * by the pointer's change in screen position until the button is released.
 */
#include "klDialog.h"

#include "klDesktop.h"
#include "klSkin.h"

namespace {
// The client area of dialogs.
class TDialogClient : public TWidget {
public:
  void Paint(TCanvas& C) override { C.FillRect(ClientRect(), SkinColor(TSkinRole::DialogBackground)); }
};
}  // namespace

TDialog::TDialog(const std::string& Caption, int ClientWidth, int ClientHeight)
    : TWindow(TWindowKind::Dialog), FCaption(Caption) {
  // The width adds a 1 px border on each side, and the height adds the caption above and a 1 px
  // border below. For example, a 300×200 client gives a 302×229 window.
  TWidget::SetBounds({0, 0, ClientWidth + 2, ClientHeight + kCaptionHeight + 1});
  FClient = Add<TDialogClient>();
  // The client sits 1 px in from the left edge, directly under the caption.
  FClient->SetBounds({1, kCaptionHeight, ClientWidth, ClientHeight});
}

void TDialog::SetCaption(const std::string& C) {
  FCaption = C;
  // Only the caption strip is repainted.
  InvalidateWindowRect({0, 0, Width(), kCaptionHeight});
  if (Native()) Native()->SetTitle(C);
}

TPoint TDialog::CentredOn(TWindow* Owner, int W, int H) {
  // A closed owner counts as no owner and the screen is used instead. The sizes go through the
  // owner's ToDevice before centring. For example, an area at X 100 with width 1000 and a device
  // width of 300 gives X 450.
  TRect Area = Owner && Owner->IsOpen() ? Owner->ScreenBounds() : Platform().ScreenRect();
  if (Owner) W = Owner->ToDevice(W), H = Owner->ToDevice(H);
  return {Area.X + (Area.W - W) / 2, Area.Y + (Area.H - H) / 2};
}

void TDialog::ShowModalOver(TWindow* Owner, std::function<void(TModalResult)> Done) {
  TPoint P = CentredOn(Owner, Width(), Height());
  Open(nullptr, {P.X, P.Y, Width(), Height()}, Owner);
  if (Native()) Native()->SetTitle(FCaption);
  ShowModal(Owner, std::move(Done));
  FocusNext(false);
}

void TDialog::Paint(TCanvas& C) {
  using R = TSkinRole;
  TRect B = ClientRect();
  C.FillRect(B, SkinColor(R::DialogBackground));
  TColor Cap = SkinColor(R::CaptionBackground);
  // The gradient runs from the caption colour mixed with the surface colour (40) at the top to the
  // plain caption colour at the bottom.
  C.FillGradient({0, 0, B.W, kCaptionHeight}, MixColor(Cap, SkinColor(R::Surface), 40), Cap);
  C.FillRect({0, kCaptionHeight - 1, B.W, 1}, SkinColor(R::CaptionBorder));
  // A translucent accent line sits just above the caption's bottom border, inset by 1 px on each
  // side.
  C.FillRect({1, kCaptionHeight - 2, B.W - 2, 1}, WithAlpha(SkinColor(R::Accent), 160));
  // The title is padded 12 px on each side and kept above the border line.
  DrawTextIn(C, CaptionFont, FCaption, {12, 0, B.W - 24, kCaptionHeight - 1}, SkinColor(R::CaptionText));
  C.StrokeRoundRect(B, 0, 1, SkinColor(R::CaptionBorder));
}

bool TDialog::DialogKey(int Key, TShiftState Shift) {
  // The base window gets the key first, so its own handling of Escape takes precedence over the
  // fallback below.
  if (TWindow::DialogKey(Key, Shift)) return true;
  // Without a cancel button Esc still closes, as Cancel.
  if (Key == vk::Escape) {
    CloseModal(TModalResult::Cancel);
    return true;
  }
  return false;
}

bool TDialog::ChromeMouseDown(TPoint P, TMouseButton B) {
  // Presses below the caption, and buttons other than left, return false so the window handles
  // them as usual.
  if (P.Y >= kCaptionHeight || B != TMouseButton::Left) return false;
  FDragging = true;
  // Screen coordinates are stored because the window itself moves during the drag, which would
  // shift any window-relative position.
  FDragFrom = LogicalToScreen(P);
  if (Native()) Native()->CaptureMouse(true);
  return true;
}

void TDialog::ChromeMouseMove(TPoint P) {
  if (!FDragging) return;
  TRect S = ScreenBounds();
  TPoint Now = LogicalToScreen(P);
  MoveTo({S.X + Now.X - FDragFrom.X, S.Y + Now.Y - FDragFrom.Y});
  // Storing the new point makes each move apply only the delta since the previous move.
  FDragFrom = Now;
}

void TDialog::ChromeMouseUp(TPoint) {
  if (!FDragging) return;
  FDragging = false;
  if (Native()) Native()->CaptureMouse(false);
}
