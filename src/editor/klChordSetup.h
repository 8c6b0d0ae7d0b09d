// The chord setup page: the twelve slots' names and notes, the chord dictionary per row, and the
// octave switch, set or learned from a played key. Written back to the plug-in when it closes.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "klChordLearnButton.h"
#include "klChordList.h"
#include "klClickOutside.h"
#include "klEdit.h"
#include "klEditorPlugin.h"
#include "klGuiPanel.h"
#include "klImage.h"
#include "klLabel.h"
#include "klMenuButton.h"
#include "klNumericInput.h"
#include "klPopupMenu.h"
#include "klSpTBXSpeedButton.h"
#include "klWindow.h"

// [ui] every member.
class TfrmChordSetup : public TWindow {
public:
  static constexpr int kWidth = 620, kHeight = 494;  // as designed; the opener sizes it
  static constexpr int kRows = TChordSetup::kCount;

  explicit TfrmChordSetup(IEditorPlugin& Plugin);
  ~TfrmChordSetup() override;
  // Covers Owner's client area and is shown modal over it; Done runs once the page has closed and
  // stored the slots. The opener frees the page afterwards: Done runs inside the page's own events,
  // so from there only through TDesktop::DeferDelete.
  void ShowOver(TWindow& Owner, std::function<void()> Done);
  // An octave caught by octave-switch learning.
  void SetLearnedOctave(int Octave);
  // The MIDI notes held together while Row's chord was learned, lowest first.
  void SetLearnedChord(int Row, const std::vector<int32_t>& Notes);
  // The row whose chord is being learned from played keys, or -1.
  int ChordLearnRow() const { return FLearnRow; }
  // Plays Row's chord as its notes field has it, from the row's key in middle C's octave (what a
  // press on the row's key does).
  void PreviewRow(int Row);

  // Stores the slots and closes (what "&Back" and a click outside do); once only.
  void Close();
  // A press began on the page, or one of its menus is open, and has not ended.
  bool MouseBusy() const { return FClickOutside.MouseBusy; }
  const TChordList& ChordList() const { return *FChordList; }

  void SetBounds(const TRect& R) override;
  void Paint(TCanvas& C) override;
  bool DialogKey(int Key, TShiftState Shift) override;  // Esc ends chord learning

  // The controls, as the form names them (row i is pitch class i, C to B).
  TklGuiPanel* panPanel = nullptr;
  TLabel* lblHeading = nullptr;
  TLabel* lblChordName = nullptr;
  TLabel* lblNotes = nullptr;
  std::array<TLabel*, kRows> lblRow{};
  std::array<TEdit*, kRows> txtName{};
  std::array<TEdit*, kRows> txtNotes{};
  std::array<TklMenuButton*, kRows> btnMenu{};
  std::array<TklChordLearnButton*, kRows> btnLearnChord{};
  TLabel* lblOctaveSwitch = nullptr;
  TklNumericInput* inputOctaveSwitch = nullptr;
  TklSpTBXSpeedButton* btnLearn = nullptr;
  TklSpTBXSpeedButton* btnBack = nullptr;
  // The page covers the editor's information line, so it has one of its own; hidden when empty.
  TklGuiPanel* panInfo = nullptr;
  TLabel* lblInfo = nullptr;
  TklPopupMenu ddmMenu;

private:
  // Form steps, in the order they run.
  void FormCreate();
  void CreateControls();
  void BuildChordMenu();
  void HookMouseBusy(TWidget* W);
  void FormShow();
  void LoadSlots();
  void FormActivate();
  void panPanelResize();
  void StoreSlots();

  // Handlers.
  void btnMenuClick(int Row);
  void ddmMenuPopup();
  void ddmMenuClosePopup();
  void ChordMenuItemClick(const TMenuItem* Item);
  void btnLearnClick();
  void btnLearnChordClick(int Row);
  void StartChordLearning(int Row);
  void EndChordLearning();
  void EndOctaveLearning();
  void ShowPageInfo(const std::string& Text);
  void inputOctaveSwitchMouseDown();
  void inputOctaveSwitchGetText(float Value, std::string& Text) const;
  // A menu of the page went up: no press counts as outside until it is gone and every button is up.
  void MenuOpened();
  void MenusSettled();

  IEditorPlugin& FPlugin;
  TImage FBackground;
  std::unique_ptr<TChordList> FChordList;
  TklClickOutside FClickOutside{*this};
  TTimer FMenuWatch;
  TSilentBeeps FSilence;
  int FMenuRow = -1;  // the row whose button dropped the row menu down
  int FLearnRow = -1;  // the row whose chord is learned from played keys
  bool FClosing = false;
};
