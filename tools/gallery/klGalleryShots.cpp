/*
 * Renders the gallery windows on a headless platform and saves them as PNG files. RenderGallery
 * installs a 1280 by 800 headless screen and the requested skin, builds a window, puts it into one
 * state (focus and hover, an open menu, a message box, or the controls window), and screenshots
 * the window area widened to cover any open menu windows. It then closes menus and dialogs,
 * settles the desktop and removes the skin and platform, in that order. WriteGalleryShots runs it
 * for every skin and each of five states.
 */
#include "klGalleryShots.h"

#include "klCommon.h"
#include "klDesktop.h"
#include "klGallery.h"
#include "klGalleryControls.h"
#include "klHeadless.h"
#include "klSkin.h"

namespace {
// The controls window with the pointer over a knob, or its menu dropped down.
TImage RenderControls(THeadlessPlatform& P, bool Menu) {
  TGalleryControlsWindow W;
  W.Open(nullptr, {0, 0, TGalleryControlsWindow::kWidth, TGalleryControlsWindow::kHeight});
  // Dials[2] is the second note row's velocity dial; the pointer rests on its centre (48 by 48, so
  // +24).
  W.Dials[2]->SetFocus();
  TRect D = W.Dials[2]->WindowRect();
  P.MouseMove({D.X + 24, D.Y + 24});
  if (Menu) {
    TRect B = W.btnMenu->WindowRect();
    P.Click({B.X + 13, B.Y + 13});
    // Into "Skin" (three items and two separators above it) to show its check mark.
    TRect M = W.ddmMenu.OpenWindows().front()->ScreenBounds();
    // 4 + 24 * 3 + 9 * 2 + 12 = 106 pixels below the menu's top: the middle of the Skin row.
    P.MouseMove({M.X + 40, M.Y + 4 + 24 * 3 + 9 * 2 + 12});
  }
  TRect Area{0, 0, TGalleryControlsWindow::kWidth, TGalleryControlsWindow::kHeight};
  // Each open menu window widens the shot by its bounds plus an 8-pixel margin on every side.
  for (TWindow* M : W.ddmMenu.OpenWindows()) Area = Area.Union(M->ScreenBounds().Inflate(8));
  TImage Shot = P.Screenshot(Area);
  // W is local, so the menu is closed before W is destroyed on return.
  W.ddmMenu.Close();
  return Shot;
}
}  // namespace

TImage RenderGallery(const std::string& Skin, TGalleryState State) {
  THeadlessPlatform P({0, 0, 1280, 800}, {0, 0});
  SetPlatform(&P);
  ActivateSkin(Skin);
  TImage Shot;
  if (State == TGalleryState::Controls || State == TGalleryState::ControlsMenu) {
    Shot = RenderControls(P, State == TGalleryState::ControlsMenu);
  } else {
    TGalleryWindow W;
    W.Open(nullptr, {0, 0, TGalleryWindow::kWidth, TGalleryWindow::kHeight});
    W.txtName->SetFocus();
    W.txtName->Select(5, 3);
    P.MouseMove({W.btnOK->WindowRect().X + 20, W.btnOK->WindowRect().Y + 10});
    if (State == TGalleryState::Menu) {
      TRect B = W.btnMenu->WindowRect();
      P.Click({B.X + 10, B.Y + 10});
      // Down to "Skin" and into its submenu, as the keyboard would.
      // Seven items and three separators above "Skin".
      TRect M = W.ddmMenu.OpenWindows().front()->ScreenBounds();
      // 4 + 168 + 27 + 12 = 211 pixels below the menu's top: the middle of the Skin row.
      int SkinRowY = M.Y + 4 + 24 * 7 + 9 * 3 + 12;
      P.MouseMove({M.X + 40, SkinRowY});
      auto Levels = W.ddmMenu.OpenWindows();
      if (Levels.size() > 1) {
        TRect S = Levels[1]->ScreenBounds();
        // The third row of the skin submenu: 4 + 48 + 12 = 64 pixels below its top.
        P.MouseMove({S.X + 40, S.Y + 4 + 24 * 2 + 12});
      }
    } else if (State == TGalleryState::Box) {
      W.ShowBox();
      // ShowBox returns at once, with the dialog open; one idle pass runs before the screenshot.
      P.Idle();
    }
    TRect Area{0, 0, TGalleryWindow::kWidth, TGalleryWindow::kHeight};
    for (TWindow* M : W.ddmMenu.OpenWindows()) Area = Area.Union(M->ScreenBounds().Inflate(8));
    Shot = P.Screenshot(Area);
    W.ddmMenu.Close();
  }
  // Iterates a copy because CloseModal may change the desktop's window list; only dialogs with no
  // modal child of their own are cancelled.
  for (TWindow* W : std::vector<TWindow*>(TDesktop::Get().Windows()))
    if (W->ModalChild() == nullptr && W->Kind() == TWindowKind::Dialog) W->CloseModal(TModalResult::Cancel);
  // Settling happens while the skin and platform are still installed.
  TDesktop::Get().Settle();
  DeactivateSkin();
  SetPlatform(nullptr);
  return Shot;
}

std::vector<std::string> WriteGalleryShots(const std::string& Folder) {
  std::vector<std::string> Files;
  const std::pair<TGalleryState, const char*> States[] = {
      {TGalleryState::Plain, ""},
      {TGalleryState::Menu, "-menu"},
      {TGalleryState::Box, "-box"},
      {TGalleryState::Controls, "-controls"},
      {TGalleryState::ControlsMenu, "-controls-menu"}};
  for (const TSkin& S : Skins())
    for (auto [State, Suffix] : States) {
      // The plain state has an empty suffix, so its file is named after the skin alone.
      std::string Path = Folder + "/" + S.Name() + Suffix + ".png";
      RenderGallery(S.Name(), State).SavePng(Path);
      Files.push_back(Path);
    }
  return Files;
}
