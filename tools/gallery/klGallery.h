// The gallery window: every widget of the toolkit in one window, in the active skin.
#pragma once
#include "klButton.h"
#include "klEdit.h"
#include "klLabel.h"
#include "klListBox.h"
#include "klMenu.h"
#include "klWindow.h"

class TGalleryWindow : public TWindow {
public:
  static constexpr int kWidth = 656, kHeight = 420;
  TGalleryWindow();
  TButton* btnMenu;
  TButton* btnOK;
  TButton* btnCancel;
  TButton* btnDisabled;
  TButton* btnBox;
  TEdit* txtName;
  TEdit* txtEmpty;
  TListBox* lstChords;
  TLabel* lblInfo;
  TPopupMenu ddmMenu;
  TMenuItem* ddmSkin;
  void Paint(TCanvas& C) override;
  // The message box the gallery shows.
  void ShowBox();
  std::string LastEvent;
};
