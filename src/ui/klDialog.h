// A dialog: a borderless window with its own caption bar drawn in the skin (dragging it moves the
// window), a client area for the widgets, shown modal over an owner without blocking.
#pragma once
#include "klFont.h"
#include "klWindow.h"

class TDialog : public TWindow {
public:
  static constexpr int kCaptionHeight = 28;
  TDialog(const std::string& Caption, int ClientWidth, int ClientHeight);
  TWidget* Client() const { return FClient; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& C);
  TFont CaptionFont{"Segoe UI", 12, true};
  // Centred on the owner (or the screen without one), opened, and made modal over the owner.
  void ShowModalOver(TWindow* Owner, std::function<void(TModalResult)> Done);
  // Where ShowModalOver puts a window of this size.
  static TPoint CentredOn(TWindow* Owner, int W, int H);
  void Paint(TCanvas& C) override;

protected:
  bool DialogKey(int Key, TShiftState Shift) override;
  bool ChromeMouseDown(TPoint P, TMouseButton B) override;
  void ChromeMouseMove(TPoint P) override;
  void ChromeMouseUp(TPoint P) override;

private:
  std::string FCaption;
  TWidget* FClient;
  bool FDragging = false;
  TPoint FDragFrom;
};
