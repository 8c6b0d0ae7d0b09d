/*
 * A one-line text dialog with a prompt, an edit box and OK/Cancel, where OK is enabled only for
 * non-blank text unless AllowEmpty is set. ShowInputDialog centres any dialog over its owner and
 * shows it modal. InputText builds one on the desktop, fills it in and frees it in its completion
 * after reading the text.
 */
#include "klInputDlg.h"

#include "klDesktop.h"

TfrmInputDlg::TfrmInputDlg() : TDialog("X", 300, 102) {
  const TFont Segoe{"Segoe UI", 12, false};
  lblPrompt = Client()->Add<TLabel>("X");
  lblPrompt->SetBounds({7, 7, 276, 13});
  lblPrompt->Font = Segoe;
  lblPrompt->WordWrap = true;
  txtValue = Client()->Add<TEdit>();
  txtValue->SetBounds({7, 23, 276, 23});
  txtValue->Font = Segoe;
  txtValue->OnChange = [this](TWidget*) { UpdateOKButton(); };
  btnOK = Client()->Add<TButton>("OK");
  btnOK->SetBounds({118, 58, 80, 26});
  btnOK->Default = true;
  btnOK->ModalResult = TModalResult::OK;
  btnOK->Font = Segoe;
  btnCancel = Client()->Add<TButton>("Cancel");
  btnCancel->SetBounds({203, 58, 80, 26});
  btnCancel->Cancel = true;
  btnCancel->ModalResult = TModalResult::Cancel;
  btnCancel->Font = Segoe;
  FormResize();
}

void TfrmInputDlg::UpdateOKButton() {
  // Blanks and control characters alone do not make a name.
  bool Blank = true;
  // Reading bytes as unsigned makes UTF-8 bytes of 0x80 and above count as visible. So "  \t"
  // keeps OK disabled, while "é" enables it.
  for (unsigned char C : txtValue->Text())
    if (C > ' ') Blank = false;
  btnOK->SetEnabled(!Blank || AllowEmpty);
}

// With a client width of 300, the edit spans 288. Cancel's left edge is 300−80−6 = 214, and OK's
// is 214−80−6 = 128, both 6 from the bottom.
void TfrmInputDlg::FormResize() {
  int C = Client()->Width(), H = Client()->Height();
  const TRect& L = lblPrompt->Bounds();
  lblPrompt->SetBounds({6, L.Y, L.W, L.H});
  const TRect& T = txtValue->Bounds();
  txtValue->SetBounds({6, T.Y, C - 12, T.H});
  const TRect& Cn = btnCancel->Bounds();
  btnCancel->SetBounds({C - Cn.W - 6, H - Cn.H - 6, Cn.W, Cn.H});
  const TRect& O = btnOK->Bounds();
  btnOK->SetBounds({btnCancel->Left() - O.W - 6, btnCancel->Top(), O.W, O.H});
}

void TfrmInputDlg::FormShow() { UpdateOKButton(); }

void ShowInputDialog(TDialog& Dlg, TWindow* Owner, std::function<void(TModalResult)> Done) {
  int W = Dlg.Width(), H = Dlg.Height();
  TPoint P;
  if (Owner && Owner->Native()) {
    TPoint O = Owner->Native()->ScreenOrigin();
    // The width difference is converted to device units before halving. For an owner 708 wide and
    // a dialog 300 wide at scale 1, the dialog sits 204 px in from the owner's left edge.
    P = {O.X + Owner->ToDevice(Owner->Width() - W) / 2, O.Y + Owner->ToDevice(Owner->Height() - H) / 2};
  } else {
    P = TDialog::CentredOn(nullptr, W, H);
  }
  Dlg.Open(nullptr, {P.X, P.Y, W, H}, Owner);
  if (Dlg.Native()) Dlg.Native()->SetTitle(Dlg.Caption());
  Dlg.ShowModal(Owner, std::move(Done));
  // Shown again, a dialog keeps the focus where the user left it.
  if (!Dlg.FocusedWidget()) Dlg.FocusNext(false);
}

TfrmInputDlg* InputText(TWindow* Owner, const std::string& Caption, const std::string& Prompt,
                        const std::string& Text, int MaxLength, bool EmptyAllowed,
                        std::function<void(bool Ok, const std::string& Text)> Done) {
  auto* Dlg = static_cast<TfrmInputDlg*>(TDesktop::Get().Keep(std::make_unique<TfrmInputDlg>()));
  Dlg->SetCaption(Caption);
  Dlg->lblPrompt->SetCaption(Prompt);
  Dlg->txtValue->MaxLength = MaxLength;
  Dlg->txtValue->SetText(Text);
  Dlg->AllowEmpty = EmptyAllowed;
  // AllowEmpty is set before this call, so OK starts in the right state for the initial text.
  Dlg->FormShow();
  ShowInputDialog(*Dlg, Owner, [Dlg, Text, Done = std::move(Done)](TModalResult R) {
    bool Ok = R == TModalResult::OK;
    // On cancel, Done gets the original text rather than what was typed.
    std::string Out = Ok ? Dlg->txtValue->Text() : Text;
    TDesktop::Get().Discard(Dlg);
    if (Done) Done(Ok, Out);
  });
  // The pointer stays valid only until the completion discards the dialog.
  return Dlg;
}
