// The preset browser: the preset files of a folder to pick one from, open, delete, or show.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "klClickOutside.h"
#include "klGuiPanel.h"
#include "klImage.h"
#include "klLabel.h"
#include "klListBox.h"
#include "klPopupMenu.h"
#include "klSpTBXSpeedButton.h"
#include "klTimer.h"
#include "klWindow.h"

class IMessagePresenter;

// [ui] every member.
class TfrmPresets : public TWindow {
public:
  TfrmPresets();
  ~TfrmPresets() override;
  std::string PresetsFolder;  // with a trailing path delimiter
  std::string CurrentPreset;
  // PresetsFolder + the selected entry + ".kelvanep" ("" while nothing is selected).
  std::string SelectedFile() const;
  // Covers Owner's client area but for a 16-pixel frame, shown modal over it; Done gets OK or Cancel.
  void ShowOver(TWindow& Owner, std::function<void(TModalResult)> Done);
  // The delete question goes through it; without one the toolkit's own boxes ask.
  IMessagePresenter* Presenter = nullptr;

  TklGuiPanel* panMain;
  TLabel* lblCaption;
  TListBox* lstPresets;
  TklSpTBXSpeedButton* btnOK;
  TklSpTBXSpeedButton* btnCancel;
  TklPopupMenu popMenu;
  TMenuItem* popMenu_Open;
  TMenuItem* popMenu_Delete;
  TMenuItem* popMenu_Explorer;
  // File names (with extension, without folder) in list order: entry I shows FileList[I].
  const std::vector<std::string>& FileList() const { return FFileList; }
  // A press began on the window and has not ended: a press outside does not close it meanwhile.
  bool MouseHeld() const { return FMouseHeld; }
  // Polls for a press outside the window while it is shown.
  TklClickOutside Timer;

  void RefreshList();
  void UpdateOKButton();
  void SetBounds(const TRect& R) override;
  void Paint(TCanvas& C) override;

protected:
  bool DialogKey(int Key, TShiftState Shift) override;

private:
  void FormShow();
  void panMainResize();
  void lstPresetsDrawItem(TCanvas& C, int Index, const TRect& Rect, TListItemState State);
  void lstPresetsMouseUp(TMouseButton Button, int X, int Y);
  void lstPresetsDblClick();
  void popMenuPopup();
  void popMenu_DeleteClick();
  void popMenu_ExplorerClick();
  void DeleteAnswered(const std::string& File, int Position);
  void SetMouseHeld(bool Held);
  void UpdateTimerHold();
  IMessagePresenter& MessagePresenter();

  TImage Background;
  std::vector<std::string> FFileList;
  bool FMouseHeld = false, FMenuOpen = false, FAsking = false, FMenuPress = false;
  // The press that closed the menu outside the window ends the menu's business, not the window's.
  TTimer FMenuPressEnd;
  // Held for the window's lifetime: a click that closes it must not ring.
  TSilentBeeps FSilence;
  // Answers arriving after the window has gone are dropped.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
