/*
 * Builds a small modal dialog with a prompt, a numeric edit and OK and Cancel buttons, and runs
 * one asynchronous question through it. InputNumber puts the dialog in the desktop's keeping,
 * fills it in and starts a shared TNumberAsk. Each close of the dialog comes back to
 * TNumberAsk::Closed. Closed either finishes, which discards the dialog and calls Done, or, for a
 * number out of range, blocks the owner again and shows the dialog once more when ReaskTimer
 * fires. The shared pointer captured by the close handler and by the timer handler keeps the run
 * alive between showings.
 */
#include "klInputDlgNumeric.h"

#include <memory>

#include "klDesktop.h"
#include "klInputDlg.h"

TfrmInputDlgNumeric::TfrmInputDlgNumeric() : TDialog("X", 228, 104) {
  const TFont Segoe{"Segoe UI", 12, false};
  lblPrompt = Client()->Add<TLabel>("X");
  lblPrompt->Font = Segoe;
  lblPrompt->SetBounds({7, 7, 10, 16});
  lblPrompt->AutoSize = true;
  txtNumeric = Client()->Add<TklNumericEdit>();
  txtNumeric->SetBounds({8, 28, 75, 24});
  txtNumeric->ReadOnly = false;
  txtNumeric->MaxLength = 12;
  txtNumeric->Font = Segoe;
  txtNumeric->Loaded();
  btnOK = Client()->Add<TButton>("OK");
  btnOK->SetBounds({57, 72, 80, 25});
  btnOK->Default = true;
  btnOK->ModalResult = TModalResult::OK;
  btnOK->Font = Segoe;
  btnCancel = Client()->Add<TButton>("Cancel");
  btnCancel->SetBounds({142, 72, 80, 25});
  btnCancel->Cancel = true;
  btnCancel->ModalResult = TModalResult::Cancel;
  btnCancel->Font = Segoe;
  // The pause between a rejected OK and the dialog's return; Closed arms it and the handler it
  // installs turns it off again.
  ReaskTimer.SetInterval(250);
  // Runs the layout once so the controls start at the positions a resize would give them.
  FormResize();
}

// Keeps the label and the edit at x 6 and anchors Cancel to the bottom-right corner with 6-pixel
// margins, with OK 6 pixels to its left. For a client 228 wide and 80 high, Cancel goes to 142, 49
// and OK to 56, 49.
void TfrmInputDlgNumeric::FormResize() {
  int C = Client()->Width(), H = Client()->Height();
  const TRect& L = lblPrompt->Bounds();
  lblPrompt->SetBounds({6, L.Y, L.W, L.H});
  const TRect& T = txtNumeric->Bounds();
  txtNumeric->SetBounds({6, T.Y, T.W, T.H});
  const TRect& Cn = btnCancel->Bounds();
  btnCancel->SetBounds({C - Cn.W - 6, H - Cn.H - 6, Cn.W, Cn.H});
  const TRect& O = btnOK->Bounds();
  btnOK->SetBounds({btnCancel->Left() - O.W - 6, btnCancel->Top(), O.W, O.H});
}

namespace {
// One run of the numeric dialog, from the first showing to the accepted or cancelled answer.
struct TNumberAsk {
  TfrmInputDlgNumeric* Dlg;
  TWindow* Owner;
  double Number, Minimum, Maximum;
  std::function<void(bool, double)> Done;

  void Show(std::shared_ptr<TNumberAsk> Self) {
    ShowInputDialog(*Dlg, Owner, [Self](TModalResult R) { Self->Closed(Self, R); });
  }
  void Closed(std::shared_ptr<TNumberAsk> Self, TModalResult R) {
    // Cancel or any other non-OK result reports the last number read, which is the initial one if
    // OK was never accepted.
    if (R != TModalResult::OK) return Finish(false);
    Number = Dlg->txtNumeric->Value();
    // Equal bounds turn the range check off. With 1..127, an entry of 200 is rejected and the
    // question is asked again.
    if (Minimum != Maximum && (Number < Minimum || Number > Maximum)) {
      // Shown again after a short pause; the thread goes on meanwhile, but the owner stays
      // blocked as if the question were still up, so no second question can open in the pause.
      Dlg->ShowModal(Owner, nullptr);
      Dlg->ReaskTimer.OnTimer = [Self](TTimer* T) {
        std::shared_ptr<TNumberAsk> Run = Self;  // the handler is dropped below, and Self with it
        T->SetEnabled(false);
        T->OnTimer = nullptr;
        Run->Show(Run);
      };
      // The timer fires once: its handler disables it and clears itself before showing the dialog
      // again.
      Dlg->ReaskTimer.SetEnabled(true);
      return;
    }
    Finish(true);
  }
  void Finish(bool Ok) {
    // Releases the dialog that InputNumber gave to the desktop, then reports; a missing Done is
    // allowed.
    TDesktop::Get().Discard(Dlg);
    if (Done) Done(Ok, Number);
  }
};
}  // namespace

TfrmInputDlgNumeric* InputNumber(TWindow* Owner, const std::string& Caption, const std::string& Prompt,
                                 double Number, int Decimals, double Minimum, double Maximum,
                                 std::function<void(bool Ok, double Number)> Done) {
  // The desktop holds the dialog until Finish discards it.
  auto* Dlg = static_cast<TfrmInputDlgNumeric*>(TDesktop::Get().Keep(std::make_unique<TfrmInputDlgNumeric>()));
  Dlg->SetCaption(Caption);
  Dlg->lblPrompt->SetCaption(Prompt);
  Dlg->lblPrompt->Fit();
  Dlg->txtNumeric->SetDecimals(Decimals);
  Dlg->txtNumeric->MinValue = Minimum;
  Dlg->txtNumeric->MaxValue = Maximum;
  Dlg->txtNumeric->SetValue(Number);
  // Number starts as the initial value, so a Cancel before any accepted OK reports that value
  // unchanged.
  auto Ask = std::make_shared<TNumberAsk>(TNumberAsk{Dlg, Owner, Number, Minimum, Maximum, std::move(Done)});
  // The run is passed to itself so that the close handler can hold a reference to it.
  Ask->Show(Ask);
  return Dlg;
}
