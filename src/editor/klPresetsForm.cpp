/*
 * A modal preset browser lists the preset files of PresetsFolder in a three-column, owner-drawn
 * list. The user picks one with OK, Enter or a double-click, and a right-click menu offers Open,
 * Delete and Show in Explorer. ShowOver places the window over its owner, refreshes the list,
 * shows it modal and starts Timer, whose press-outside close counts as Cancel. Four flags (mouse
 * held, menu open, menu press still down, delete question open) are combined by UpdateTimerHold
 * into Timer.MouseBusy, so none of those interactions reads as a press outside. Asynchronous
 * answers check the weak FAlive token before they touch the window.
 */
#include "klPresetsForm.h"

#include "klCommon.h"
#include "klFiles.h"
#include "klFoldCase.h"
#include "klMessageBox.h"
#include "klShell.h"
#include "klToolkitMessagePresenter.h"

namespace {
// The pattern FindFiles uses inside PresetsFolder.
constexpr const char* kPresetMask = "*.kelvanep";
// The size until ShowOver fits the window to its owner.
constexpr int kDesignWidth = 544, kDesignHeight = 287;
// The frame of the editor's client area left uncovered all round.
constexpr int kFrame = 16;
}  // namespace

TfrmPresets::TfrmPresets() : TWindow(TWindowKind::Dialog), Timer(*this) {
  Background = TImage::FromResource("artwork/EditorBackground.png");
  const TFont Segoe{"Segoe UI", 12, true};

  panMain = Add<TklGuiPanel>();
  panMain->Alpha = 255;
  panMain->BorderRadius = 5;
  panMain->BorderVisible = false;
  panMain->BorderWidth = 2;
  panMain->Transparent = true;
  panMain->Loaded();
  // Any press on the panel marks the mouse as held; the label, the list and the buttons reuse
  // these handlers.
  panMain->OnMouseDown = [this](TWidget*, TMouseButton, TShiftState, int, int) { SetMouseHeld(true); };
  panMain->OnMouseUp = [this](TWidget*, TMouseButton, TShiftState, int, int) { SetMouseHeld(false); };

  lblCaption = panMain->Add<TLabel>("Load Preset");
  lblCaption->Font = {"Tahoma", 16, true};
  lblCaption->Alignment = TTextAlign::Center;
  lblCaption->ShowAccelChar = false;
  lblCaption->OnMouseDown = panMain->OnMouseDown;
  lblCaption->OnMouseUp = panMain->OnMouseUp;

  lstPresets = panMain->Add<TListBox>();
  lstPresets->SetBounds({12, 36, 517, 202});
  lstPresets->ItemHeight = 20;
  lstPresets->Columns = 3;
  lstPresets->OwnerDraw = true;
  lstPresets->Font = Segoe;
  lstPresets->OnDrawItem = [this](TListBox*, TCanvas& C, int I, const TRect& R, TListItemState S) {
    lstPresetsDrawItem(C, I, R, S);
  };
  lstPresets->OnChange = [this](TWidget*) { UpdateOKButton(); };
  lstPresets->OnDblClick = [this](TWidget*) { lstPresetsDblClick(); };
  lstPresets->OnMouseDown = panMain->OnMouseDown;
  // The list's mouse-up also clears the hold and opens the popup menu on a right release.
  lstPresets->OnMouseUp = [this](TWidget*, TMouseButton B, TShiftState, int X, int Y) { lstPresetsMouseUp(B, X, Y); };

  auto AddButton = [&](const std::string& Caption, TModalResult Result) {
    auto* B = panMain->Add<TklSpTBXSpeedButton>(Caption);
    B->SetBounds({0, 0, 80, 26});
    B->Font = Segoe;
    B->DropDownArrow = false;
    // Each button closes the window with its own result.
    B->OnClick = [this, Result](TWidget*) { CloseModal(Result); };
    B->OnMouseDown = panMain->OnMouseDown;
    B->OnMouseUp = panMain->OnMouseUp;
    return B;
  };
  btnOK = AddButton("OK", TModalResult::OK);
  btnCancel = AddButton("Cancel", TModalResult::Cancel);

  popMenu.Font = {"Segoe UI", 12, false};
  popMenu_Open = popMenu.Items.Add("Open");
  popMenu_Delete = popMenu.Items.Add("Delete");
  popMenu.Items.AddSeparator();
  popMenu_Explorer = popMenu.Items.Add("Show in Explorer");
  popMenu.OnPopup = [this](TWidget*) { popMenuPopup(); };
  // Open behaves as OK.
  popMenu_Open->OnClick = [this](TWidget*) { CloseModal(TModalResult::OK); };
  popMenu_Delete->OnClick = [this](TWidget*) { popMenu_DeleteClick(); };
  popMenu_Explorer->OnClick = [this](TWidget*) { popMenu_ExplorerClick(); };

  // A press outside the window closes it as Cancel.
  Timer.OnClose = [this] { CloseModal(TModalResult::Cancel); };
  FMenuPressEnd.SetInterval(50);
  // After the menu closes with a button still down, this polls every 50 ms until both buttons are
  // up. Only then is FMenuPress cleared, so the press that dismissed the menu is not taken for one
  // that closes the window.
  FMenuPressEnd.OnTimer = [this](TTimer* T) {
    if (Platform().IsLeftButtonDown() || Platform().IsRightButtonDown()) return;
    T->SetEnabled(false);
    FMenuPress = false;
    UpdateTimerHold();
  };
  // Its menu goes with it, whatever closed it.
  OnClose = [this](TWindow*) {
    // Stops polling for presses outside the window.
    Timer.Stop();
    popMenu.Close();
  };

  SetBounds({0, 0, kDesignWidth, kDesignHeight});
  // The list is still empty here, so OK starts disabled.
  UpdateOKButton();
}

TfrmPresets::~TfrmPresets() = default;

std::string TfrmPresets::SelectedFile() const {
  int I = lstPresets->ItemIndex();
  // Covers -1 (no selection) and an index past the file list.
  if (I < 0 || I >= int(FFileList.size())) return "";
  // The name as the folder holds it: a file system that tells case apart finds "Pad.KELVANEP" too.
  return PresetsFolder + FFileList[size_t(I)];
}

void TfrmPresets::ShowOver(TWindow& Owner, std::function<void(TModalResult)> Done) {
  // Uses the owner's screen origin when it has a native window, otherwise its logical position.
  TPoint Origin = Owner.IsOpen() ? Owner.Native()->ScreenOrigin() : TPoint{Owner.Left(), Owner.Top()};
  int W = Owner.Width() - 2 * kFrame, H = Owner.Height() - 2 * kFrame;
  // Centres the window in the owner with a 16-pixel frame. For an owner 600 by 400 at scale 1, the
  // window is 568 by 368 and sits 16 pixels in from the origin.
  TRect Bounds{Origin.X + Owner.ToDevice(Owner.Width() - W) / 2, Origin.Y + Owner.ToDevice(Owner.Height() - H) / 2, W, H};
  SetBounds(Bounds);
  // Fills the list and selects the current preset before the window opens.
  FormShow();
  Open(nullptr, Bounds, &Owner);
  ShowModal(&Owner, std::move(Done));
  FocusWidget(lstPresets);
  Timer.Start();
}

void TfrmPresets::SetBounds(const TRect& R) {
  TWindow::SetBounds(R);
  // Insets panMain one pixel on every side.
  panMain->SetBounds({1, 1, R.W - 2, R.H - 2});
  panMainResize();
}

void TfrmPresets::Paint(TCanvas& C) { C.TileImage(Background, ClientRect(), "artwork/EditorBackground@2x.png"); }

void TfrmPresets::panMainResize() {
  const int W = Width(), H = Height();
  TFontMetrics M = FontMetrics(lblCaption->Font);
  // The caption is as tall as its font's ascent plus descent.
  lblCaption->SetBounds({0, 6, panMain->Width(), M.Ascent + M.Descent});
  const TRect L = lstPresets->Bounds();
  // Right-aligns Cancel with the list's right edge and puts it 10 pixels above the bottom. For W
  // 512, H 368 and a list at x 12, Cancel sits at 419, 332, OK at 329, 332, and the list becomes
  // 286 high.
  const int CancelLeft = L.X + (W - 24) - 80 - 1, CancelTop = H - 26 - 10;
  btnCancel->SetBounds({CancelLeft, CancelTop, 80, 26});
  btnOK->SetBounds({CancelLeft - 80 - 10, CancelTop, 80, 26});
  lstPresets->SetBounds({L.X, L.Y, W - 24, CancelTop - L.Y - 10});
}

void TfrmPresets::FormShow() {
  RefreshList();
  for (size_t I = 0; I < lstPresets->Items.size(); ++I)
    if (SameTextIgnoreCase(lstPresets->Items[I], CurrentPreset)) {
      lstPresets->SetItemIndex(int(I));
      break;
    }
}

void TfrmPresets::RefreshList() {
  lstPresets->Items.clear();
  FFileList.clear();
  // Cleared before the search, so an empty or failed search leaves nothing selected.
  lstPresets->SetItemIndex(-1);
  FindFiles(PresetsFolder + kPresetMask, 0, FFileList);
  for (const std::string& Name : FFileList) lstPresets->Items.push_back(FileBaseName(Name));
  lstPresets->ItemsChanged();
  // Selects the first entry whenever there is one.
  if (!lstPresets->Items.empty()) lstPresets->SetItemIndex(0);
  UpdateOKButton();
}

void TfrmPresets::UpdateOKButton() { btnOK->SetEnabled(lstPresets->ItemIndex() >= 0); }

void TfrmPresets::lstPresetsDrawItem(TCanvas& C, int Index, const TRect& Rect, TListItemState State) {
  lstPresets->DrawItemBackground(C, Rect, State);
  // Adds 4 pixels of padding on each side and draws an ampersand as itself.
  TRect Text{Rect.X + 4, Rect.Y, Rect.W - 8, Rect.H};
  DrawTextIn(C, lstPresets->Font, lstPresets->Items[size_t(Index)], Text, lstPresets->ItemTextColor(State),
             TTextAlign::Left, TAmpersand::Literal);
}

void TfrmPresets::lstPresetsMouseUp(TMouseButton Button, int X, int Y) {
  SetMouseHeld(false);
  // Only a right release on an open window opens the menu.
  if (Button != TMouseButton::Right || !IsOpen()) return;
  // The list's popup menu, at the pointer, about the entry the press selected (or kept).
  TRect L = lstPresets->WindowRect();
  // While the menu is open, Timer does not close the window.
  FMenuOpen = true;
  UpdateTimerHold();
  popMenu.Popup(this, LogicalToScreen({L.X + X, L.Y + Y}), [this, Alive = std::weak_ptr<bool>(FAlive)](TMenuItem*) {
    // An expired token means the window is gone, so nothing is touched.
    if (Alive.expired()) return;
    FMenuOpen = false;
    // If a button is still down when the menu closes, FMenuPress keeps the hold until
    // FMenuPressEnd sees it released.
    FMenuPress = Platform().IsLeftButtonDown() || Platform().IsRightButtonDown();
    FMenuPressEnd.SetEnabled(FMenuPress);
    UpdateTimerHold();
  });
}

void TfrmPresets::lstPresetsDblClick() {
  if (btnOK->Enabled()) CloseModal(TModalResult::OK);
}

void TfrmPresets::popMenuPopup() {
  // Open and Delete need a selection, exactly as OK does.
  popMenu_Open->Enabled = btnOK->Enabled();
  popMenu_Delete->Enabled = btnOK->Enabled();
}

void TfrmPresets::popMenu_DeleteClick() {
  int Position = lstPresets->ItemIndex();
  if (Position < 0 || Position >= int(FFileList.size())) return;
  // Copied, because the list is refreshed before the answer is used.
  const std::string File = FFileList[size_t(Position)];
  // While the question is open, Timer does not close the window.
  FAsking = true;
  UpdateTimerHold();
  MessagePresenter().ShowMessageBoxAsync(
      IsOpen() ? Native()->NativeHandle() : nullptr, "Delete \"" + FileBaseName(File) + "\"?", "Delete Preset",
      TMsgKind::Confirmation, TMsgButtons::YesNo,
      [this, File, Position, Alive = std::weak_ptr<bool>(FAlive)](TMsgResult Answer) {
        if (Alive.expired()) return;
        FAsking = false;
        UpdateTimerHold();
        if (Answer != TMsgResult::No) DeleteAnswered(File, Position);
      });
}

void TfrmPresets::DeleteAnswered(const std::string& File, int Position) {
  // A file that cannot be deleted simply stays in the list.
  DeleteFileAt(PresetsFolder + File);
  // Re-reads the folder, so the list shows whether the delete really happened.
  RefreshList();
  int Count = int(lstPresets->Items.size());
  // Keeps the selection at the same position. Deleting entry 4 of 5 leaves 4 entries and selects
  // min(4, 3) = 3.
  if (Count > 0) lstPresets->SetItemIndex(std::min(Position, Count - 1));
  UpdateOKButton();
}

void TfrmPresets::popMenu_ExplorerClick() {
  try {
    // Creates the folder so it can be shown; a failure is ignored.
    ForceDirectories(PresetsFolder);
  } catch (const std::exception&) {
    // The file manager then tells the user that the folder is not there.
  }
  ShowFolderInExplorer(PresetsFolder);
}

bool TfrmPresets::DialogKey(int Key, TShiftState Shift) {
  // Enter opens the selected preset, Esc closes without one.
  if (Key == vk::Return && !(Shift & (ssAlt | ssCtrl))) {
    // Enter is consumed even when nothing is selected.
    if (btnOK->Enabled()) CloseModal(TModalResult::OK);
    return true;
  }
  if (Key == vk::Escape) {
    CloseModal(TModalResult::Cancel);
    return true;
  }
  return TWindow::DialogKey(Key, Shift);
}

void TfrmPresets::SetMouseHeld(bool Held) {
  FMouseHeld = Held;
  UpdateTimerHold();
}

// Any one of the four flags keeps Timer from closing the window.
void TfrmPresets::UpdateTimerHold() { Timer.MouseBusy = FMouseHeld || FMenuOpen || FMenuPress || FAsking; }

IMessagePresenter& TfrmPresets::MessagePresenter() {
  // The fallback presenter is a single function-static instance shared by every window.
  static TToolkitMessagePresenter Toolkit;
  return Presenter ? *Presenter : Toolkit;
}
