#include "klPresetsForm.h"

TfrmPresets::TfrmPresets() : TWindow(TWindowKind::Dialog) { SetBounds({0, 0, 544, 287}); }

TfrmPresets::~TfrmPresets() = default;

std::string TfrmPresets::SelectedFile() const { return {}; }

void TfrmPresets::ShowOver(TWindow& Owner, std::function<void(TModalResult)> Done) {
  (void)Owner;
  if (Done) Done(TModalResult::Cancel);
}
