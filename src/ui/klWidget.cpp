/*
 * Implements the widget tree: each widget owns its children, knows its parent, and finds its
 * window by walking up to the root. Bounds are relative to the parent, and ToWindow sums them up
 * to the root, whose own offset is left out. Changes to bounds, visibility, enabled state or
 * membership invalidate the affected window area. A widget that is hidden, disabled, released or
 * destroyed is passed to the window's Forget. Painting and hit testing walk the children in
 * opposite orders, so the last child is drawn on top and is hit first.
 */
#include "klWidget.h"

#include "klWindow.h"

TWidget::TWidget() = default;

TWidget::~TWidget() {
  if (TWindow* W = Window()) W->Forget(this);
}

// Invalidate runs after the parent link is set, because Showing and Window walk up the parents to
// find what to repaint.
void TWidget::Adopt(std::unique_ptr<TWidget> Child) {
  Child->FParent = this;
  FChildren.push_back(std::move(Child));
  FChildren.back()->Invalidate();
}

std::unique_ptr<TWidget> TWidget::Release(TWidget* Child) {
  for (auto It = FChildren.begin(); It != FChildren.end(); ++It)
    if (It->get() == Child) {
      // Invalidated before it is unlinked, while it can still reach its window; a Child that is
      // not a direct child gives null.
      Child->Invalidate();
      if (TWindow* W = Window()) W->Forget(Child);
      std::unique_ptr<TWidget> Out = std::move(*It);
      FChildren.erase(It);
      Out->FParent = nullptr;
      return Out;
    }
  return nullptr;
}

TWindow* TWidget::Window() {
  TWidget* W = this;
  while (W->FParent) W = W->FParent;
  return W->AsWindow();
}

void TWidget::SetBounds(const TRect& R) {
  // Invalidates both the old and the new area so both are repainted; an unchanged rectangle does
  // nothing.
  if (R == FBounds) return;
  Invalidate();
  FBounds = R;
  Invalidate();
}

TRect TWidget::WindowRect() const {
  // The root's own X and Y are skipped: it is the window itself, so its rectangle starts at 0, 0.
  if (!FParent) return {0, 0, FBounds.W, FBounds.H};
  TPoint P = ToWindow({0, 0});
  return {P.X, P.Y, FBounds.W, FBounds.H};
}

TPoint TWidget::ToWindow(TPoint Local) const {
  for (const TWidget* W = this; W->FParent; W = W->FParent) {
    Local.X += W->FBounds.X;
    Local.Y += W->FBounds.Y;
  }
  return Local;
}

void TWidget::SetVisible(bool V) {
  if (V == FVisible) return;
  // Hiding invalidates while the widget is still visible, because Invalidate does nothing for a
  // widget that is not showing; showing invalidates after the flag is set, for the same reason.
  if (!V) {
    Invalidate();
    if (TWindow* W = Window()) W->Forget(this);
  }
  FVisible = V;
  Invalidate();
}

void TWidget::SetEnabled(bool E) {
  if (E == FEnabled) return;
  FEnabled = E;
  if (!E)
    if (TWindow* W = Window()) W->Forget(this);
  Invalidate();
}

bool TWidget::Showing() const {
  for (const TWidget* W = this; W; W = W->FParent)
    if (!W->FVisible) return false;
  return true;
}

bool TWidget::Usable() const {
  for (const TWidget* W = this; W; W = W->FParent)
    if (!W->FVisible || !W->FEnabled) return false;
  return true;
}

bool TWidget::Focused() const {
  TWidget* Self = const_cast<TWidget*>(this);
  TWindow* W = Self->Window();
  return W && W->FocusedWidget() == this;
}

void TWidget::SetFocus() {
  if (TWindow* W = Window()) W->FocusWidget(this);
}

void TWidget::Invalidate() { Invalidate(ClientRect()); }

void TWidget::Invalidate(const TRect& Local) {
  // Widgets that are hidden or have no window invalidate nothing; the area is clipped to the
  // widget's own rectangle in window coordinates.
  if (!Showing()) return;
  TWindow* W = Window();
  if (!W) return;
  TPoint P = ToWindow({Local.X, Local.Y});
  W->InvalidateWindowRect(TRect{P.X, P.Y, Local.W, Local.H}.Intersect(WindowRect()));
}

TWidget* TWidget::WidgetAt(int X, int Y) {
  // Walks the last child first, matching paint order. Disabled children are still hit but hidden
  // ones are not; X and Y are local to this widget.
  for (auto It = FChildren.rbegin(); It != FChildren.rend(); ++It) {
    TWidget* C = It->get();
    if (C->FVisible && C->FBounds.Contains(X, Y)) return C->WidgetAt(X - C->FBounds.X, Y - C->FBounds.Y);
  }
  return this;
}

void TWidget::PaintTree(TCanvas& C, const TRect& Dirty) {
  C.Save();
  // The root is drawn at the canvas origin whatever its bounds say, as in ToWindow.
  C.Translate(FParent ? FBounds.X : 0, FParent ? FBounds.Y : 0);
  C.ClipRect(ClientRect());
  ++PaintCount;
  // FInBackdrop skips only this widget's own drawing; its children still paint.
  if (!FInBackdrop) {
    Paint(C);
    if (OnPaint) OnPaint(this, C);
  }
  TRect Clip = C.ClipBounds();
  for (auto& Child : FChildren)
    if (Child->FVisible && Child->FBounds.Intersects(Clip)) Child->PaintTree(C, Dirty);
  C.Restore();
}

void TWidget::Paint(TCanvas&) {}
bool TWidget::BackdropKey(std::string&) const { return false; }

void TWidget::MouseDown(const TMouseEvent& E) {
  if (OnMouseDown) OnMouseDown(this, E.Button, E.Shift, E.X, E.Y);
}
void TWidget::MouseUp(const TMouseEvent& E) {
  if (OnMouseUp) OnMouseUp(this, E.Button, E.Shift, E.X, E.Y);
}
void TWidget::MouseMove(const TMouseEvent& E) {
  if (OnMouseMove) OnMouseMove(this, E.Shift, E.X, E.Y);
}
void TWidget::DblClick(const TMouseEvent&) {
  if (OnDblClick) OnDblClick(this);
}
void TWidget::MouseEnter() {
  FHot = true;
  if (OnMouseEnter) OnMouseEnter(this);
}
void TWidget::MouseLeave() {
  FHot = false;
  if (OnMouseLeave) OnMouseLeave(this);
}
bool TWidget::MouseWheel(int Delta, TShiftState Shift, TPoint Pos) {
  return OnMouseWheel && OnMouseWheel(this, Shift, Delta, Pos);
}
bool TWidget::KeyDown(int, TShiftState) { return false; }
bool TWidget::KeyChar(char32_t) { return false; }
void TWidget::FocusChanged(bool Got) {
  Invalidate();
  if (Got && OnEnter) OnEnter(this);
  if (!Got && OnExit) OnExit(this);
}
void TWidget::Click() {
  if (OnClick) OnClick(this);
}
