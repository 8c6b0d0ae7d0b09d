/*
 * Serves the plug-in's text, number and preset-browser requests with the editor's own dialogs,
 * opened over FOwner. Each text or number dialog is recorded in FOpen while it is up, and its
 * completion removes it through Forget before passing the result on. Only one preset browser is
 * allowed at a time, held in FBrowser and cleared when it closes. The destructor uses these
 * records to cancel what is still up.
 */
#include "klInputDialogs.h"

#include <algorithm>

#include "klDesktop.h"
#include "klInputDlg.h"
#include "klInputDlgNumeric.h"
#include "klPresetsForm.h"

namespace {
// A window freed with its owner (the editor closed first) is no longer among the desktop's.
bool StillThere(TWindow* W) {
  // A null window is never reported as present.
  const auto& All = TDesktop::Get().Windows();
  return W && std::find(All.begin(), All.end(), W) != All.end();
}
}  // namespace

// The browser is checked against the desktop first, since it may already have been freed with its
// owner.
TklInputDialogs::~TklInputDialogs() {
  if (StillThere(FBrowser) && FBrowser->IsOpen()) FBrowser->CloseModal(TModalResult::Cancel);
  // Iterates a copy, because a dialog's completion calls Forget, which would erase from FOpen
  // during the loop.
  std::vector<TDialog*> Open = FOpen;
  for (TDialog* D : Open) {
    if (!StillThere(D)) continue;
    if (D->IsOpen()) {
      D->CloseModal(TModalResult::Cancel);
    } else {
      // A dialog still present but not open is waiting to ask again. Its re-ask timer is stopped
      // before it is discarded.
      static_cast<TfrmInputDlgNumeric*>(D)->ReaskTimer.SetEnabled(false);
      TDesktop::Get().Discard(D);
    }
  }
}

// Removes every entry equal to D; a pointer not in the list changes nothing.
void TklInputDialogs::Forget(TDialog* D) { FOpen.erase(std::remove(FOpen.begin(), FOpen.end(), D), FOpen.end()); }

void TklInputDialogs::InputText(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                                int MaxLength, bool EmptyAllowed,
                                std::function<void(bool Ok, const std::string& Text)> Done) {
  // The completion must know its dialog, but ::InputText returns it only after the lambda is
  // built. The pointer is therefore passed through a shared slot that is filled in afterwards.
  auto Slot = std::make_shared<TDialog*>(nullptr);
  TDialog* D = ::InputText(FOwner, Caption, Prompt, Initial, MaxLength, EmptyAllowed,
                           [this, Slot, Done = std::move(Done)](bool Ok, const std::string& Text) {
                             Forget(*Slot);
                             if (Done) Done(Ok, Text);
                           });
  *Slot = D;
  FOpen.push_back(D);
}

void TklInputDialogs::InputNumber(const std::string& Caption, const std::string& Prompt, double Initial,
                                  int Decimals, double Min, double Max,
                                  std::function<void(bool Ok, double Value)> Done) {
  auto Slot = std::make_shared<TDialog*>(nullptr);
  TDialog* D = ::InputNumber(FOwner, Caption, Prompt, Initial, Decimals, Min, Max,
                             [this, Slot, Done = std::move(Done)](bool Ok, double Value) {
                               Forget(*Slot);
                               if (Done) Done(Ok, Value);
                             });
  *Slot = D;
  FOpen.push_back(D);
}

void TklInputDialogs::BrowsePresets(const std::string& Folder, const std::string& Current,
                                    std::function<void(bool Ok, const std::string& Path)> Done) {
  // A browser that is gone or closed no longer blocks a new one.
  if (FBrowser && !(StillThere(FBrowser) && FBrowser->IsOpen())) FBrowser = nullptr;
  if (!FOwner || FBrowser) {
    if (Done) Done(false, "");
    return;
  }
  // The desktop owns the browser; B stays valid until Discard frees it.
  auto* B = static_cast<TfrmPresets*>(TDesktop::Get().Keep(std::make_unique<TfrmPresets>()));
  B->PresetsFolder = Folder;
  B->CurrentPreset = Current;
  B->Presenter = FPresenter;
  FBrowser = B;
  // The selection is read before the browser is discarded. FBrowser is cleared before Done runs,
  // so Done may open another browser. An OK with an empty path is reported as not Ok.
  B->ShowOver(*FOwner, [this, B, Done = std::move(Done)](TModalResult R) {
    bool Ok = R == TModalResult::OK;
    std::string Path = Ok ? B->SelectedFile() : "";
    FBrowser = nullptr;
    // Freed once the event that closed it is over.
    TDesktop::Get().Discard(B);
    if (Done) Done(Ok && !Path.empty(), Path);
  });
}

void TklInputDialogs::FlushMouseMessages() { Platform().FlushMouseMessages(); }
