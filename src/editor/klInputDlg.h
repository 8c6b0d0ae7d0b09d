// The dialog that asks for one line of text (the preset name when saving).
#pragma once
#include <functional>
#include <string>

#include "klButton.h"
#include "klDialog.h"
#include "klEdit.h"
#include "klLabel.h"

// [ui] every member.
class TfrmInputDlg : public TDialog {
public:
  TfrmInputDlg();
  TLabel* lblPrompt;
  TEdit* txtValue;
  TButton* btnOK;
  TButton* btnCancel;
  bool AllowEmpty = false;
  void UpdateOKButton();
  void FormResize();
  void FormShow();
};

// Centres a dialog on its owner's client area, opens it and shows it modal over the owner.
// [ui]
void ShowInputDialog(TDialog& Dlg, TWindow* Owner, std::function<void(TModalResult)> Done);

// [ui] Asks for a line of text over Owner. Done gets true and the text exactly as typed after OK,
// false and the unchanged text otherwise. Returns the open dialog, which lives until it closes.
TfrmInputDlg* InputText(TWindow* Owner, const std::string& Caption, const std::string& Prompt,
                        const std::string& Text, int MaxLength, bool EmptyAllowed,
                        std::function<void(bool Ok, const std::string& Text)> Done);
