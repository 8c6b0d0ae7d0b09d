/*
 * Builds a fixed page of value widgets on a tiled background and renders it headless into images.
 * The page has two sliders per note row, three numeric inputs and two numeric edit boxes.
 * RenderValueControls installs a headless platform and a skin, then opens the window. It drives
 * focus, the mouse or a dialog to reach one of four states and takes a screenshot. It closes any
 * open menu and dialog while the window still exists, and only after the window is gone does it
 * settle the desktop and remove the skin and platform. WriteValueControlShots repeats this for
 * every skin and state.
 */
#include "klGalleryValues.h"

#include "klGalleryGroup.h"
#include "klCommon.h"
#include "klDesktop.h"
#include "klHeadless.h"
#include "klInputDlg.h"
#include "klInputDlgNumeric.h"
#include "klLabel.h"
#include "klSkin.h"

namespace {
// Shared caption style for every row and box label on the page: bold 12-point text placed at R
// inside Parent.
TLabel* AddLabel(TWidget* Parent, const std::string& Text, const TRect& R) {
  auto* L = Parent->Add<TLabel>(Text);
  L->Font = {"Segoe UI", 12, true};
  L->SetBounds(R);
  return L;
}

// Rounds and formats with the flag set to true, where the millisecond popup text passes false;
// used for the transpose value.
std::string Signed(float V) { return IntToText(RoundInt(V), true); }
}  // namespace

TValueControlsWindow::TValueControlsWindow() {
  // The window has the fixed size kWidth by kHeight, and the three groups below are laid out in
  // absolute pixels inside it.
  TWidget::SetBounds({0, 0, kWidth, kHeight});
  auto* Notes = Add<TGalleryGroup>("Note delays (start and end, ms)");
  Notes->SetBounds({10, 10, kWidth - 20, 176});
  const char* Names[] = {"1st", "3rd", "5th", "7th", "9th"};
  // Each row is {start, start random, end, end random}, and column Col reads indices Col*2 and
  // Col*2+1, so the 5th row gives a start of 80 with 60 random and an end of 400 with no random.
  const float Values[][4] = {{0, 0, 120, 40}, {35, 20, 250, 120}, {80, 60, 400, 0}, {500, 250, 600, 200},
                             {1000, 0, 0, 0}};
  for (int Row = 0; Row < 5; ++Row) {
    // Rows are 28 px apart from 32, so the fifth row sits at Y = 144 and ends at 168, inside the
    // group's 176 px height.
    int Y = 32 + Row * 28;
    AddLabel(Notes, Names[Row], {12, Y, 40, 24});
    for (int Col = 0; Col < 2; ++Col) {
      auto* S = Notes->Add<TklSlider>();
      // The start column begins at x 52 and the end column at 446, ending at 832, within the
      // group's width of kWidth - 20 = 840.
      S->SetBounds({52 + Col * 394, Y, 386, 24});
      S->SetMaxValue(1000);
      S->SetUseRandom(true);
      S->ShowPopup = true;
      S->SetValue(Values[Row][Col * 2]);
      S->SetRandom(Values[Row][Col * 2 + 1]);
      // The random part is appended only when R is above zero, so sliders with no random show just
      // the millisecond text.
      S->OnGetText = [](TklSlider*, float V, float R, std::string& T) {
        T = IntToText(RoundInt(V), false) + " ms";
        if (R > 0) T += "  +" + IntToText(RoundInt(R), false) + " random";
      };
      S->Loaded();
      // Sliders fills row by row, start then end, so Sliders[2] is the 3rd row's start slider, the
      // one the Plain state hovers.
      Sliders.push_back(S);
    }
  }

  auto* Boxes = Add<TGalleryGroup>("Numeric inputs");
  Boxes->SetBounds({10, 194, 420, 96});
  AddLabel(Boxes, "Transpose", {12, 32, 80, 24});
  numTranspose = Boxes->Add<TklNumericInput>();
  numTranspose->SetBounds({92, 32, 50, 24});
  numTranspose->SetMinValue(-36);
  numTranspose->SetMaxValue(36);
  numTranspose->SetValue(12);
  numTranspose->OnGetText = [](TklNumericInput*, float V, std::string& T) { T = Signed(V); };
  // The popup list shows the same signed text as the box itself.
  numTranspose->OnGetTextMenu = numTranspose->OnGetText;
  // Groups the right-click list by sign, so the entries fall under headings for above, at and
  // below zero.
  numTranspose->OnGetPopupGroup = [](TklNumericInput*, int V, std::string& G) {
    G = V > 0 ? "> 0" : V == 0 ? "= 0" : "< 0";
  };
  numTranspose->Loaded();
  AddLabel(Boxes, "Octave", {160, 32, 60, 24});
  numOctave = Boxes->Add<TklNumericInput>();
  numOctave->SetBounds({222, 32, 50, 24});
  numOctave->SetMaxValue(10);
  numOctave->SetValue(4);
  numOctave->Loaded();
  AddLabel(Boxes, "Learning", {290, 32, 70, 24});
  auto* Hi = Boxes->Add<TklNumericInput>();
  Hi->SetBounds({358, 32, 50, 24});
  Hi->SetMaxValue(10);
  Hi->SetValue(7);
  Hi->Loaded();
  // Highlight is switched on only after Loaded(), unlike the properties set before it.
  Hi->SetHighlight(true);
  auto* Note = Boxes->Add<TLabel>("Drag up or down, Shift for fine steps; right-click for the list");
  Note->Font = {"Tahoma", 11, false};
  Note->ColorRole = TSkinRole::DisabledText;
  Note->SetBounds({12, 64, 396, 20});

  auto* Edits = Add<TGalleryGroup>("Numeric edit boxes");
  Edits->SetBounds({438, 194, kWidth - 448, 96});
  AddLabel(Edits, "Value", {12, 32, 50, 24});
  txtNumber = Edits->Add<TklNumericEdit>();
  txtNumber->SetBounds({62, 32, 75, 24});
  txtNumber->Font = {"Segoe UI", 12, false};
  txtNumber->SetValue(57.25);
  txtNumber->Loaded();
  AddLabel(Edits, "Read only", {156, 32, 80, 24});
  auto* Ro = Edits->Add<TklNumericEdit>();
  Ro->SetBounds({236, 32, 75, 24});
  Ro->Font = {"Segoe UI", 12, false};
  Ro->SetDecimals(0);
  Ro->SetValue(127);
  Ro->Loaded();
  // Read-only is set after Loaded(), as highlight is above.
  Ro->SetReadOnly(true);
}

// Fills the whole client area with the tiled background; the tile image is loaded on the first
// paint and kept for the rest of the process.
void TValueControlsWindow::Paint(TCanvas& C) {
  static const TImage Tile = TImage::FromResource("artwork/EditorBackground.png");
  C.TileImage(Tile, ClientRect());
}

TImage RenderValueControls(const std::string& Skin, TValuesState State) {
  // Each render builds its own headless platform; the window lives in the inner block, so it is
  // destroyed before the desktop settles and before the skin and platform are removed.
  THeadlessPlatform P({0, 0, 1280, 800}, {0, 0});
  SetPlatform(&P);
  ActivateSkin(Skin);
  TImage Shot;
  {
    TValueControlsWindow W;
    W.Open(nullptr, {0, 0, TValueControlsWindow::kWidth, TValueControlsWindow::kHeight});
    // The screenshot covers the window itself unless the menu state enlarges it.
    TRect Area{0, 0, TValueControlsWindow::kWidth, TValueControlsWindow::kHeight};
    if (State == TValuesState::Plain) {
      W.txtNumber->SetFocus();
      // Plain state: keyboard focus on the edit box and the mouse 100 px into the 3rd row's start
      // slider, so hover and focus both show.
      TRect S = W.Sliders[2]->WindowRect();
      P.MouseMove({S.X + 100, S.Y + 12});
    } else if (State == TValuesState::Menu) {
      TRect B = W.numTranspose->WindowRect();
      P.Click({B.X + 20, B.Y + 12}, TMouseButton::Right);
      auto Levels = W.numTranspose->PopupMenu()->OpenWindows();
      if (!Levels.empty()) {
        TRect M = Levels.front()->ScreenBounds();
        P.MouseMove({M.X + 30, M.Y + 4 + 12});  // "> 0", which holds the value
        // Area grows to cover every open menu level with an 8 px margin, so a cascaded submenu is
        // in the shot as well.
        for (TWindow* L : W.numTranspose->PopupMenu()->OpenWindows()) Area = Area.Union(L->ScreenBounds().Inflate(8));
      }
    } else if (State == TValuesState::InputText) {
      // The dialog is left open over the window for the screenshot and is cancelled afterwards by
      // the loop below.
      InputText(&W, "Save Preset", "Name", "Warm Pad", 50, true, nullptr);
    } else {
      TfrmInputDlgNumeric* D = InputNumber(&W, "MIDI Set CC: Cutoff", "CC# (0-127)", 74, 0, 0, 127, nullptr);
      D->txtNumeric->Select(2, 0);
    }
    P.Idle();
    Shot = P.Screenshot(Area);
    if (W.numTranspose->PopupMenu()->IsOpen()) W.numTranspose->PopupMenu()->Close();
    // The desktop's window list is copied first, because CloseModal may change the list while it
    // is being walked.
    for (TWindow* D : std::vector<TWindow*>(TDesktop::Get().Windows()))
      if (D->Kind() == TWindowKind::Dialog && D->IsOpen()) D->CloseModal(TModalResult::Cancel);
  }
  TDesktop::Get().Settle();
  DeactivateSkin();
  SetPlatform(nullptr);
  return Shot;
}

std::vector<std::string> WriteValueControlShots(const std::string& Folder) {
  std::vector<std::string> Files;
  const std::pair<TValuesState, const char*> States[] = {{TValuesState::Plain, "-values"},
                                                         {TValuesState::Menu, "-values-menu"},
                                                         {TValuesState::InputText, "-input-text"},
                                                         {TValuesState::InputNumber, "-input-number"}};
  for (const TSkin& S : Skins())
    for (auto [State, Suffix] : States) {
      // For example, Folder "out", skin "Carbon" and the Menu state give
      // out/Carbon-values-menu.png.
      std::string Path = Folder + "/" + S.Name() + Suffix + ".png";
      RenderValueControls(S.Name(), State).SavePng(Path);
      Files.push_back(Path);
    }
  return Files;
}
