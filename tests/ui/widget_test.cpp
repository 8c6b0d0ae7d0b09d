/*
 * Tests widgets, menus, dialogs and timers on the headless platform. UiTest installs
 * THeadlessPlatform P, activates a skin and creates an unopened 300 by 200 window. Each test adds
 * its widgets, calls Open(), then drives input through P with Click, Key, Type, Wheel and Advance,
 * and checks the results right after each call. TearDown frees the window and settles the desktop
 * before the skin and the platform are removed. At turns a point local to a widget into a screen
 * point.
 */
#include <gtest/gtest.h>

#include "klButton.h"
#include "klDesktop.h"
#include "klDialog.h"
#include "klEdit.h"
#include "klHeadless.h"
#include "klLabel.h"
#include "klListBox.h"
#include "klMenu.h"
#include "klMessageDialog.h"
#include "klSkin.h"
#include "klTimer.h"

namespace {

// A headless screen for each test; the editor-like window sits at (40, 40).
class UiTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetPlatform(&P);
    ActivateSkin("Carbon");
    W = std::make_unique<TWindow>();
    W->SetBounds({0, 0, 300, 200});
  }
  void TearDown() override {
    W.reset();
    TDesktop::Get().Settle();
    DeactivateSkin();
    SetPlatform(nullptr);
  }
  // Opens with the same bounds that SetUp already set.
  void Open() { W->Open(nullptr, {0, 0, 300, 200}); }
  // Screen point of a widget's local point.
  TPoint At(TWidget* X, int DX = 5, int DY = 5) {
    // Adds the widget's position in its window, the window's screen origin and the offset. With
    // the defaults, a widget at (10, 10) in a window at screen (X0, Y0) gives (X0 + 15, Y0 + 15).
    TRect R = X->WindowRect(), S = X->Window()->ScreenBounds();
    return {S.X + R.X + DX, S.Y + R.Y + DY};
  }
  THeadlessPlatform P;
  std::unique_ptr<TWindow> W;
};

TEST_F(UiTest, ChangingOneWidgetRepaintsOnlyItsArea) {
  auto* A = W->Add<TLabel>("One");
  A->SetBounds({10, 10, 80, 20});
  auto* B = W->Add<TLabel>("Two");
  B->SetBounds({10, 50, 80, 20});
  Open();
  TImage Before = W->Buffer();
  int PaintsOfB = B->PaintCount;
  // Only A is invalidated. P.Idle runs the repaint, which must touch just A's bounds and leave B's
  // paint count unchanged.
  A->SetCaption("Changed");
  P.Idle();
  ASSERT_EQ(W->LastPainted().size(), 1u);
  EXPECT_EQ(W->LastPainted()[0], (TRect{10, 10, 80, 20}));
  EXPECT_EQ(B->PaintCount, PaintsOfB);
  // Pixels outside A stayed as they were; inside they changed.
  TImage After = W->Buffer();
  bool InsideChanged = false;
  for (int Y = 0; Y < 200; ++Y)
    for (int X = 0; X < 300; ++X) {
      bool Inside = TRect{10, 10, 80, 20}.Contains(X, Y);
      if (!Inside) ASSERT_EQ(Before.Pixel(X, Y), After.Pixel(X, Y)) << X << "," << Y;
      else InsideChanged |= Before.Pixel(X, Y) != After.Pixel(X, Y);
    }
  EXPECT_TRUE(InsideChanged);
  // And a partial repaint gives the same pixels as painting everything afresh.
  EXPECT_EQ(W->Render(), After);
}

// The information line's notice, too long for it, is drawn as its first words and an ellipsis.
TEST_F(UiTest, ALabelTooNarrowForItsCaptionShowsItsFirstWordsAndAnEllipsis) {
  // Both labels share a font, width and alignment. The first gets the long notice; the second gets
  // the fitted text already written out, as in the canvas test at width 209. Identical pixels show
  // that the label drew the shortened text.
  auto Label = [&](const std::string& Caption, int Y) {
    auto* L = W->Add<TLabel>(Caption);
    L->Font = {"Tahoma", 11, false};
    L->Alignment = TTextAlign::Center;
    L->SetBounds({10, Y, 209, 14});
    return L;
  };
  Label("Zoom: takes effect when the editor is opened again", 10);
  Label("Zoom: takes effect when the editor\u2026", 40);
  Open();
  const TImage Shown = W->Render();
  for (int Y = 0; Y < 14; ++Y)
    for (int X = 0; X < 209; ++X) ASSERT_EQ(Shown.Pixel(10 + X, 10 + Y), Shown.Pixel(10 + X, 40 + Y)) << X << "," << Y;
}

TEST_F(UiTest, ButtonClicksOnReleaseInsideAndHonoursAVeto) {
  auto* B = W->Add<TButton>("OK");
  B->SetBounds({10, 10, 80, 26});
  int Clicks = 0;
  B->OnClick = [&](TWidget*) { ++Clicks; };
  Open();
  P.Click(At(B));
  EXPECT_EQ(Clicks, 1);
  // Pressing inside and releasing 200 by 100 pixels away, outside the button, must not count as a
  // click.
  P.MouseDown(At(B));
  P.MouseMove(At(B, 200, 100));
  P.MouseUp(At(B, 200, 100));
  EXPECT_EQ(Clicks, 1);
  // Setting Continue to false in the hook vetoes the press, so the click that follows is ignored.
  B->OnBeforeMouseDown = [](TWidget*, TMouseButton, TShiftState, int, int, bool& Continue) { Continue = false; };
  P.Click(At(B));
  EXPECT_EQ(Clicks, 1);
}

TEST_F(UiTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  auto* Ok = W->Add<TButton>("OK");
  Ok->Default = true;
  auto* Cancel = W->Add<TButton>("Cancel");
  Cancel->Cancel = true;
  auto* Edit = W->Add<TEdit>();
  Edit->SetBounds({10, 60, 100, 23});
  std::string Got;
  Ok->OnClick = [&](TWidget*) { Got += "ok "; };
  Cancel->OnClick = [&](TWidget*) { Got += "cancel "; };
  Open();
  // Focus is in the edit field, yet Return still presses the Default button and Escape the Cancel
  // button, in that order.
  Edit->SetFocus();
  P.Key(vk::Return);
  P.Key(vk::Escape);
  EXPECT_EQ(Got, "ok cancel ");
}

TEST_F(UiTest, TabMovesFocusAndAltLetterReachesTheAccelerator) {
  auto* A = W->Add<TEdit>();
  auto* B = W->Add<TButton>("&Back");
  auto* Lbl = W->Add<TLabel>("&Name");
  Lbl->FocusControl = A;
  int Backs = 0;
  B->OnClick = [&](TWidget*) { ++Backs; };
  Open();
  A->SetFocus();
  // Tab order follows the order of Add, so Tab goes from A to B and Shift+Tab goes back.
  P.Key(vk::Tab);
  EXPECT_TRUE(B->Focused());
  P.Key(vk::Tab, ssShift);
  EXPECT_TRUE(A->Focused());
  P.Key('B', ssAlt);
  EXPECT_EQ(Backs, 1);
  B->SetFocus();
  // Alt+N matches the label's "&Name", and the label moves focus to its FocusControl, A.
  P.Key('N', ssAlt);
  EXPECT_TRUE(A->Focused());
}

TEST_F(UiTest, EditTypesSelectsWithShiftAndUsesTheClipboard) {
  auto* E = W->Add<TEdit>();
  E->SetBounds({10, 10, 200, 23});
  E->MaxLength = 9;
  int Changes = 0;
  E->OnChange = [&](TWidget*) { ++Changes; };
  Open();
  P.Click(At(E));
  // "Warm Pad!!" has ten characters. MaxLength 9 drops the last one.
  P.Type("Warm Pad!!");
  EXPECT_EQ(E->Text(), "Warm Pad!");  // the limit holds
  P.Key(vk::Home);
  P.Key(vk::Right, ssShift);
  P.Key(vk::Right, ssShift);
  P.Key(vk::Right, ssShift);
  P.Key(vk::Right, ssShift);
  EXPECT_EQ(E->SelText(), "Warm");
  P.Key('C', ssCtrl);
  EXPECT_EQ(P.ClipboardText(), "Warm");
  P.Key(vk::End);
  // Four backspaces remove "Pad!" and leave "Warm " (five characters). Pasting "Warm" then fills
  // the field to "Warm Warm", which is exactly the limit of nine.
  for (int I = 0; I < 4; ++I) P.Key(vk::Back);
  P.Key('V', ssCtrl);
  EXPECT_EQ(E->Text(), "Warm Warm");
  P.Key('A', ssCtrl);
  P.Key('X', ssCtrl);
  EXPECT_EQ(E->Text(), "");
  EXPECT_EQ(P.ClipboardText(), "Warm Warm");
  EXPECT_GT(Changes, 5);
}

TEST_F(UiTest, EditSelectsByMouseDrag) {
  auto* E = W->Add<TEdit>();
  E->SetBounds({10, 10, 200, 23});
  E->SetText("abcdefgh");
  Open();
  // Pressing 4 pixels in and dragging to 190 of the 200 pixel width selects the whole text.
  P.MouseDown(At(E, 4, 10));
  P.MouseMove(At(E, 190, 10));
  P.MouseUp(At(E, 190, 10));
  EXPECT_EQ(E->SelText(), "abcdefgh");
}

// A subclass rewrites or refuses keys before the field edits: digits only, comma becomes a dot.
class TDigitsEdit : public TEdit {
protected:
  // FilterChar may change Ch in place; a false result drops the character. FilterKey refuses any
  // key it returns false for, here Delete.
  bool FilterChar(char32_t& Ch) override {
    if (Ch == U',') Ch = U'.';
    return (Ch >= U'0' && Ch <= U'9') || Ch == U'.';
  }
  bool FilterKey(int& Key, TShiftState) override { return Key != vk::Delete; }
};

TEST_F(UiTest, EditKeyHooksRewriteAndRefuse) {
  auto* E = W->Add<TDigitsEdit>();
  E->SetBounds({10, 10, 200, 23});
  Open();
  E->SetFocus();
  // 'a' is dropped and ',' becomes '.', which leaves "12.5".
  P.Type("1a2,5");
  EXPECT_EQ(E->Text(), "12.5");
  P.Key(vk::Home);
  P.Key(vk::Delete);
  EXPECT_EQ(E->Text(), "12.5");
  P.SetClipboardText("x9");
  // Pasted text passes through FilterChar too. 'x' is dropped and '9' goes in at the caret, which
  // is at the start after Home, giving "912.5".
  P.Key('V', ssCtrl);
  EXPECT_EQ(E->Text(), "912.5");
}

TEST_F(UiTest, ListBoxSelectsByClickKeysAndRightClickAndReportsDoubleClicks) {
  auto* L = W->Add<TListBox>();
  L->SetBounds({10, 10, 200, 102});
  for (int I = 0; I < 20; ++I) L->Items.push_back("Item " + std::to_string(I));
  L->ItemsChanged();
  std::vector<int> Drawn;
  L->OnDrawItem = [&](TListBox*, TCanvas&, int I, const TRect&, TListItemState) { Drawn.push_back(I); };
  int Dbl = 0;
  L->OnDblClick = [&](TWidget*) { ++Dbl; };
  Open();
  EXPECT_EQ(Drawn.size(), 6u);  // five whole rows and a part
  // The offset 1 + 2 * 20 + 5 is the top border, two 20 pixel rows and 5 pixels into the next row,
  // which is item 2.
  P.Click(At(L, 20, 1 + 2 * 20 + 5));
  EXPECT_EQ(L->ItemIndex(), 2);
  P.Key(vk::Down);
  EXPECT_EQ(L->ItemIndex(), 3);
  P.Click(At(L, 20, 1 + 4 * 20 + 5), TMouseButton::Right);
  EXPECT_EQ(L->ItemIndex(), 4);
  P.DoubleClick(At(L, 20, 1 + 1 * 20 + 5));
  EXPECT_EQ(Dbl, 1);
  EXPECT_EQ(L->ItemIndex(), 1);
  // One wheel notch of -120 scrolls the top row from 0 to 3.
  P.Wheel(At(L, 20, 20), -120);
  EXPECT_EQ(L->TopIndex(), 3);
  P.Key(vk::End);
  EXPECT_EQ(L->ItemIndex(), 19);
  // End selects the last item, 19. The list scrolls to keep it in view, which puts item 15 at the
  // top.
  EXPECT_EQ(L->TopIndex(), 15);
}

TEST_F(UiTest, TimersRunOnTheVirtualClockAndMayStopThemselves) {
  TTimer T;
  T.SetInterval(100);
  int Fired = 0;
  T.OnTimer = [&](TTimer* Self) {
    if (++Fired == 3) Self->SetEnabled(false);
  };
  T.SetEnabled(true);
  // Nothing fires before 100 ms have passed. The extra millisecond reaches 100 and fires once.
  P.Advance(99);
  EXPECT_EQ(Fired, 0);
  P.Advance(1);
  EXPECT_EQ(Fired, 1);
  // The handler disables the timer on its third call, so the other ticks in these 1000 ms do not
  // fire.
  P.Advance(1000);
  EXPECT_EQ(Fired, 3);
  EXPECT_FALSE(T.Enabled());
  // A timer freed by another timer's handler does not fire.
  auto Victim = std::make_unique<TTimer>();
  Victim->SetInterval(10);
  int VictimFired = 0;
  Victim->OnTimer = [&](TTimer*) { ++VictimFired; };
  TTimer Killer;
  Killer.SetInterval(10);
  Killer.OnTimer = [&](TTimer*) { Victim.reset(); };
  // Both timers are due at 10 ms. Killer is enabled first and frees Victim, and the freed Victim
  // must not fire after that.
  Killer.SetEnabled(true);
  Victim->SetEnabled(true);
  P.Advance(10);
  EXPECT_EQ(VictimFired, 0);
  Killer.SetEnabled(false);
}

struct TMenuFixture : UiTest {
  TPopupMenu Menu;
  TMenuItem *Init, *Skin, *Dark, *Disabled;
  std::vector<std::string> Results;
  // Builds Init, a separator, the disabled item Off, a Skin submenu holding a checked Carbon and
  // Dark, and an invisible Hidden.
  void Build() {
    Init = Menu.Items.Add("Init");
    Menu.Items.AddSeparator();
    Disabled = Menu.Items.Add("Off");
    Disabled->Enabled = false;
    Skin = Menu.Items.Add("Skin");
    Skin->Add("Carbon", 0)->Checked = true;
    Dark = Skin->Add("Dark", 1);
    Menu.Items.Add("Hidden")->Visible = false;
  }
  void Pop() {
    // Opens the menu at (100, 100). The callback records the chosen caption, or "none" when the
    // menu closes without a choice.
    Menu.Popup(W.get(), {100, 100}, [this](TMenuItem* I) { Results.push_back(I ? I->Caption : "none"); });
  }
};
using MenuTest = TMenuFixture;

TEST_F(MenuTest, KeyboardWalksIntoASubmenuAndChooses) {
  Build();
  Open();
  int DarkClicks = 0;
  Dark->OnClick = [&](TWidget*) { ++DarkClicks; };
  Pop();
  ASSERT_TRUE(Menu.IsOpen());
  P.Key(vk::Down);  // Init
  P.Key(vk::Down);  // past the separator and the disabled item: Skin
  P.Key(vk::Right);
  ASSERT_EQ(Menu.OpenWindows().size(), 2u);
  P.Key(vk::Down);
  P.Key(vk::Return);
  EXPECT_FALSE(Menu.IsOpen());
  EXPECT_EQ(Results, std::vector<std::string>{"Dark"});
  EXPECT_EQ(DarkClicks, 1);
}

TEST_F(MenuTest, EscClosesOneLevelThenTheMenu) {
  Build();
  Open();
  Pop();
  P.Key(vk::Down);
  P.Key(vk::Down);
  // Return on an item with a submenu opens the submenu instead of choosing the item.
  P.Key(vk::Return);  // opens the submenu
  ASSERT_EQ(Menu.OpenWindows().size(), 2u);
  P.Key(vk::Escape);
  EXPECT_EQ(Menu.OpenWindows().size(), 1u);
  P.Key(vk::Escape);
  EXPECT_FALSE(Menu.IsOpen());
  EXPECT_EQ(Results, std::vector<std::string>{"none"});
}

TEST_F(MenuTest, AClickOutsideClosesItAndIsNotPassedOn) {
  Build();
  auto* B = W->Add<TButton>("Behind");
  B->SetBounds({200, 150, 80, 26});
  int Clicks = 0;
  B->OnClick = [&](TWidget*) { ++Clicks; };
  Open();
  Pop();
  // The click outside closes the menu and is swallowed, so the button behind it stays unclicked.
  // Once the menu is closed, a later click reaches the button.
  P.Click(At(B));
  EXPECT_FALSE(Menu.IsOpen());
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Results, std::vector<std::string>{"none"});
  Pop();
  P.Click({1000, 700});  // the bare screen
  EXPECT_FALSE(Menu.IsOpen());
  EXPECT_EQ(Results.size(), 2u);
  P.Click(At(B));
  EXPECT_EQ(Clicks, 1);
}

TEST_F(MenuTest, MouseOpensTheSubmenuAndChoosesOnRelease) {
  Build();
  Open();
  Pop();
  TRect M = Menu.OpenWindows()[0]->ScreenBounds();
  // Rows: Init, separator, Off (disabled), Skin; "Hidden" takes no row.
  EXPECT_EQ(M.H, 4 + 24 + 9 + 24 + 24 + 4);
  // Hovering at the middle of the Skin row, 4 + 24 + 9 + 24 + 12 pixels down, is enough to open
  // the submenu.
  P.MouseMove({M.X + 30, M.Y + 4 + 24 + 9 + 24 + 12});
  ASSERT_EQ(Menu.OpenWindows().size(), 2u);
  P.Click({M.X + 30, M.Y + 4 + 24 + 9 + 12});  // the disabled item does nothing
  EXPECT_TRUE(Menu.IsOpen());
  TRect S = Menu.OpenWindows().back()->ScreenBounds();
  // The middle of the submenu's first row is Carbon.
  P.Click({S.X + 30, S.Y + 4 + 12});
  EXPECT_EQ(Results, std::vector<std::string>{"Carbon"});
}

TEST_F(UiTest, ModalDialogDisablesItsOwnerAndReportsThroughItsCallback) {
  auto* B = W->Add<TButton>("Owner");
  B->SetBounds({10, 10, 80, 26});
  int OwnerClicks = 0;
  B->OnClick = [&](TWidget*) { ++OwnerClicks; };
  Open();
  TDialog D("Save Preset", 300, 102);
  auto* Ok = D.Client()->Add<TButton>("OK");
  Ok->SetBounds({118, 58, 80, 26});
  Ok->Default = true;
  Ok->ModalResult = TModalResult::OK;
  auto* Cancel = D.Client()->Add<TButton>("Cancel");
  Cancel->SetBounds({203, 58, 80, 26});
  Cancel->Cancel = true;
  Cancel->ModalResult = TModalResult::Cancel;
  std::vector<TModalResult> Got;
  // The dialog is centred on its owner. Until it closes, the owner ignores both clicks and keys,
  // even HandleKeyDown called on it directly.
  D.ShowModalOver(W.get(), [&](TModalResult R) { Got.push_back(R); });
  // Centred on the owner.
  TRect O = W->ScreenBounds(), DB = D.ScreenBounds();
  EXPECT_EQ(DB.X, O.X + (O.W - DB.W) / 2);
  EXPECT_EQ(DB.Y, O.Y + (O.H - DB.H) / 2);
  // The owner refuses mouse and keys while the dialog is up.
  P.Click(At(B));
  EXPECT_EQ(OwnerClicks, 0);
  W->HandleKeyDown(vk::Space, 0);
  EXPECT_EQ(OwnerClicks, 0);
  EXPECT_TRUE(Got.empty());
  // Return presses the Default button, whose ModalResult OK closes the dialog and goes to the
  // callback.
  P.Key(vk::Return);
  EXPECT_EQ(Got, std::vector<TModalResult>{TModalResult::OK});
  EXPECT_FALSE(D.IsOpen());
  P.Click(At(B));
  EXPECT_EQ(OwnerClicks, 1);
  // The same dialog can be shown again; Escape answers Cancel through the Cancel button.
  D.ShowModalOver(W.get(), [&](TModalResult R) { Got.push_back(R); });
  P.Key(vk::Escape);
  EXPECT_EQ(Got.back(), TModalResult::Cancel);
}

TEST_F(UiTest, DialogMovesWhenItsCaptionIsDragged) {
  Open();
  TDialog D("Drag", 200, 80);
  D.ShowModalOver(W.get(), nullptr);
  TRect Before = D.ScreenBounds();
  // Dragging the caption by (30, 20) moves the dialog by exactly that amount.
  P.MouseDown({Before.X + 50, Before.Y + 10});
  P.MouseMove({Before.X + 80, Before.Y + 30});
  P.MouseUp({Before.X + 80, Before.Y + 30});
  EXPECT_EQ(D.ScreenBounds().X, Before.X + 30);
  EXPECT_EQ(D.ScreenBounds().Y, Before.Y + 20);
  D.CloseModal(TModalResult::Cancel);
}

TEST_F(UiTest, MessageBoxAnswersByButtonEnterAndEsc) {
  Open();
  struct TCase { TMessageButtons Buttons; int Key; TModalResult Want; };
  const TCase Cases[] = {
      {TMessageButtons::YesNo, vk::Escape, TModalResult::No},
      {TMessageButtons::YesNo, vk::Return, TModalResult::Yes},
      {TMessageButtons::YesNo, 'N', TModalResult::No},
      {TMessageButtons::OK, vk::Escape, TModalResult::OK},
      {TMessageButtons::OK, vk::Return, TModalResult::OK},
  };
  for (const TCase& C : Cases) {
    std::vector<TModalResult> Got;
    // The doubled line break gives three lines. In a YesNo box Escape and 'N' answer No and Return
    // answers Yes; in an OK box both keys answer OK.
    TMessageDialog* Box = ShowMessageDialog(W.get(), "Error saving preset.\r\n\r\n\"Disk full\"", "Save Preset",
                                            TMessageKind::Warning, C.Buttons, [&](TModalResult R) { Got.push_back(R); });
    EXPECT_EQ(Box->Lines().size(), 3u);
    EXPECT_FALSE(W->AcceptsInput());
    P.Key(C.Key);
    EXPECT_EQ(Got, std::vector<TModalResult>{C.Want}) << C.Key;
    EXPECT_TRUE(W->AcceptsInput());
  }
  // Without an owner the box is centred on the screen; a click on No answers No.
  std::vector<TModalResult> Got;
  TMessageDialog* Box = ShowMessageDialog(nullptr, "Replace?", "", TMessageKind::Confirmation, TMessageButtons::YesNo,
                                          [&](TModalResult R) { Got.push_back(R); });
  // An empty caption is replaced by a default one.
  EXPECT_EQ(Box->Caption(), "Harmolo");
  TRect B = Box->ScreenBounds();
  // Without an owner the box is centred on the headless screen, which these values take to be 1280
  // by 800.
  EXPECT_EQ(B.X, (1280 - B.W) / 2);
  EXPECT_EQ(B.Y, (800 - B.H) / 2);
  TWidget* No = Box->Client()->Children().back().get();
  P.Click(At(No));
  EXPECT_EQ(Got, std::vector<TModalResult>{TModalResult::No});
}

TEST_F(UiTest, ClosingTheOwnerUnderAModalBoxLeavesNothingBehind) {
  Open();
  bool Answered = false;
  ShowMessageDialog(W.get(), "Text", "Cap", TMessageKind::Information, TMessageButtons::OK,
                    [&](TModalResult) { Answered = true; });
  // Freeing the owner while its box is open must close the box too, and must never call the
  // callback.
  W.reset();
  TDesktop::Get().Settle();
  // The box goes with its owner, and its answer is not reported to an editor that is gone.
  EXPECT_EQ(P.NativeWindowCount(), 0u);
  P.Key(vk::Return);
  EXPECT_FALSE(Answered);
}

TEST_F(UiTest, OpeningAndClosingWindowsTwoHundredTimesLeavesNothing) {
  size_t Timers = TDesktop::Get().TimerCount(), Windows = TDesktop::Get().Windows().size();
  // Each round builds a window with a button, a plain widget, an enabled timer and a popup menu
  // whose submenu is opened with Right. The window is freed before the menu is closed. After 200
  // rounds the timer and window counts must equal the starting ones, and no native windows may
  // remain.
  for (int I = 0; I < 200; ++I) {
    auto Win = std::make_unique<TWindow>();
    Win->Add<TButton>("OK")->SetBounds({10, 10, 80, 26});
    auto* T = Win->Add<TWidget>();
    (void)T;
    TTimer Tick;
    Tick.SetInterval(100);
    Tick.SetEnabled(true);
    Win->Open(nullptr, {0, 0, 200, 100});
    TPopupMenu M;
    M.Items.Add("A")->Add("B");
    M.Popup(Win.get(), {50, 50});
    P.Key(vk::Right);
    Win.reset();
    M.Close();
    TDesktop::Get().Settle();
  }
  EXPECT_EQ(TDesktop::Get().TimerCount(), Timers);
  EXPECT_EQ(TDesktop::Get().Windows().size(), Windows);
  EXPECT_EQ(P.NativeWindowCount(), 0u);
}

}  // namespace
