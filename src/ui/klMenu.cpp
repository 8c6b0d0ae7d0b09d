/*
 * Builds popup menus from a tree of TMenuItem. Popup starts a TMenuSession, registers it with the
 * desktop as the active popup and opens one TMenuWindow per menu level, the root at FLevels[0].
 * Mouse input on those windows goes to the session's Track, and keys reach its KeyDown. Choosing
 * or dismissing goes through Finish, which closes every level and clears the desktop popup. Only
 * then does it call Done, OnClick and OnItemClick. Closed windows are handed to the desktop for
 * deferred deletion, because a level may close from inside its own mouse handler.
 */
#include "klMenu.h"

#include <cmath>

#include "klDesktop.h"
#include "klFont.h"
#include "klSkin.h"
#include "klWindow.h"

namespace {
// Row and separator heights, top and bottom padding, the left gutter holding the check mark, and
// the right space for the submenu arrow.
constexpr int kItemH = 24, kSepH = 9, kPad = 4, kGutter = 30, kArrowW = 26;
}

TMenuItem* TMenuItem::Add(const std::string& Caption, int Tag) {
  // The parent owns the child, so the returned pointer is valid as long as the parent lives.
  FItems.push_back(std::make_unique<TMenuItem>(Caption, Tag));
  FItems.back()->FParent = this;
  return FItems.back().get();
}

bool TMenuItem::HasSubmenu() const {
  return !FItems.empty();
}

// Depth first: an item is checked before its submenu, and that submenu before the next sibling;
// captions are compared with their ampersands.
TMenuItem* TMenuItem::Find(const std::string& C) {
  for (auto& I : FItems) {
    if (I->Caption == C) return I.get();
    if (TMenuItem* F = I->Find(C)) return F;
  }
  return nullptr;
}

// One level of an open menu.
class TMenuWindow : public TWindow {
public:
  TMenuWindow(TMenuSession& S, TMenuItem& Parent, const TFont& F) : TWindow(TWindowKind::Popup), FSession(S), FParent(Parent), FFont(F) {
    for (auto& I : Parent.Items())
      if (I->Visible) FRows.push_back(I.get());
  }
  TMenuItem& ParentItem() { return FParent; }
  int Hot() const { return FHot; }
  TMenuItem* HotItem() const { return FHot >= 0 ? FRows[size_t(FHot)] : nullptr; }
  TPoint Measure() const {
    TFont Bold = FFont;
    Bold.Bold = true;
    // At least 120 wide: the widest caption (bold for the default item) plus gutter, arrow and a
    // 2-pixel border. An item, a separator and an item are 8 + 24 + 9 + 24 = 65 high.
    int W = 120, H = 2 * kPad;
    for (TMenuItem* I : FRows) {
      H += I->IsSeparator() ? kSepH : kItemH;
      if (!I->IsSeparator()) W = std::max(W, MeasureText(I->Default ? Bold : FFont, I->Caption, TAmpersand::Accelerator) + kGutter + kArrowW);
    }
    return {W + 2, H};
  }
  TRect RowRect(int Index) const {
    int Y = kPad;
    // Sums the heights of the rows before it, below the top padding and inside a 1-pixel border.
    for (int I = 0; I < Index; ++I) Y += FRows[size_t(I)]->IsSeparator() ? kSepH : kItemH;
    return {1, Y, Width() - 2, FRows[size_t(Index)]->IsSeparator() ? kSepH : kItemH};
  }
  int RowAt(TPoint P) const {
    for (int I = 0; I < int(FRows.size()); ++I)
      if (RowRect(I).Contains(P.X, P.Y)) return I;
    return -1;
  }
  bool Selectable(int I) const { return I >= 0 && !FRows[size_t(I)]->IsSeparator() && FRows[size_t(I)]->Enabled; }
  void SetHot(int I) {
    if (I == FHot) return;
    if (FHot >= 0) InvalidateWindowRect(RowRect(FHot));
    FHot = I;
    if (FHot >= 0) InvalidateWindowRect(RowRect(FHot));
  }
  void Step(int Dir) {
    int N = int(FRows.size());
    for (int K = 1; K <= N; ++K) {
      // Wraps around, and adding N * 2 keeps the modulo non-negative. With no hot row, Dir 1
      // starts at row 0 and Dir -1 at the last row. Separators and disabled rows are skipped, and
      // when no row is selectable the hot row stays.
      int I = ((FHot < 0 ? (Dir > 0 ? -1 : 0) : FHot) + Dir * K + N * 2) % N;
      if (Selectable(I)) { SetHot(I); return; }
    }
  }
  int RowOfAccelerator(char32_t Ch) const {
    for (int I = 0; I < int(FRows.size()); ++I)
      if (Selectable(I) && AcceleratorOf(FRows[size_t(I)]->Caption) == Ch) return I;
    return -1;
  }
  void Paint(TCanvas& C) override;
  TMenuSession& FSession;

protected:
  bool ChromeMouseDown(TPoint P, TMouseButton) override;
  void ChromeMouseMove(TPoint P) override;
  void ChromeMouseUp(TPoint P) override;

private:
  TMenuItem& FParent;
  TFont FFont;
  std::vector<TMenuItem*> FRows;
  int FHot = -1;
};

class TMenuSession : public IPopupSession {
public:
  TMenuSession(TPopupMenu& Menu, TWindow* Owner, std::function<void(TMenuItem*)> Done)
      : FMenu(Menu), FOwner(Owner), FDone(std::move(Done)) {}
  ~TMenuSession() override {
    // The desktop's popup is cleared only if it is still this session.
    if (TDesktop::Get().Popup() == this) TDesktop::Get().SetPopup(nullptr);
  }
  bool Owns(const TWindow* W) const override {
    for (auto& L : FLevels)
      if (L.get() == W) return true;
    return false;
  }
  void Dismiss() override { Finish(nullptr); }
  void KeyDown(int Key, unsigned Shift) override;
  bool Active() const { return !FLevels.empty(); }
  std::vector<TWindow*> Windows() const {
    std::vector<TWindow*> V;
    for (auto& L : FLevels) V.push_back(L.get());
    return V;
  }

  void OpenLevel(TMenuItem& Parent, TPoint At, int AvoidLeft);
  void CloseFrom(size_t Level) {
    // Closes the deepest level first, down to Level; 0 closes them all.
    while (FLevels.size() > Level) {
      FLevels.back()->CloseNative();
      TDesktop::Get().DeferDelete(std::move(FLevels.back()));
      FLevels.pop_back();
    }
  }
  size_t LevelOf(const TMenuWindow* W) const {
    for (size_t I = 0; I < FLevels.size(); ++I)
      if (FLevels[I].get() == W) return I;
    // A window that is not one of this session's levels gives FLevels.size().
    return FLevels.size();
  }
  // Hovering or pressing a row: submenus open, items are chosen on press.
  void Track(TMenuWindow* W, int Row, bool Press) {
    size_t L = LevelOf(W);
    if (L == FLevels.size()) return;
    if (Row < 0) {
      // Leaving the rows clears the highlight only on the deepest level, so a row whose submenu is
      // open stays lit.
      if (FLevels.size() == L + 1) W->SetHot(-1);
      return;
    }
    // A separator or disabled row clears the highlight and changes nothing else, so an open
    // submenu stays.
    W->SetHot(W->Selectable(Row) ? Row : -1);
    TMenuItem* I = W->HotItem();
    if (!I) return;
    if (I->HasSubmenu()) {
      // The submenu of this item is already open: left as it is, so each mouse move does not
      // reopen it.
      if (FLevels.size() > L + 1 && &FLevels[L + 1]->ParentItem() == I) return;
      CloseFrom(L + 1);
      OpenSub(W, Row);
      return;
    }
    CloseFrom(L + 1);
    // A plain item closes deeper levels, but only a press chooses it.
    if (Press) Finish(I);
  }
  void OpenSub(TMenuWindow* W, int Row) {
    TRect R = W->RowRect(Row);
    TRect S = W->ScreenBounds();
    // Placed at the parent's right edge, overlapping it by 3 logical pixels and moved up by the
    // padding and border so its first row lines up with the row that opened it; the parent's left
    // edge is where it flips to on overflow.
    OpenLevel(*W->HotItem(), {S.X + S.W - W->ToDevice(3), S.Y + W->ToDevice(R.Y - kPad - 1)}, S.X);
  }
  void Finish(TMenuItem* Chosen) {
    // The Active check stops a second Finish, and clearing FDone first means Done is called only
    // once.
    if (!Active()) return;
    CloseFrom(0);
    TDesktop::Get().SetPopup(nullptr);
    auto Done = std::move(FDone);
    FDone = nullptr;
    // Nothing of this session is touched after the handlers: they may free the menu.
    if (Done) Done(Chosen);
    // OnClick receives no sender.
    if (Chosen && Chosen->OnClick) Chosen->OnClick(nullptr);
    if (Chosen && Chosen->OnItemClick) Chosen->OnItemClick(Chosen);
  }
  TPopupMenu& FMenu;
  TWindow* FOwner;
  std::function<void(TMenuItem*)> FDone;
  std::vector<std::unique_ptr<TMenuWindow>> FLevels;
};

void TMenuWindow::Paint(TCanvas& C) {
  using R = TSkinRole;
  TRect B = ClientRect();
  C.FillRect(B, SkinColor(R::MenuBackground));
  C.StrokeRoundRect(B, 0, 1, SkinColor(R::MenuBorder));
  TFont Bold = FFont;
  Bold.Bold = true;
  for (int I = 0; I < int(FRows.size()); ++I) {
    TMenuItem* It = FRows[size_t(I)];
    TRect Row = RowRect(I);
    if (It->IsSeparator()) {
      // The separator runs from the gutter across the row, halfway down its height.
      C.FillRect({Row.X + kGutter - 4, Row.Y + kSepH / 2, Row.W - kGutter - 4, 1}, SkinColor(R::MenuSeparator));
      continue;
    }
    bool Hot = I == FHot;
    if (Hot) C.FillRoundRect(TRect{Row.X + 3, Row.Y, Row.W - 6, Row.H}, 3, SkinColor(R::MenuHot));
    TColor Text = SkinColor(!It->Enabled ? R::MenuDisabledText : Hot ? R::MenuHotText : R::MenuText);
    DrawTextIn(C, It->Default ? Bold : FFont, It->Caption, {Row.X + kGutter, Row.Y, Row.W - kGutter - kArrowW, Row.H},
               Text, TTextAlign::Left, TAmpersand::Accelerator);
    double CY = Row.Y + Row.H / 2.0;
    if (It->Checked) {
      // On the hot row the check takes the text colour so it shows on the highlight.
      TColor Mark = Hot ? Text : SkinColor(It->Enabled ? R::MenuCheck : R::MenuDisabledText);
      C.Polyline({{Row.X + 10.5, CY}, {Row.X + 13.5, CY + 3.5}, {Row.X + 19.5, CY - 4}}, 1.8, Mark);
    }
    if (It->HasSubmenu()) {
      double AX = Row.Right() - 14;
      C.FillConvexPolygon({{AX, CY - 4}, {AX + 4.5, CY}, {AX, CY + 4}}, Text);
    }
  }
}

void TMenuSession::OpenLevel(TMenuItem& Parent, TPoint At, int AvoidLeft) {
  auto W = std::make_unique<TMenuWindow>(*this, Parent, FMenu.Font);
  TPoint Size = W->Measure();
  TRect Screen = Platform().ScreenRect();
  // Fitted on the screen in device pixels; the window itself is sized in logical units.
  const double Sc = FOwner ? FOwner->Scale() : 1.0;
  TRect B{At.X, At.Y, int(std::lround(Size.X * Sc)), int(std::lround(Size.Y * Sc))};
  // Past the right edge the root slides left to the screen edge, while a submenu flips to the left
  // of its parent, overlapping it by 3 logical pixels; the root's AvoidLeft is therefore never
  // used.
  if (B.Right() > Screen.Right()) B.X = FLevels.empty() ? Screen.Right() - B.W : AvoidLeft - B.W + int(std::lround(3 * Sc));
  // Past the bottom the level moves up, but never above the screen top.
  if (B.Bottom() > Screen.Bottom()) B.Y = std::max(Screen.Y, Screen.Bottom() - B.H);
  B.X = std::max(B.X, Screen.X);
  TMenuWindow* Raw = W.get();
  // Stored before Open, so Owns and LevelOf already recognise the window while it opens.
  FLevels.push_back(std::move(W));
  // Open gets the fitted device position but the unscaled logical size.
  Raw->Open(nullptr, {B.X, B.Y, Size.X, Size.Y}, FOwner);
}

void TMenuSession::KeyDown(int Key, unsigned) {
  if (!Active()) return;
  // Keys act on the deepest level.
  TMenuWindow* W = FLevels.back().get();
  switch (Key) {
    case vk::Up: W->Step(-1); return;
    case vk::Down: W->Step(1); return;
    case vk::Right:
      if (W->HotItem() && W->HotItem()->HasSubmenu()) {
        OpenSub(W, W->Hot());
        // Opening a submenu from the keyboard also lights its first selectable row.
        FLevels.back()->Step(1);
      }
      return;
    case vk::Left:
      // Left closes only the deepest submenu and never the root; Escape on the root dismisses with
      // nothing chosen.
      if (FLevels.size() > 1) CloseFrom(FLevels.size() - 1);
      return;
    case vk::Escape:
      if (FLevels.size() > 1) CloseFrom(FLevels.size() - 1);
      else Finish(nullptr);
      return;
    case vk::Return:
    case vk::Space:
      if (TMenuItem* I = W->HotItem()) {
        if (I->HasSubmenu()) {
          OpenSub(W, W->Hot());
          FLevels.back()->Step(1);
        } else {
          Finish(I);
        }
      }
      return;
    default: break;
  }
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) {
    // Letter key codes are upper case, so they are lowered before matching; an accelerator opens a
    // submenu or chooses the item at once.
    int Row = W->RowOfAccelerator(char32_t(Key >= 'A' && Key <= 'Z' ? Key - 'A' + 'a' : Key));
    if (Row >= 0) {
      W->SetHot(Row);
      if (W->HotItem()->HasSubmenu()) {
        OpenSub(W, Row);
        FLevels.back()->Step(1);
      } else {
        Finish(W->HotItem());
      }
    }
  }
}

// Menu windows take the mouse themselves (the rows are not widgets); an item is chosen on release.
bool TMenuWindow::ChromeMouseDown(TPoint P, TMouseButton) {
  // A press only highlights the row or opens its submenu.
  FSession.Track(this, RowAt(P), false);
  return true;
}
void TMenuWindow::ChromeMouseMove(TPoint P) { FSession.Track(this, RowAt(P), false); }
void TMenuWindow::ChromeMouseUp(TPoint P) {
  // A release outside the window chooses nothing.
  if (ClientRect().Contains(P.X, P.Y)) FSession.Track(this, RowAt(P), true);
}

TPopupMenu::TPopupMenu() = default;
TPopupMenu::~TPopupMenu() {
  if (FSession) {
    // Done is dropped first, so closing on destruction calls nothing back; destroying the session
    // then clears the desktop popup.
    FSession->FDone = nullptr;
    FSession->CloseFrom(0);
  }
}

void TPopupMenu::Popup(TWindow* Owner, TPoint Screen, std::function<void(TMenuItem*)> Done) {
  // A menu that is still open is finished first, which calls its Done with nothing chosen; any
  // other popup is dismissed.
  if (IsOpen()) Close();
  if (TDesktop::Get().Popup()) TDesktop::Get().Popup()->Dismiss();
  // OnPopup runs before the root window is built, so the rows reflect any changes it makes to
  // Items.
  if (OnPopup) OnPopup(nullptr);
  FSession = std::make_unique<TMenuSession>(*this, Owner, std::move(Done));
  TDesktop::Get().SetPopup(FSession.get());
  FSession->OpenLevel(Items, Screen, Screen.X);
}

void TPopupMenu::PopupUnder(TWidget* W, std::function<void(TMenuItem*)> Done) {
  TWindow* Win = W->Window();
  TRect R = W->WindowRect();
  // Just below the widget's bottom-left corner, converted from window to screen coordinates;
  // without a window the point is used as it stands.
  TPoint At = Win ? Win->LogicalToScreen({R.X, R.Bottom()}) : TPoint{R.X, R.Bottom()};
  Popup(Win, At, std::move(Done));
}

// The session object outlives its closing, so being open also needs an open level.
bool TPopupMenu::IsOpen() const { return FSession && FSession->Active(); }

void TPopupMenu::Close() {
  if (FSession) FSession->Dismiss();
}

std::vector<TWindow*> TPopupMenu::OpenWindows() const { return FSession ? FSession->Windows() : std::vector<TWindow*>{}; }
