// A window: the root widget, its pixel buffer, damage, focus, hover, capture and modality.
#pragma once
#include <functional>

#include "klImage.h"
#include "klWidget.h"

enum class TModalResult { None, OK, Cancel, Yes, No };

class TWindow : public TWidget {
public:
  explicit TWindow(TWindowKind Kind = TWindowKind::Child);
  ~TWindow() override;

  TWindowKind Kind() const { return FKind; }
  // Device pixels per logical unit (1.0 to 2.0). Widgets, layout and input are logical; the buffer,
  // the native window and the screen are in device pixels.
  double Scale() const { return FScale; }
  void SetScale(double Scale);
  // A logical rectangle of the window in device pixels: each edge rounded once.
  TRect DeviceRect(const TRect& R) const;
  TPoint ToLogical(TPoint Device) const;
  // A logical distance in device pixels, as drags on the screen move by it.
  int ToDevice(int Logical) const;
  // A screen point in the window's logical units, and back.
  TPoint ScreenToLogical(TPoint Screen) const;
  TPoint LogicalToScreen(TPoint Logical) const;
  // Creates the native window and shows it with valid pixels. Bounds as TWindowParams has them.
  void Open(void* ParentHandle, const TRect& Bounds, TWindow* Owner = nullptr);
  // Hides and destroys the native window; children stay.
  void CloseNative();
  bool IsOpen() const { return FNative != nullptr; }
  IPlatformWindow* Native() const { return FNative.get(); }
  TWindow* Owner() const { return FOwner; }
  void SetBounds(const TRect& R) override;
  // Where the window is on the screen, in device pixels.
  TRect ScreenBounds() const;
  void MoveTo(TPoint Screen);

  TImage& Buffer() { return FBuffer; }
  // The background: the skin's window colour.
  void Paint(TCanvas& C) override;
  void InvalidateWindowRect(const TRect& R);
  bool HasDamage() const { return !FDirty.empty(); }
  // Paints the damaged parts into the buffer and hands them to the native window.
  void Update();
  // The parts the last Update painted.
  const std::vector<TRect>& LastPainted() const { return FLastPainted; }
  // The whole window painted afresh into a picture, for screenshots and tests.
  TImage Render();

  TWidget* FocusedWidget() const { return FFocused; }
  void FocusWidget(TWidget* W);
  // Moves the focus to the next (or previous) widget that takes it.
  void FocusNext(bool Backwards);
  void CaptureWidget(TWidget* W);
  // Called when a widget goes away or is hidden or disabled: drops every reference to it.
  void Forget(TWidget* W);

  // Modality: while a modal window is up its owner takes no input.
  TWindow* ModalChild() const { return FModalChild; }
  bool AcceptsInput() const { return FModalChild == nullptr; }
  // Shows this window modal over Owner; Done runs once with the result when it closes.
  void ShowModal(TWindow* Owner, std::function<void(TModalResult)> Done);
  // Ends a modal window (or closes a plain one) with a result.
  void CloseModal(TModalResult Result);
  TModalResult ModalResult() const { return FModalResult; }

  // Input from the backend, in device pixels of the window.
  void HandleMouseDown(TPoint P, TMouseButton B, TShiftState Shift, bool Double = false);
  void HandleMouseUp(TPoint P, TMouseButton B, TShiftState Shift);
  void HandleMouseMove(TPoint P, TShiftState Shift);
  void HandleMouseLeave();
  void HandleWheel(TPoint P, int Delta, TShiftState Shift);
  void HandleKeyDown(int Key, TShiftState Shift);
  void HandleChar(char32_t Ch);
  void HandleExpose(const TRect& R);
  // The window system took the window away (its parent was destroyed).
  void HandleNativeGone();

  std::function<void(TWindow*)> OnClose;

protected:
  TWindow* AsWindow() override { return this; }
  // Enter, Esc and accelerators not taken by the focused widget.
  virtual bool DialogKey(int Key, TShiftState Shift);
  // Presses in the window's own chrome (the caption bar of dialogs); true when taken.
  virtual bool ChromeMouseDown(TPoint, TMouseButton) { return false; }
  virtual void ChromeMouseMove(TPoint) {}
  virtual void ChromeMouseUp(TPoint) {}
  // A button was released, after the widget that took its press has heard of it.
  virtual void MouseReleased(TMouseButton) {}
  void PaintArea(const TRect& R, TImage& Target);
  TWidget* FindWidget(const std::function<bool(TWidget*)>& Match);

private:
  // The pixels of this window's backdrop widgets (itself first) composed over each other, for
  // the look they have now; Baked gets those widgets. Null when the window keeps no backdrop.
  const TImage* Backdrop(std::vector<TWidget*>& Baked);
  void UpdateHover(TPoint P, TShiftState Shift);
  bool RefuseInput();
  TRect NativeBounds() const;
  TWindowKind FKind;
  double FScale = 1.0;
  TImage FBuffer;
  std::unique_ptr<IPlatformWindow> FNative;
  std::vector<TRect> FDirty, FLastPainted;
  TWidget *FFocused = nullptr, *FHover = nullptr, *FCapture = nullptr;
  TWindow* FOwner = nullptr;
  TWindow* FModalChild = nullptr;
  TModalResult FModalResult = TModalResult::None;
  std::function<void(TModalResult)> FModalDone;
  TPoint FLastMouse{-1, -1};
  std::string FBackdropKey;
  std::shared_ptr<const TImage> FBackdrop;
};
