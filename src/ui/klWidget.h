// The base of every widget: a rectangle in its parent, children it owns, painting and input.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "klCanvas.h"
#include "klPlatform.h"

class TWindow;
class TWidget;

struct TMouseEvent {
  TMouseButton Button = TMouseButton::Left;
  TShiftState Shift = 0;
  int X = 0, Y = 0;  // in the widget
};

using TNotifyEvent = std::function<void(TWidget* Sender)>;
using TMouseEventHandler = std::function<void(TWidget* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEventHandler = std::function<void(TWidget* Sender, TShiftState Shift, int X, int Y)>;
// Raised before a press acts; the handler sets Continue to false to veto it.
using TBeforeMouseDownEvent =
    std::function<void(TWidget* Sender, TMouseButton Button, TShiftState Shift, int X, int Y, bool& Continue)>;
using TMouseWheelEventHandler = std::function<bool(TWidget* Sender, TShiftState Shift, int Delta, TPoint Pos)>;
using TKeyEventHandler = std::function<void(TWidget* Sender, int& Key, TShiftState Shift)>;
using TKeyPressEventHandler = std::function<void(TWidget* Sender, char32_t& Key)>;
using TPaintEventHandler = std::function<void(TWidget* Sender, TCanvas& Canvas)>;

class TWidget {
public:
  TWidget();
  virtual ~TWidget();
  TWidget(const TWidget&) = delete;
  TWidget& operator=(const TWidget&) = delete;

  template <class T, class... A> T* Add(A&&... Args) {
    auto P = std::make_unique<T>(std::forward<A>(Args)...);
    T* Raw = P.get();
    Adopt(std::move(P));
    return Raw;
  }
  void Adopt(std::unique_ptr<TWidget> Child);
  std::unique_ptr<TWidget> Release(TWidget* Child);
  const std::vector<std::unique_ptr<TWidget>>& Children() const { return FChildren; }
  TWidget* Parent() const { return FParent; }
  TWindow* Window();

  const TRect& Bounds() const { return FBounds; }
  virtual void SetBounds(const TRect& R);
  int Left() const { return FBounds.X; }
  int Top() const { return FBounds.Y; }
  int Width() const { return FBounds.W; }
  int Height() const { return FBounds.H; }
  TRect ClientRect() const { return {0, 0, FBounds.W, FBounds.H}; }
  // This widget's rectangle in its window's pixels.
  TRect WindowRect() const;
  TPoint ToWindow(TPoint Local) const;

  bool Visible() const { return FVisible; }
  void SetVisible(bool V);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool E);
  // Visible and enabled together with all parents.
  bool Showing() const;
  bool Usable() const;

  bool TabStop = false;
  TCursor Cursor = TCursor::Default;
  std::string Name;

  bool Focused() const;
  void SetFocus();
  bool Hot() const { return FHot; }

  // Repaints the whole widget, or part of it (local coordinates), at the next paint.
  void Invalidate();
  void Invalidate(const TRect& Local);

  // The deepest showing widget under a local point.
  TWidget* WidgetAt(int X, int Y);

  virtual void Paint(TCanvas& C);
  // A widget whose pixels follow only from its settings, its size and what lies beneath it
  // appends those settings to Key and answers true: its window may then compose it once into a
  // backdrop kept for the process and copy it from there.
  virtual bool BackdropKey(std::string& Key) const;
  int PaintCount = 0;  // how often Paint ran: damage tracking is tested with it

  // Input in local coordinates; the defaults raise the matching events.
  virtual void MouseDown(const TMouseEvent& E);
  virtual void MouseUp(const TMouseEvent& E);
  virtual void MouseMove(const TMouseEvent& E);
  virtual void DblClick(const TMouseEvent& E);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual bool MouseWheel(int Delta, TShiftState Shift, TPoint Pos);
  virtual bool KeyDown(int Key, TShiftState Shift);
  virtual bool KeyChar(char32_t Ch);
  virtual void FocusChanged(bool Got);
  virtual bool AcceptsFocus() const { return TabStop; }
  // False for a control that leaves the focus where it was when the pointer picks it (buttons,
  // as toolbar buttons do).
  virtual bool FocusedByPointer() const { return true; }
  // Alt+letter shortcut: the letter, and what it does.
  virtual char32_t Accelerator() const { return 0; }
  virtual void AcceleratorPressed() {}
  // Enter and Esc in a window reach the default and cancel widgets.
  virtual bool IsDefault() const { return false; }
  virtual bool IsCancel() const { return false; }
  virtual void Click();
  // Text entry widgets keep letter keys from being taken as accelerators.
  virtual bool WantsChars() const { return false; }

  TNotifyEvent OnClick, OnDblClick, OnEnter, OnExit, OnMouseEnter, OnMouseLeave;
  TMouseEventHandler OnMouseDown, OnMouseUp;
  TMouseMoveEventHandler OnMouseMove;
  TMouseWheelEventHandler OnMouseWheel;
  TKeyEventHandler OnKeyDown;
  TKeyPressEventHandler OnKeyPress;
  TPaintEventHandler OnPaint;

protected:
  friend class TWindow;
  void PaintTree(TCanvas& C, const TRect& Dirty);
  virtual TWindow* AsWindow() { return nullptr; }
  bool FHot = false;

private:
  TWidget* FParent = nullptr;
  std::vector<std::unique_ptr<TWidget>> FChildren;
  TRect FBounds;
  bool FVisible = true, FEnabled = true;
  bool FInBackdrop = false;  // set by the window while its backdrop stands in for Paint
};
