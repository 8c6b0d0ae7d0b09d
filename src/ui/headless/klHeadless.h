// The platform without a window system: a virtual screen and clock, scripted mouse and keys, and
// pictures of any window or of the whole screen. Tests and the gallery's PNGs run on it.
#pragma once
#include <vector>

#include "klImage.h"
#include "klPlatform.h"

class THeadlessWindow;

class THeadlessPlatform : public TPlatform {
public:
  explicit THeadlessPlatform(TRect Screen = {0, 0, 1280, 800}, TPoint ParentOrigin = {40, 40});
  ~THeadlessPlatform() override;

  std::unique_ptr<IPlatformWindow> NewWindow(TWindow& Window, const TWindowParams& Params) override;
  uint64_t NowMs() override { return FNow; }
  void Idle() override;
  TRect ScreenRect() override { return FScreen; }
  TRect WorkArea(void*) override { return WorkAreaValue; }
  TRect WorkAreaValue;  // the work area the tests pretend; empty: the screen says nothing of one
  std::string ClipboardText() override { return FClipboard; }
  void SetClipboardText(const std::string& Text) override { FClipboard = Text; }
  bool IsLeftButtonDown() override { return FLeft; }
  bool IsRightButtonDown() override { return FRight; }
  TPoint CursorPos() override { return FMouse; }
  void FlushMouseMessages() override {}
  void ClickAt(TPoint Screen, TMouseButton B = TMouseButton::Left) override { Click(Screen, B); }
  void Beep() override { ++Beeps; }
  int Beeps = 0;
  double SystemScale(void*) override { return SystemScaleValue; }
  double SystemScaleValue = 1.0;  // the screen's scale the tests pretend

  // The virtual clock moves on, firing timers when they fall due.
  void Advance(uint64_t Ms);
  // Scripted input at screen points; each step ends with repaints done.
  void MouseMove(TPoint P, TShiftState Shift = 0);
  void MouseDown(TPoint P, TMouseButton B = TMouseButton::Left, TShiftState Shift = 0);
  void MouseUp(TPoint P, TMouseButton B = TMouseButton::Left, TShiftState Shift = 0);
  void Click(TPoint P, TMouseButton B = TMouseButton::Left, TShiftState Shift = 0);
  void DoubleClick(TPoint P);
  void Wheel(TPoint P, int Delta, TShiftState Shift = 0);
  // A key press as a keyboard makes it: key down, and its character when it types one.
  void Key(int Vk, TShiftState Shift = 0);
  void Type(const std::string& Utf8);

  // The window at a screen point, topmost first; null over the bare screen.
  TWindow* WindowAt(TPoint P) const;
  // Every shown window in stacking order, composed over a plain background.
  TImage Screenshot(const TRect& Area, TColor Background = RGBA(90, 96, 104));
  size_t NativeWindowCount() const { return FWindows.size(); }
  // The mouse cursor the window system shows over this window.
  TCursor ShownCursor(const TWindow& W) const;

private:
  friend class THeadlessWindow;
  THeadlessWindow* Target(TPoint P) const;
  void Settle();
  TRect FScreen;
  TPoint FParentOrigin;
  uint64_t FNow = 0;
  std::vector<THeadlessWindow*> FWindows;  // bottom to top
  THeadlessWindow* FCapture = nullptr;
  std::string FClipboard;
  TPoint FMouse{-1, -1};
  bool FLeft = false, FRight = false;
};
