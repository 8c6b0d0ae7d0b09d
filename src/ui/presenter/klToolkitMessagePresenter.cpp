/*
 * Synchronous message boxes are passed to the blocking presenter it was given. Asynchronous ones
 * are shown as a toolkit dialog, and its modal result is mapped back to a message-box result.
 */
#include "klToolkitMessagePresenter.h"

#include "klDesktop.h"
#include "klMessageDialog.h"

namespace {

TMessageKind KindOf(TMsgKind Kind) {
  switch (Kind) {
    case TMsgKind::Warning: return TMessageKind::Warning;
    case TMsgKind::Error: return TMessageKind::Error;
    case TMsgKind::Information: return TMessageKind::Information;
    case TMsgKind::Confirmation: return TMessageKind::Confirmation;
  }
  // This is reached only for a value outside the four listed kinds.
  return TMessageKind::Information;
}

// A box closed any other way than by its buttons counts as Esc: No in a Yes/No box, else OK.
TMsgResult ResultOf(TModalResult R, TMsgButtons Buttons) {
  // In a Yes/No box any result but Yes becomes No, including Cancel or None. An OK box always
  // answers OK.
  if (Buttons == TMsgButtons::YesNo) return R == TModalResult::Yes ? TMsgResult::Yes : TMsgResult::No;
  return TMsgResult::OK;
}

}  // namespace

TToolkitMessagePresenter::TToolkitMessagePresenter(IMessagePresenter& Blocking) : FBlocking(Blocking) {}

TMsgResult TToolkitMessagePresenter::ShowMessageBox(void* OwnerWindow, const std::string& Text,
                                                    const std::string& Caption, TMsgKind Kind, TMsgButtons Buttons) {
  return FBlocking.ShowMessageBox(OwnerWindow, Text, Caption, Kind, Buttons);
}

void TToolkitMessagePresenter::ShowMessageBoxAsync(void* OwnerWindow, const std::string& Text,
                                                   const std::string& Caption, TMsgKind Kind, TMsgButtons Buttons,
                                                   std::function<void(TMsgResult)> Done) {
  TMessageButtons Shown = Buttons == TMsgButtons::YesNo ? TMessageButtons::YesNo : TMessageButtons::OK;
  ShowMessageDialog(WindowOfHandle(OwnerWindow), Text, Caption, KindOf(Kind), Shown,
                    [Buttons, Done = std::move(Done)](TModalResult R) {
                      // An empty Done still shows the dialog; its answer is simply dropped.
                      if (Done) Done(ResultOf(R, Buttons));
                    });
}

TWindow* TToolkitMessagePresenter::WindowOfHandle(void* NativeHandle) {
  // A null handle, or one matching no open window, gives null, so the dialog then has no owner.
  if (!NativeHandle) return nullptr;
  for (TWindow* W : TDesktop::Get().Windows())
    if (W->IsOpen() && W->Native()->NativeHandle() == NativeHandle) return W;
  return nullptr;
}
