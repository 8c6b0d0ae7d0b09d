// Message boxes drawn by the toolkit in the active skin: warning, error, information and
// confirmation kinds, OK or Yes/No, centred on the owner or the screen, never blocking.
#pragma once
#include "klDialog.h"

enum class TMessageKind { Warning, Error, Information, Confirmation };
enum class TMessageButtons { OK, YesNo };

class TMessageDialog : public TDialog {
public:
  TMessageDialog(const std::string& Text, const std::string& Caption, TMessageKind Kind, TMessageButtons Buttons);
  TMessageKind Kind() const { return FKind; }
  const std::vector<std::string>& Lines() const { return FLines; }
  void Paint(TCanvas& C) override;

private:
  TMessageKind FKind;
  std::vector<std::string> FLines;
  TFont FFont{"Segoe UI", 12, false};
  TRect FIcon, FText;
  int FFooter = 0;
};

// [ui] Shows a message box modal over Owner (or centred on the screen) and returns at once; Done
// gets OK, Yes or No (Esc answers No in a Yes/No box, OK in an OK box). The box frees itself.
TMessageDialog* ShowMessageDialog(TWindow* Owner, const std::string& Text, const std::string& Caption,
                                  TMessageKind Kind, TMessageButtons Buttons,
                                  std::function<void(TModalResult)> Done);
// Draws one of the message icons into a 32 x 32 box.
void DrawMessageIcon(TCanvas& C, TMessageKind Kind, int X, int Y);
