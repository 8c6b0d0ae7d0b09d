/*
 * Simulates a window system so windows can run without one. Each THeadlessWindow adds itself to
 * the platform's FWindows list, which runs bottom to top, and takes itself out when destroyed.
 * Scripted mouse calls go to the capturing window or else to the topmost visible window under the
 * point. Points are made local to that window, and every step ends by settling the desktop. The
 * virtual clock moves only through Advance, and Screenshot composes the visible windows in
 * stacking order.
 */
#include "klHeadless.h"

#include <algorithm>

#include "klCanvas.h"
#include "klDesktop.h"
#include "klFont.h"
#include "klWindow.h"

class THeadlessWindow : public IPlatformWindow {
public:
  THeadlessWindow(THeadlessPlatform& P, TWindow& W, const TWindowParams& Params) : FP(P), FWindow(W), FKind(Params.Kind) {
    // A page lies in its owner's window: its origin is that window's.
    if (FKind == TWindowKind::Page && Params.ParentHandle) FParent = static_cast<THeadlessWindow*>(Params.ParentHandle);
    // FParent must be set before this call, so that a page is placed relative to its owner.
    SetBounds(Params.Bounds);
    P.FWindows.push_back(this);
  }
  ~THeadlessWindow() override {
    // Removing this window from the list and from capture keeps hit tests and capture from
    // reaching a destroyed window.
    std::erase(FP.FWindows, this);
    if (FP.FCapture == this) FP.FCapture = nullptr;
  }
  void Present(const TRect&) override {}
  void SetBounds(const TRect& B) override {
    // A child is offset by the fixed FParentOrigin and a page by its owner's current position. For
    // example, a page at (10,5) whose owner sits at (100,200) lands at (110,205).
    FBounds = FKind == TWindowKind::Child ? B.Offset(FP.FParentOrigin.X, FP.FParentOrigin.Y)
              : FParent                   ? B.Offset(FParent->FBounds.X, FParent->FBounds.Y)
                                          : B;
  }
  TPoint ScreenOrigin() const override { return {FBounds.X, FBounds.Y}; }
  void Show(bool V) override { FVisible = V; }
  // Moving the window to the back of the list makes it topmost.
  void Raise() override {
    std::erase(FP.FWindows, this);
    FP.FWindows.push_back(this);
  }
  void SetCursor(TCursor C) override { Cursor = C; }
  void CaptureMouse(bool On) override {
    if (On) FP.FCapture = this;
    else if (FP.FCapture == this) FP.FCapture = nullptr;
  }
  void* NativeHandle() const override { return const_cast<THeadlessWindow*>(this); }

  THeadlessPlatform& FP;
  TWindow& FWindow;
  TWindowKind FKind;
  TRect FBounds;
  THeadlessWindow* FParent = nullptr;  // a page's owner's window
  bool FVisible = false;
  TCursor Cursor = TCursor::Default;
};

TCursor THeadlessPlatform::ShownCursor(const TWindow& W) const {
  // Returns the cursor of the first native window backing W, or Default when W has none.
  for (const THeadlessWindow* H : FWindows)
    if (&H->FWindow == &W) return H->Cursor;
  return TCursor::Default;
}

THeadlessPlatform::THeadlessPlatform(TRect Screen, TPoint ParentOrigin) : FScreen(Screen), FParentOrigin(ParentOrigin) {}
THeadlessPlatform::~THeadlessPlatform() = default;

std::unique_ptr<IPlatformWindow> THeadlessPlatform::NewWindow(TWindow& Window, const TWindowParams& Params) {
  return std::make_unique<THeadlessWindow>(*this, Window, Params);
}

void THeadlessPlatform::Settle() { TDesktop::Get().Settle(); }

void THeadlessPlatform::Idle() {
  TDesktop::Get().RunTimers(FNow);
  Settle();
}

// Timers fire in due order: each pass sets the clock to the next due time, never moving it
// backwards. For example, from 0 with timers due at 30 and 50, Advance(40) runs the one at 30 and
// then leaves the clock at 40.
void THeadlessPlatform::Advance(uint64_t Ms) {
  uint64_t End = FNow + Ms;
  for (;;) {
    uint64_t Next = TDesktop::Get().NextDue();
    if (Next > End) break;
    FNow = std::max(FNow, Next);
    Idle();
  }
  FNow = End;
  Idle();
}

THeadlessWindow* THeadlessPlatform::Target(TPoint P) const {
  for (auto It = FWindows.rbegin(); It != FWindows.rend(); ++It)
    if ((*It)->FVisible && (*It)->FBounds.Contains(P.X, P.Y)) return *It;
  return nullptr;
}

TWindow* THeadlessPlatform::WindowAt(TPoint P) const {
  THeadlessWindow* W = Target(P);
  return W ? &W->FWindow : nullptr;
}

static TPoint Local(THeadlessWindow* W, TPoint P) { return {P.X - W->FBounds.X, P.Y - W->FBounds.Y}; }

void THeadlessPlatform::MouseMove(TPoint P, TShiftState Shift) {
  // The window under the previous position is found before FMouse changes, so that it gets a leave
  // when the pointer goes elsewhere.
  THeadlessWindow* Old = Target(FMouse);
  FMouse = P;
  THeadlessWindow* W = FCapture ? FCapture : Target(P);
  if (Old && Old != W) Old->FWindow.HandleMouseLeave();
  // Held buttons are added to the shift state, so handlers can see a drag.
  if (W) W->FWindow.HandleMouseMove(Local(W, P), Shift | (FLeft ? ssLeft : 0) | (FRight ? ssRight : 0));
  Settle();
}

void THeadlessPlatform::MouseDown(TPoint P, TMouseButton B, TShiftState Shift) {
  // Moving first delivers hover and leave before the press.
  if (P != FMouse) MouseMove(P, Shift);
  (B == TMouseButton::Right ? FRight : FLeft) = true;
  // Under capture the press goes to the capturing window wherever it lands; over bare screen the
  // desktop is told of a press outside.
  THeadlessWindow* W = FCapture ? FCapture : Target(P);
  if (W) W->FWindow.HandleMouseDown(Local(W, P), B, Shift);
  else TDesktop::Get().PressOutside();
  Settle();
}

void THeadlessPlatform::MouseUp(TPoint P, TMouseButton B, TShiftState Shift) {
  (B == TMouseButton::Right ? FRight : FLeft) = false;
  THeadlessWindow* W = FCapture ? FCapture : Target(P);
  if (W) W->FWindow.HandleMouseUp(Local(W, P), B, Shift);
  Settle();
}

void THeadlessPlatform::Click(TPoint P, TMouseButton B, TShiftState Shift) {
  MouseDown(P, B, Shift);
  MouseUp(P, B, Shift);
}

void THeadlessPlatform::DoubleClick(TPoint P) {
  Click(P);
  THeadlessWindow* W = Target(P);
  // The second press is flagged as a double click and is sent only to the window under P.
  if (W) W->FWindow.HandleMouseDown(Local(W, P), TMouseButton::Left, 0, true);
  Settle();
  MouseUp(P);
}

void THeadlessPlatform::Wheel(TPoint P, int Delta, TShiftState Shift) {
  FMouse = P;
  if (THeadlessWindow* W = Target(P)) W->FWindow.HandleWheel(Local(W, P), Delta, Shift);
  Settle();
}

// Keys go to the active window, or else to the first open one.
static TWindow* KeyTarget() {
  TDesktop& D = TDesktop::Get();
  if (D.ActiveWindow()) return D.ActiveWindow();
  for (TWindow* W : D.Windows())
    if (W->IsOpen()) return W;
  return nullptr;
}

void THeadlessPlatform::Key(int Vk, TShiftState Shift) {
  if (TWindow* W = KeyTarget()) W->HandleKeyDown(Vk, Shift);
  Settle();
  char32_t Ch = 0;
  // Only letters, digits and space also type a character. Letters are lowercased unless Shift is
  // held, so 'A' alone types 'a'.
  if (Vk >= 'A' && Vk <= 'Z') Ch = char32_t((Shift & ssShift) ? Vk : Vk - 'A' + 'a');
  else if ((Vk >= '0' && Vk <= '9') || Vk == vk::Space) Ch = char32_t(Vk);
  if (Ch && !(Shift & (ssCtrl | ssAlt)))
    if (TWindow* W = KeyTarget()) W->HandleChar(Ch);
  Settle();
}

void THeadlessPlatform::Type(const std::string& Utf8) {
  for (char32_t Ch : Utf8ToCodepoints(Utf8)) {
    if (TWindow* W = KeyTarget()) W->HandleChar(Ch);
    Settle();
  }
}

TImage THeadlessPlatform::Screenshot(const TRect& Area, TColor Background) {
  Settle();
  TImage Out(Area.W, Area.H, Background);
  TCanvas C(Out);
  // Later windows are drawn over earlier ones, each at its offset from Area's corner.
  for (THeadlessWindow* W : FWindows)
    if (W->FVisible) C.DrawImage(W->FWindow.Buffer(), W->FBounds.X - Area.X, W->FBounds.Y - Area.Y);
  return Out;
}
