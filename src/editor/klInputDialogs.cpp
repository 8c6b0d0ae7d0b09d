#include "klInputDialogs.h"

#include <algorithm>

#include "klDesktop.h"
#include "klInputDlg.h"
#include "klInputDlgNumeric.h"

TklInputDialogs::~TklInputDialogs() {
  std::vector<TDialog*> Open = FOpen;
  for (TDialog* D : Open) {
    if (D->IsOpen()) {
      D->CloseModal(TModalResult::Cancel);
    } else {
      static_cast<TfrmInputDlgNumeric*>(D)->ReaskTimer.SetEnabled(false);
      TDesktop::Get().Discard(D);
    }
  }
}

void TklInputDialogs::Forget(TDialog* D) { FOpen.erase(std::remove(FOpen.begin(), FOpen.end(), D), FOpen.end()); }

void TklInputDialogs::InputText(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                                int MaxLength, bool EmptyAllowed,
                                std::function<void(bool Ok, const std::string& Text)> Done) {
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

void TklInputDialogs::BrowsePresets(const std::string&, const std::string&,
                                    std::function<void(bool Ok, const std::string& Path)> Done) {
  if (Done) Done(false, "");
}

void TklInputDialogs::FlushMouseMessages() { Platform().FlushMouseMessages(); }
