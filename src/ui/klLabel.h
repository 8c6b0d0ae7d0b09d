// A line of text, or with WordWrap the caption wrapped to the width, its lines centred as a block
// in the height.
#pragma once
#include "klFont.h"
#include "klSkin.h"
#include "klWidget.h"

class TLabel : public TWidget {
public:
  TLabel() = default;
  explicit TLabel(const std::string& Caption) : FCaption(Caption) {}
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& C);
  TFont Font;
  TSkinRole ColorRole = TSkinRole::WindowText;
  TColor FixedColor = 0;  // used instead of the role when its alpha is not 0
  TTextAlign Alignment = TTextAlign::Left;
  bool ShowAccelChar = true;
  bool AutoSize = false;
  bool WordWrap = false;
  // The widget the accelerator focuses.
  TWidget* FocusControl = nullptr;
  void Paint(TCanvas& C) override;
  char32_t Accelerator() const override;
  void AcceleratorPressed() override;
  void Fit();

private:
  std::string FCaption;
};

// A rectangle in a skin colour, optionally rounded and outlined.
class TPanel : public TWidget {
public:
  TSkinRole FillRole = TSkinRole::Window;
  TSkinRole BorderRole = TSkinRole::ButtonBorder;
  bool Filled = true;
  bool BorderVisible = false;
  double Radius = 0;
  int Alpha = 255;
  void Paint(TCanvas& C) override;
};
