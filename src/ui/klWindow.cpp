/*
 * TWindow roots a widget tree in a native window. Widgets and input work in logical units, while
 * the pixel buffer and the native window use device pixels scaled by FScale. Invalidations gather
 * in FDirty, and Update paints them with PaintArea into the buffer, starting from a shared cached
 * backdrop when the window has one, then presents them. The Handle methods take backend input,
 * convert it to logical points, respect popups and modal children, and route it to the captured,
 * hovered or focused widget. Forget must clear the focus, hover and capture pointers when their
 * widget goes away.
 */
#include "klWindow.h"

#include <cmath>
#include <cstring>
#include <list>
#include <mutex>

#include "klDesktop.h"
#include "klFont.h"
#include "klSkin.h"

TWindow::TWindow(TWindowKind Kind) : FKind(Kind) { TDesktop::Get().AddWindow(this); }

TWindow::~TWindow() {
  // A modal child outlives its owner only as an orphan: nobody is left to hear its answer.
  if (FModalChild) {
    // The orphaned child loses its done callback and its owner, so no answer is ever delivered to
    // this dying window.
    TWindow* Child = FModalChild;
    Child->FModalDone = nullptr;
    Child->FOwner = nullptr;
    Child->CloseNative();
    TDesktop::Get().Discard(Child);
  }
  if (FOwner && FOwner->FModalChild == this) FOwner->FModalChild = nullptr;
  // Windows this one owned lose their owner pointer, so none is left pointing at freed memory.
  for (TWindow* W : TDesktop::Get().Windows())
    if (W->FOwner == this) W->FOwner = nullptr;
  CloseNative();
  TDesktop::Get().RemoveWindow(this);
}

TRect TWindow::DeviceRect(const TRect& R) const {
  if (FScale == 1.0) return R;
  // Edges are rounded, not sizes, so neighbouring rectangles meet without gaps. At scale 1.5,
  // {1,1,3,3} gives L=2, right edge 4→6, so width 4.
  const int L = ToDevice(R.X), T = ToDevice(R.Y);
  return {L, T, ToDevice(R.Right()) - L, ToDevice(R.Bottom()) - T};
}

int TWindow::ToDevice(int Logical) const { return int(std::lround(Logical * FScale)); }

TPoint TWindow::ToLogical(TPoint D) const {
  if (FScale == 1.0) return D;
  // Flooring maps every device pixel to exactly one logical point. At scale 1.5, device 5 gives 3.
  return {int(std::floor(D.X / FScale)), int(std::floor(D.Y / FScale))};
}

TPoint TWindow::ScreenToLogical(TPoint S) const {
  const TRect B = ScreenBounds();
  return ToLogical({S.X - B.X, S.Y - B.Y});
}

TPoint TWindow::LogicalToScreen(TPoint L) const {
  const TRect B = ScreenBounds();
  return {B.X + ToDevice(L.X), B.Y + ToDevice(L.Y)};
}

// The position stays as given (in the parent or on the screen); the size is in device pixels.
TRect TWindow::NativeBounds() const { return {Left(), Top(), ToDevice(Width()), ToDevice(Height())}; }

void TWindow::SetScale(double Scale) {
  if (Scale == FScale) return;
  FScale = Scale;
  // A new scale changes the device size of the buffer, so the whole window is marked dirty.
  FBuffer.Resize(ToDevice(Width()), ToDevice(Height()), RGBA(0, 0, 0));
  FDirty = {ClientRect()};
  if (FNative) {
    FNative->SetBounds(NativeBounds());
    Update();
  }
}

void TWindow::Open(void* ParentHandle, const TRect& Bounds, TWindow* Owner) {
  // Reopening first drops any existing native window.
  CloseNative();
  FOwner = Owner;
  // Menus and dialogs are drawn at the scale of the window they belong to.
  if (Owner) FScale = Owner->FScale;
  // TWidget::SetBounds is used so that TWindow::SetBounds does not resize and update a second
  // time; the lines below do that work once.
  TWidget::SetBounds({Bounds.X, Bounds.Y, Bounds.W, Bounds.H});
  FBuffer.Resize(ToDevice(Bounds.W), ToDevice(Bounds.H), RGBA(0, 0, 0));
  FDirty = {ClientRect()};
  // Valid pixels before the first expose can arrive.
  Update();
  TWindowParams P;
  P.Kind = FKind;
  P.ParentHandle = ParentHandle;
  P.Owner = Owner;
  P.Bounds = NativeBounds();
  // The native window is created only after the buffer is painted, so the first Present already
  // has valid pixels.
  FNative = Platform().NewWindow(*this, P);
  FNative->Present({0, 0, FBuffer.Width(), FBuffer.Height()});
  FNative->Show(true);
  // Popups never take the active window away from the window they belong to.
  if (FKind != TWindowKind::Popup) TDesktop::Get().SetActiveWindow(this);
}

void TWindow::CloseNative() {
  if (!FNative) return;
  if (FCapture) FNative->CaptureMouse(false);
  FCapture = nullptr;
  FHover = nullptr;
  // FNative is cleared before the native window is hidden and destroyed, so IsOpen is already
  // false while that happens.
  std::unique_ptr<IPlatformWindow> N = std::move(FNative);
  N->Show(false);
  N.reset();
  // Activation falls back to the owner, which may be null.
  if (TDesktop::Get().ActiveWindow() == this) TDesktop::Get().SetActiveWindow(FOwner);
}

void TWindow::SetBounds(const TRect& R) {
  bool Resized = R.W != Width() || R.H != Height();
  TWidget::SetBounds(R);
  // A move alone keeps the buffer and its pixels; only a size change repaints.
  if (Resized) {
    FBuffer.Resize(ToDevice(R.W), ToDevice(R.H), RGBA(0, 0, 0));
    FDirty = {ClientRect()};
  }
  if (FNative) FNative->SetBounds(NativeBounds());
  if (Resized && FNative) Update();
}

TRect TWindow::ScreenBounds() const {
  TPoint O = FNative ? FNative->ScreenOrigin() : TPoint{Left(), Top()};
  return {O.X, O.Y, ToDevice(Width()), ToDevice(Height())};
}

void TWindow::MoveTo(TPoint Screen) { SetBounds({Screen.X, Screen.Y, Width(), Height()}); }

void TWindow::Paint(TCanvas& C) { C.FillRect(ClientRect(), SkinColor(TSkinRole::Window)); }

void TWindow::InvalidateWindowRect(const TRect& R0) {
  // Damage outside the window is dropped. An empty result adds nothing.
  TRect R = R0.Intersect(ClientRect());
  if (R.Empty()) return;
  // Merge with what overlaps, so one area is painted once.
  for (size_t I = 0; I < FDirty.size();) {
    // Inflate(1) also merges rectangles that only touch. After a merge the scan restarts from 0,
    // because the larger R may now overlap entries already passed.
    if (FDirty[I].Intersects(R.Inflate(1))) {
      R = R.Union(FDirty[I]);
      FDirty.erase(FDirty.begin() + long(I));
      I = 0;
    } else {
      ++I;
    }
  }
  FDirty.push_back(R);
  // Past 16 pieces, the damage collapses into one bounding rectangle, trading overdraw for a short
  // list.
  if (FDirty.size() > 16) {
    TRect All;
    for (auto& D : FDirty) All = All.Union(D);
    FDirty = {All};
  }
}

namespace {
template <class T> void AppendBytes(std::string& Key, const T& V) { Key.append(reinterpret_cast<const char*>(&V), sizeof V); }

// Backdrops of the looks windows had lately, so a window opened again finds its backdrop made.
std::shared_ptr<const TImage> SharedBackdrop(const std::string& Key, const std::function<TImage()>& Compose) {
  // Kept is ordered most recently used first: a hit is moved to the front, and past four entries
  // the least recently used one is dropped.
  constexpr size_t kKept = 4;
  static std::mutex Lock;
  static std::list<std::pair<std::string, std::shared_ptr<const TImage>>> Kept;
  {
    std::lock_guard<std::mutex> Guard(Lock);
    for (auto It = Kept.begin(); It != Kept.end(); ++It)
      if (It->first == Key) {
        Kept.splice(Kept.begin(), Kept, It);
        return It->second;
      }
  }
  // The image is composed with the lock released.
  auto Made = std::make_shared<const TImage>(Compose());
  std::lock_guard<std::mutex> Guard(Lock);
  Kept.emplace_front(Key, Made);
  if (Kept.size() > kKept) Kept.pop_back();
  return Made;
}

// Paints a widget and those of its descendants that belong to the backdrop, as PaintTree would.
void ComposeBackdrop(TWidget& W, TCanvas& C, bool Root, const std::vector<TWidget*>& Baked) {
  C.Save();
  // The root is the window itself, whose origin is already the canvas origin.
  if (!Root) C.Translate(W.Left(), W.Top());
  C.ClipRect(W.ClientRect());
  W.Paint(C);
  const TRect Clip = C.ClipBounds();
  for (auto& Child : W.Children())
    if (Child->Visible() && Child->Bounds().Intersects(Clip) &&
        std::find(Baked.begin(), Baked.end(), Child.get()) != Baked.end())
      ComposeBackdrop(*Child, C, false, Baked);
  C.Restore();
}
}  // namespace

const TImage* TWindow::Backdrop(std::vector<TWidget*>& Baked) {
  std::string Key;
  // A window with its own OnPaint handler, or whose BackdropKey refuses, keeps no backdrop.
  if (OnPaint || !BackdropKey(Key)) return nullptr;
  // Scale and size go into the key, so a differently sized or scaled window never shares an image.
  AppendBytes(Key, FScale);
  AppendBytes(Key, Width());
  AppendBytes(Key, Height());
  Baked.push_back(this);
  // A widget joins when its parent has joined and nothing painted before it (outside the
  // backdrop) lies under it: then composing first and painting the rest over it gives the same
  // pixels as painting everything in order.
  std::vector<TRect> PaintedBefore;
  std::function<void(TWidget&, TPoint, const TRect&)> Walk = [&](TWidget& W, TPoint Org, const TRect& Clip) {
    for (auto& Child : W.Children()) {
      // At is the child's rectangle in window coordinates. Shown is the part of it inside every
      // ancestor's clip.
      if (!Child->FVisible) continue;
      const TRect At = Child->FBounds.Offset(Org.X, Org.Y), Shown = At.Intersect(Clip);
      if (Shown.Empty()) continue;
      std::string Own;
      bool Joins = !Child->OnPaint && Child->BackdropKey(Own);
      for (const TRect& P : PaintedBefore) Joins = Joins && !P.Intersects(Shown);
      // A child that does not join is painted normally, along with its whole subtree, since Walk
      // does not descend into it. Its shown area then blocks later widgets that overlap it.
      if (!Joins) {
        PaintedBefore.push_back(Shown);
        continue;
      }
      // Position and a length prefix go in before the child's own key, so two different trees
      // cannot concatenate to the same key.
      AppendBytes(Key, At);
      AppendBytes(Key, Own.size());
      Key += Own;
      Baked.push_back(Child.get());
      Walk(*Child, {At.X, At.Y}, Shown);
    }
  };
  Walk(*this, {0, 0}, ClientRect());
  // The image is looked up or recomposed only when the look changed since the last paint.
  // Otherwise the held pointer is reused.
  if (!FBackdrop || Key != FBackdropKey) {
    FBackdrop = SharedBackdrop(Key, [&] {
      TImage Img(ToDevice(Width()), ToDevice(Height()), RGBA(0, 0, 0));
      TCanvas C(Img, FScale);
      ComposeBackdrop(*this, C, true, Baked);
      return Img;
    });
    FBackdropKey = std::move(Key);
  }
  return FBackdrop.get();
}

void TWindow::PaintArea(const TRect& R, TImage& Target) {
  TCanvas C(Target, FScale);
  C.ClipRect(R);
  std::vector<TWidget*> Baked;
  if (const TImage* B = Backdrop(Baked)) {
    // Only rows inside both the device clip and the backdrop are copied, directly over the
    // target's pixels.
    const TRect D = C.DeviceClip().Intersect({0, 0, B->Width(), B->Height()});
    for (int Y = D.Y; Y < D.Bottom(); ++Y) std::memcpy(Target.Row(Y) + D.X, B->Row(Y) + D.X, size_t(D.W) * sizeof(TColor));
  }
  // The backdrop's widgets are visited as before (their children may not be in it) but not painted.
  struct TBakedFlags {
    std::vector<TWidget*>& Ws;
    explicit TBakedFlags(std::vector<TWidget*>& W) : Ws(W) {
      // The flags are set only for the duration of PaintTree; the destructor clears them even if
      // painting throws.
      for (TWidget* X : Ws) X->FInBackdrop = true;
    }
    ~TBakedFlags() {
      for (TWidget* X : Ws) X->FInBackdrop = false;
    }
  } Flags(Baked);
  PaintTree(C, R);
}

void TWindow::Update() {
  // The moved-from FDirty is cleared explicitly, because a moved-from vector is only guaranteed to
  // be valid, not empty. Invalidations made while painting then start a fresh list.
  FLastPainted = std::move(FDirty);
  FDirty.clear();
  // Every area is painted before any of them is presented.
  for (const TRect& R : FLastPainted) PaintArea(R, FBuffer);
  if (FNative)
    for (const TRect& R : FLastPainted) FNative->Present(DeviceRect(R));
}

TImage TWindow::Render() {
  TImage Out(ToDevice(Width()), ToDevice(Height()), RGBA(0, 0, 0));
  PaintArea(ClientRect(), Out);
  return Out;
}

void TWindow::FocusWidget(TWidget* W) {
  if (W == FFocused) return;
  // Focus is refused for a widget of another window or one that is hidden or disabled along its
  // parent chain.
  if (W && (W->Window() != this || !W->Usable())) return;
  TWidget* Old = FFocused;
  FFocused = W;
  if (Old) Old->FocusChanged(false);
  // The old widget's FocusChanged may move the focus elsewhere; in that case W is not told that it
  // got focus.
  if (W && FFocused == W) W->FocusChanged(true);
}

void TWindow::FocusNext(bool Backwards) {
  std::vector<TWidget*> Order;
  std::function<void(TWidget*)> Walk = [&](TWidget* W) {
    for (auto& C : W->Children()) {
      // A hidden or disabled widget hides its whole subtree from the tab order.
      if (!C->Visible() || !C->Enabled()) continue;
      if (C->AcceptsFocus()) Order.push_back(C.get());
      Walk(C.get());
    }
  };
  Walk(this);
  if (Order.empty()) return;
  auto It = std::find(Order.begin(), Order.end(), FFocused);
  // Wrapping, with three widgets: backwards from index 0 gives (0+2)%3 = 2. With nothing focused,
  // forwards starts at the first widget and backwards at the last.
  size_t I = It == Order.end() ? (Backwards ? Order.size() - 1 : 0)
             : Backwards      ? (size_t(It - Order.begin()) + Order.size() - 1) % Order.size()
                              : (size_t(It - Order.begin()) + 1) % Order.size();
  FocusWidget(Order[I]);
}

void TWindow::CaptureWidget(TWidget* W) {
  FCapture = W;
  if (FNative) FNative->CaptureMouse(W != nullptr);
}

void TWindow::Forget(TWidget* W) {
  // The check walks up the parents, so the pointers are also cleared for any descendant of W.
  auto Inside = [W](TWidget* X) {
    for (; X; X = X->Parent())
      if (X == W) return true;
    return false;
  };
  if (Inside(FFocused)) FFocused = nullptr;
  if (Inside(FHover)) FHover = nullptr;
  if (Inside(FCapture)) CaptureWidget(nullptr);
}

void TWindow::ShowModal(TWindow* Owner, std::function<void(TModalResult)> Done) {
  FOwner = Owner;
  FModalResult = TModalResult::None;
  FModalDone = std::move(Done);
  if (Owner) {
    Owner->FModalChild = this;
    // A press or a drag that was going on in the owner ends here.
    Owner->CaptureWidget(nullptr);
    if (Owner->FHover) {
      Owner->FHover->MouseLeave();
      Owner->FHover = nullptr;
    }
  }
}

void TWindow::CloseModal(TModalResult Result) {
  FModalResult = Result;
  if (FOwner && FOwner->FModalChild == this) FOwner->FModalChild = nullptr;
  CloseNative();
  if (FOwner) TDesktop::Get().SetActiveWindow(FOwner);
  // Done is moved out and cleared before any callback runs, so it runs at most once even if
  // OnClose closes this window again. OnClose runs before Done.
  auto Done = std::move(FModalDone);
  FModalDone = nullptr;
  if (OnClose) OnClose(this);
  if (Done) Done(Result);
}

bool TWindow::RefuseInput() {
  if (AcceptsInput()) return false;
  // A press on a window under a modal one brings the modal one forward.
  TWindow* Top = FModalChild;
  while (Top->FModalChild) Top = Top->FModalChild;
  if (Top->FNative) Top->FNative->Raise();
  return true;
}

void TWindow::UpdateHover(TPoint P, TShiftState) {
  // Hover goes to a usable widget under the pointer inside the window, or to none.
  TWidget* Now = ClientRect().Contains(P.X, P.Y) ? WidgetAt(P.X, P.Y) : nullptr;
  if (Now && !Now->Usable()) Now = nullptr;
  // While a widget holds capture, only that widget can be hot, and only while the pointer is
  // within its rectangle.
  if (FCapture) Now = FCapture->Bounds().W ? (FCapture->WindowRect().Contains(P.X, P.Y) ? FCapture : nullptr) : nullptr;
  if (Now == FHover) return;
  if (FHover) {
    FHover->MouseLeave();
    FHover->Invalidate();
  }
  FHover = Now;
  if (FHover) {
    FHover->MouseEnter();
    FHover->Invalidate();
  }
  // A widget that holds the mouse keeps its cursor for the whole drag, wherever the pointer goes.
  if (FNative) FNative->SetCursor(FCapture ? FCapture->Cursor : FHover ? FHover->Cursor : TCursor::Default);
}

static TMouseEvent LocalEvent(TWidget* W, TPoint P, TMouseButton B, TShiftState Shift) {
  TRect R = W->WindowRect();
  return {B, Shift, P.X - R.X, P.Y - R.Y};
}

void TWindow::HandleMouseDown(TPoint Device, TMouseButton B, TShiftState Shift, bool Double) {
  const TPoint P = ToLogical(Device);
  TDesktop& D = TDesktop::Get();
  // A press outside an open popup's windows only dismisses the popup; the press itself goes
  // nowhere.
  if (D.Popup() && !D.Popup()->Owns(this)) {
    D.Popup()->Dismiss();
    return;
  }
  if (RefuseInput()) {
    WarningBeep();  // as a window system answers a press on a window that a modal one blocks
    return;
  }
  if (FKind != TWindowKind::Popup) D.SetActiveWindow(this);
  if (ChromeMouseDown(P, B)) return;
  TWidget* W = WidgetAt(P.X, P.Y);
  while (W && !W->Usable()) W = W->Parent();
  if (!W) return;
  if (W->AcceptsFocus()) FocusWidget(W);
  FLastMouse = P;
  // Capture is taken before the press is delivered, so the following moves and the release reach
  // this widget.
  CaptureWidget(W);
  // A double click carries ssDouble in its shift state.
  TMouseEvent E = LocalEvent(W, P, B, Shift | (Double ? ssDouble : 0));
  if (Double) W->DblClick(E);
  else W->MouseDown(E);
}

void TWindow::HandleMouseUp(TPoint Device, TMouseButton B, TShiftState Shift) {
  const TPoint P = ToLogical(Device);
  ChromeMouseUp(P);
  TWidget* W = FCapture;
  // Capture ends before MouseUp runs. The widget hears the release only if it is still in this
  // window and no modal window opened meanwhile.
  CaptureWidget(nullptr);
  if (W && W->Window() == this && AcceptsInput()) W->MouseUp(LocalEvent(W, P, B, Shift));
  // Hover is recomputed now that capture no longer pins it.
  UpdateHover(P, Shift);
  MouseReleased(B);
}

void TWindow::HandleMouseMove(TPoint Device, TShiftState Shift) {
  const TPoint P = ToLogical(Device);
  // Chrome hears moves even under a modal child, so a drag of the caption bar keeps going.
  ChromeMouseMove(P);
  if (!AcceptsInput()) return;
  UpdateHover(P, Shift);
  TWidget* W = FCapture ? FCapture : WidgetAt(P.X, P.Y);
  if (W && W->Usable()) W->MouseMove(LocalEvent(W, P, TMouseButton::Left, Shift));
}

void TWindow::HandleMouseLeave() {
  // While a widget holds capture, it stays hot after the pointer leaves the window.
  if (FHover && !FCapture) {
    FHover->MouseLeave();
    FHover->Invalidate();
    FHover = nullptr;
  }
}

void TWindow::HandleWheel(TPoint Device, int Delta, TShiftState Shift) {
  const TPoint P = ToLogical(Device);
  if (!AcceptsInput()) return;
  // The widget under the pointer first, then the focused one, then their parents.
  for (TWidget* Start : {WidgetAt(P.X, P.Y), FFocused}) {
    for (TWidget* W = Start; W; W = W->Parent()) {
      // An unusable widget is skipped, but the walk still goes on to its parent. A widget on both
      // chains may be asked twice.
      if (!W->Usable()) continue;
      TRect R = W->WindowRect();
      if (W->MouseWheel(Delta, Shift, {P.X - R.X, P.Y - R.Y})) return;
    }
  }
}

void TWindow::HandleKeyDown(int Key, TShiftState Shift) {
  TDesktop& D = TDesktop::Get();
  // An open popup takes every key, wherever the key arrived.
  if (D.Popup()) {
    D.Popup()->KeyDown(Key, Shift);
    return;
  }
  if (RefuseInput()) return;
  if (TWidget* F = FFocused) {
    if (F->OnKeyDown) F->OnKeyDown(F, Key, Shift);
    // OnKeyDown can set Key to 0 to consume it. Otherwise a key taken by the widget's KeyDown ends
    // the handling.
    if (Key == 0 || F->KeyDown(Key, Shift)) return;
  }
  // Tab with Ctrl or Alt held is not used for focus and passes on to DialogKey.
  if (Key == vk::Tab && !(Shift & (ssCtrl | ssAlt))) {
    FocusNext(Shift & ssShift);
    return;
  }
  DialogKey(Key, Shift);
}

void TWindow::HandleChar(char32_t Ch) {
  if (TDesktop::Get().Popup() || !AcceptsInput()) return;
  if (TWidget* F = FFocused) {
    if (F->OnKeyPress) F->OnKeyPress(F, Ch);
    // OnKeyPress can set Ch to 0 to swallow the character.
    if (Ch != 0) F->KeyChar(Ch);
  }
}

TWidget* TWindow::FindWidget(const std::function<bool(TWidget*)>& Match) {
  std::function<TWidget*(TWidget*)> Walk = [&](TWidget* W) -> TWidget* {
    for (auto& C : W->Children()) {
      if (!C->Usable()) continue;
      if (Match(C.get())) return C.get();
      if (TWidget* Found = Walk(C.get())) return Found;
    }
    return nullptr;
  };
  return Walk(this);
}

bool TWindow::DialogKey(int Key, TShiftState Shift) {
  if (Key == vk::Return) {
    if (TWidget* W = FindWidget([](TWidget* X) { return X->IsDefault(); })) {
      W->Click();
      return true;
    }
  }
  if (Key == vk::Escape) {
    if (TWidget* W = FindWidget([](TWidget* X) { return X->IsCancel(); })) {
      W->Click();
      return true;
    }
  }
  bool Letter = (Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9');
  bool TextFocus = FFocused && FFocused->WantsChars();
  // With Alt, a letter always tries accelerators. Without Alt, it does so only when Ctrl is not
  // held and the focused widget does not take typed characters.
  if (Letter && ((Shift & ssAlt) || (!TextFocus && !(Shift & ssCtrl)))) {
    char32_t Ch = char32_t(Key >= 'A' && Key <= 'Z' ? Key - 'A' + 'a' : Key);
    if (TWidget* W = FindWidget([Ch](TWidget* X) { return X->Accelerator() == Ch; })) {
      W->AcceleratorPressed();
      return true;
    }
  }
  return false;
}

void TWindow::HandleExpose(const TRect& R) {
  // An expose is answered from the buffer without painting, clipped to the buffer's size.
  if (FNative) FNative->Present(R.Intersect({0, 0, FBuffer.Width(), FBuffer.Height()}));
}

void TWindow::HandleNativeGone() {
  // The native window is already destroyed: forget it without touching it.
  if (FNative) {
    // Unlike CloseNative, the mouse capture is not released at the platform, because the native
    // window no longer exists.
    FCapture = nullptr;
    FHover = nullptr;
    FNative.reset();
  }
}
