#include "klVSTEditorBase.h"

#include <algorithm>

#include "klButton.h"
#include "klDesktop.h"
#include "klPlatform.h"

namespace {
// A press and release of the left button over the widget: the click of a panel or a window.
bool IsClick(const TWidget& W, const TMouseEvent& E) {
  return E.Button == TMouseButton::Left && W.ClientRect().Contains(E.X, E.Y);
}
}  // namespace

TfrmVSTEditorBase::TfrmVSTEditorBase(IEditorPlugin& Plugin)
    : TWindow(TWindowKind::Child),
      FPlugin(Plugin),
      FBackground(TImage::FromResource("artwork/EditorBackground.png")) {
  panMain = Add<TklGuiPanel>();
  panMain->Name = "panMain";
  panMain->Alpha = 220;
  panMain->BorderRadius = 5;
  panMain->BorderVisible = false;
  panMain->BorderWidth = 1;
  panMain->PanelColor = RGBA(255, 255, 255);
  panMain->BorderColor = RGBA(255, 255, 255);
  panMain->Transparent = true;
  panMain->Loaded();
  panMain->OnMouseUp = [this](TWidget*, TMouseButton B, TShiftState S, int X, int Y) {
    if (IsClick(*panMain, {B, S, X, Y})) panMainClick();
  };
  timFormActivated.SetInterval(100);
  timFormActivated.OnTimer = [this](TTimer*) { timFormActivatedTimer(); };
  SetBounds({0, 0, 531, 396});
}

TfrmVSTEditorBase::~TfrmVSTEditorBase() = default;

void* TfrmVSTEditorBase::NativeWindow() const { return IsOpen() ? Native()->NativeHandle() : nullptr; }

void TfrmVSTEditorBase::Idle() {
  if (!FShown && IsOpen()) FormShow();
  Platform().Idle();
}

void TfrmVSTEditorBase::ShowIn(void* ParentHandle) {
  // The first picture already shows the plug-in's values.
  UpdateControls();
  // The layout's size: Width() and Height() answer the host in device pixels.
  Open(ParentHandle, {0, 0, TWidget::Width(), TWidget::Height()});
  FormShow();
}

void TfrmVSTEditorBase::FormShow() {
  FShown = true;
  UpdateControls();
  timFormActivated.SetEnabled(true);
}

void TfrmVSTEditorBase::timFormActivatedTimer() {
  timFormActivated.SetEnabled(false);
  if (IsOpen()) TDesktop::Get().SetActiveWindow(this);
}

void TfrmVSTEditorBase::SetMainPanelTop(int Top) {
  FMainTop = Top;
  SetBounds(Bounds());
}

void TfrmVSTEditorBase::SetBounds(const TRect& R) {
  TWindow::SetBounds(R);
  panMain->SetBounds({3, FMainTop, R.W - 6, R.H - FMainTop - 3});
}

void TfrmVSTEditorBase::Paint(TCanvas& C) { C.TileImage(FBackground, ClientRect(), "artwork/EditorBackground@2x.png"); }

bool TfrmVSTEditorBase::BackdropKey(std::string& Key) const {
  // Only an opaque tile covers what the buffer held before, as a backdrop's base must.
  const size_t N = size_t(FBackground.Width()) * size_t(FBackground.Height());
  if (N == 0 || !std::all_of(FBackground.Data(), FBackground.Data() + N, [](TColor C) { return ColorA(C) == 255; }))
    return false;
  const int Size[] = {FBackground.Width(), FBackground.Height()};
  Key.append(reinterpret_cast<const char*>(Size), sizeof Size);
  Key.append(reinterpret_cast<const char*>(FBackground.Data()), N * sizeof(TColor));
  return true;
}

void TfrmVSTEditorBase::FocusControlUnderCursor() {
  if (!IsOpen() || !AcceptsInput()) return;
  TPoint Cursor = Platform().CursorPos();
  const TPoint L = ScreenToLogical(Cursor);
  int X = L.X, Y = L.Y;
  if (!ClientRect().Contains(X, Y)) return;
  TWidget* W = WidgetAt(X, Y);
  // Buttons keep the focus where it was; anything else that cannot take the focus is passed over.
  if (!W || W == this || !W->FocusedByPointer() || !W->AcceptsFocus() || !W->Usable()) return;
  FocusWidget(W);
}

void TfrmVSTEditorBase::MouseUp(const TMouseEvent& E) {
  TWindow::MouseUp(E);
  if (IsClick(*this, E)) FocusControlUnderCursor();
}

bool TfrmVSTEditorBase::MouseWheel(int Delta, TShiftState Shift, TPoint Pos) {
  bool Taken = TWindow::MouseWheel(Delta, Shift, Pos);
  FocusControlUnderCursor();
  return Taken;
}

void TfrmVSTEditorBase::panMainClick() { FocusControlUnderCursor(); }
