// A one-line box for a decimal number with a fixed count of decimals: every keystroke, deletion,
// paste and cut keeps the text in that form, and leaving the box pulls the value into range.
#pragma once
#include <string>

#include "klEdit.h"

// [ui] every member.
class TklNumericEdit : public TEdit {
public:
  TklNumericEdit();

  bool AutoSelect = true;
  int Decimals() const { return FDecimals; }
  void SetDecimals(int N);
  // The limits act only while they differ; a negative minimum also enables the minus key.
  double MinValue = 0;
  double MaxValue = 0;
  double Value() const;
  void SetValue(double X);
  std::string Version() const { return "1.00.08"; }
  char DecimalSeparator = '.';

  // Read-only and disabled boxes turn to the button face; otherwise the colour they were loaded with.
  void SetReadOnly(bool B);
  void SetEnabled(bool E);
  // The form finished building the box: its colour from now on is the one to return to.
  void Loaded();

  void PasteText(const std::string& Text);
  void Paste();
  void Cut();

  // Raised for every change of the text, before OnValidChange.
  TNotifyEvent OnChange;
  // The text changed and its value lies within the limits.
  TNotifyEvent OnValidChange;
  // Leaving the box left a value outside the limits.
  TNotifyEvent OnInvalidEntry;

  void SetBounds(const TRect& R) override;
  bool KeyDown(int Key, TShiftState Shift) override;
  bool KeyChar(char32_t Ch) override;
  void FocusChanged(bool Got) override;

private:
  bool LimitsActive() const { return MinValue != MaxValue; }
  std::string Format(double X) const;
  void TextChanged();
  void RaiseChangeEvents();
  void Commit(const std::string& Text, int Caret);
  void KeyPress(char32_t K);
  void DeleteOne(bool Forward);
  void DeleteSelection();
  int FDecimals = 2;
  bool FSuppressChange = false;
  bool FLoaded = false;
  TColor FLoadedColor = 0;
};
