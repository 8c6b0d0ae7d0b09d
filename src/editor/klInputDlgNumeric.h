// The dialog that asks for one number within a range (a controller number when learning by hand).
#pragma once
#include <functional>
#include <string>

#include "klButton.h"
#include "klDialog.h"
#include "klLabel.h"
#include "klNumericEdit.h"
#include "klTimer.h"

// [ui] every member.
class TfrmInputDlgNumeric : public TDialog {
public:
  TfrmInputDlgNumeric();
  TLabel* lblPrompt;
  TklNumericEdit* txtNumeric;
  TButton* btnOK;
  TButton* btnCancel;
  void FormResize();
  // Runs the pause before a rejected number is asked for again.
  TTimer ReaskTimer;
};

// [ui] Asks for a number over Owner. A number outside Minimum..Maximum (when they differ) is not
// accepted: the dialog hides and comes back 250 ms later with the entry as the user left it, the
// thread never waiting. Done gets true and the value after an accepted OK, false and the last
// value read (the initial one if none was) after Cancel. Returns the open dialog.
TfrmInputDlgNumeric* InputNumber(TWindow* Owner, const std::string& Caption, const std::string& Prompt,
                                 double Number, int Decimals, double Minimum, double Maximum,
                                 std::function<void(bool Ok, double Number)> Done);
