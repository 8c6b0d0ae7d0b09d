// A push button: caption, default and cancel roles, a modal result, hover and pressed looks.
#pragma once
#include "klFont.h"
#include "klWindow.h"

class TButton : public TWidget {
public:
  TButton();
  explicit TButton(const std::string& Caption);
  const std::string& Caption() const { return FCaption; }
  bool FocusedByPointer() const override { return false; }
  void SetCaption(const std::string& C);
  TFont Font;
  bool Default = false;   // Enter presses it
  bool Cancel = false;    // Esc presses it
  TModalResult ModalResult = TModalResult::None;  // closes its modal window with this result
  double Radius = 4;
  // Veto before a press acts (false: the press and its click are ignored).
  TBeforeMouseDownEvent OnBeforeMouseDown;

  void Paint(TCanvas& C) override;
  void MouseDown(const TMouseEvent& E) override;
  void MouseUp(const TMouseEvent& E) override;
  void MouseMove(const TMouseEvent& E) override;
  bool KeyDown(int Key, TShiftState Shift) override;
  bool IsDefault() const override { return Default; }
  bool IsCancel() const override { return Cancel; }
  char32_t Accelerator() const override { return AcceleratorOf(FCaption); }
  void AcceleratorPressed() override { Click(); }
  void Click() override;
  bool Pressed() const { return FPressed && FInside; }

protected:
  std::string FCaption;
  bool FPressed = false, FInside = false;
};
