/*
 * Tests the speed button's press veto and drop-down menu, the menu button's skin-coloured glyph,
 * and the popup menu's check-by-tag walk, all driven through the headless platform. The
 * speed-button fixture adds one button whose before-mouse-down handler copies the fixture's Allow
 * flag into Continue, so each test steers the veto by flipping Allow between presses. Counters for
 * clicks and mouse-downs show which events got through. The check-by-tag fixture builds a nested
 * value menu with no window and reads the checked captions back depth first, so each case can be
 * compared as one string.
 */
#include "klControlsFixture.h"
#include "klMenuButton.h"
#include "klPopupMenu.h"
#include "klSpTBXSpeedButton.h"

namespace {

class SpeedButtonTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The button sits at (20, 30) and is 80 by 24, so Centre(Btn) is its local point (40, 12)
    // mapped to the screen through the window.
    Btn = W->Add<TklSpTBXSpeedButton>("Learn");
    Btn->SetBounds({20, 30, 80, 24});
    Btn->OnClick = [this](TWidget*) { ++Clicks; };
    Btn->OnMouseDown = [this](TWidget*, TMouseButton, TShiftState, int, int) { ++Downs; };
    // Continue takes Allow as it is at the moment of the press, not when the handler was set.
    Btn->OnBeforeMouseDown = [this](TWidget*, TMouseButton, TShiftState, int, int, bool& Continue) {
      Continue = Allow;
    };
    Menu.Items.Add("Init");
    Menu.Items.Add("Save");
    // Open runs last, after every handler and menu item is in place.
    Open();
  }
  TklSpTBXSpeedButton* Btn;
  TklPopupMenu Menu;
  int Clicks = 0, Downs = 0;
  bool Allow = true;
};

// A button built on its own is 22 by 22, has IntValue -1 and allows presses until a veto occurs.
TEST_F(SpeedButtonTest, StartsWithItsSizeAndAnEmptyIntValue) {
  TklSpTBXSpeedButton B;
  EXPECT_EQ(B.Width(), 22);
  EXPECT_EQ(B.Height(), 22);
  EXPECT_EQ(B.IntValue, -1);
  EXPECT_TRUE(B.PressAllowed());
}

// A veto suppresses both OnMouseDown and OnClick and leaves the button unpressed. Once Allow is
// back, the next click counts exactly once for each.
TEST_F(SpeedButtonTest, VetoedPressDoesNothingAndTheNextPressWorks) {
  Allow = false;
  P.Click(Centre(Btn));
  EXPECT_EQ(Downs, 0);
  EXPECT_EQ(Clicks, 0);
  EXPECT_FALSE(Btn->Pressed());
  Allow = true;
  P.Click(Centre(Btn));
  EXPECT_EQ(Downs, 1);
  EXPECT_EQ(Clicks, 1);
}

// A vetoed press leaves the flag down; the next click, by keyboard too, is swallowed once.
TEST_F(SpeedButtonTest, VetoedPressSwallowsTheNextKeyboardClickOnce) {
  Btn->SetFocus();
  Allow = false;
  P.MouseDown(Centre(Btn));
  // Releasing at local (200, 150), well outside the button, keeps the mouse from completing a
  // click, so only the veto flag is left to test.
  P.MouseUp(At(Btn, 200, 150));
  EXPECT_FALSE(Btn->PressAllowed());
  // The first Space is swallowed and clears the flag. Only the second one raises OnClick.
  P.Key(vk::Space);
  EXPECT_EQ(Clicks, 0);
  EXPECT_TRUE(Btn->PressAllowed());
  P.Key(vk::Space);
  EXPECT_EQ(Clicks, 1);
}

// With DropDownMenu set, an allowed press opens the menu and OnClick is never raised. A vetoed
// press opens nothing.
TEST_F(SpeedButtonTest, DropDownMenuOpensBelowTheButtonInsteadOfAClick) {
  Btn->DropDownMenu = &Menu;
  Allow = false;
  P.Click(Centre(Btn));
  EXPECT_FALSE(Menu.IsOpen());
  Allow = true;
  P.Click(Centre(Btn));
  ASSERT_TRUE(Menu.IsOpen());
  EXPECT_EQ(Clicks, 0);
  TRect M = Menu.OpenWindows().front()->ScreenBounds();
  // This is the button's bottom-left corner on screen, at local (0, 24), where the menu window's
  // top-left must land.
  TPoint Corner = At(Btn, 0, Btn->Height());
  EXPECT_EQ(M.X, Corner.X);
  EXPECT_EQ(M.Y, Corner.Y);
  // Escape closes the popup so no menu window outlives the test.
  P.Key(vk::Escape);
  EXPECT_FALSE(Menu.IsOpen());
}

// One row per skin: the bar colour at rest and while the button is held down.
struct TGlyphCase {
  const char* Skin;
  TColor Normal, Pressed;
};

// The three bars take the skin's button text colour, and its pressed colour while held down.
TEST_F(ControlsTest, MenuButtonGlyphIsRecolouredPerSkinWithAPressedVariant) {
  const TGlyphCase Cases[] = {{"Carbon", RGBA(192, 192, 192), RGBA(255, 255, 255)},
                              {"Amakrits", RGBA(192, 192, 192), RGBA(0, 0, 0)},
                              {"Light", RGBA(0, 0, 0), RGBA(0, 0, 0)},
                              {"Luna", RGBA(0, 0, 0), RGBA(0, 0, 0)},
                              {"Smokey Quartz Kamri", RGBA(0, 0, 0), RGBA(0, 0, 0)}};
  TklPopupMenu Menu;
  Menu.Items.Add("About");
  auto* B = W->Add<TklMenuButton>();
  B->SetBounds({6, 8, 26, 26});
  B->DropDownMenu = &Menu;
  int Clicks = 0;
  B->OnClick = [&](TWidget*) { ++Clicks; };
  Open();
  for (const TGlyphCase& C : Cases) {
    ActivateSkin(C.Skin);
    // Loaded runs again after every skin switch so the glyph images are rebuilt for that skin.
    B->Loaded();
    // Image 0 is the normal glyph and image 1 the pressed one. Points (7, 3) and (7, 8) lie on the
    // first and second bars.
    ASSERT_EQ(B->Images().size(), 2u) << C.Skin;
    EXPECT_EQ(B->Images()[0].Pixel(7, 3), C.Normal) << C.Skin;
    EXPECT_EQ(B->Images()[1].Pixel(7, 8), C.Pressed) << C.Skin;
    EXPECT_EQ(ColorA(B->Images()[0].Pixel(0, 0)), 0) << C.Skin;  // magenta is see-through
    // Bars at rows 3-4, 7-8 and 11-12 of the glyph, centred in the button.
    P.Idle();
    // The window pixel is the button origin (6, 8), plus the glyph offset 5, plus the glyph point
    // (7, 4), which gives (18, 17). While the button is held, the same check is made one row
    // lower.
    EXPECT_EQ(W->Buffer().Pixel(6 + 5 + 7, 8 + 5 + 4), C.Normal) << C.Skin;
    P.MouseDown(Centre(B));
    EXPECT_EQ(B->ImageIndex(), 1);
    EXPECT_EQ(W->Buffer().Pixel(6 + 5 + 7, 8 + 5 + 4 + 1), C.Pressed) << C.Skin;
    P.MouseUp(Centre(B));
    EXPECT_EQ(B->ImageIndex(), 0);
    // The drop-down opens on release. Clicks stays 0 over all five skins because the menu replaces
    // the click.
    ASSERT_TRUE(Menu.IsOpen()) << C.Skin;
    TRect M = Menu.OpenWindows().front()->ScreenBounds();
    EXPECT_EQ(M.X, At(B, 0, 0).X);
    EXPECT_EQ(M.Y, At(B, 0, 26).Y);
    P.Key(vk::Escape);
  }
  EXPECT_EQ(Clicks, 0);
  // With no skin active, reloading leaves the button with no images at all.
  DeactivateSkin();
  B->Loaded();
  EXPECT_TRUE(B->Images().empty());
}

// A value menu as the numeric input builds it: values grouped in submenus, plus loose items.
class CheckByTagTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Group headings carry tag -999, so only a walk for -999 matches them directly.
    Low = Menu.Items.Add("-2 .. -1", -999);
    Low->Add("-2", -2);
    Low->Add("-1", -1);
    High = Menu.Items.Add("0 .. 2", -999);
    High->Add("0", 0);
    Deep = High->Add("1 .. 2", -999);
    Deep->Add("1", 1);
    Deep->Add("2", 2);
    // The separator gets tag 7 too; in the results its caption is "-".
    Menu.Items.AddSeparator()->Tag = 7;
    Menu.Items.Add("Seven", 7);
  }
  // The captions of the checked items, depth first.
  std::string Checked(TMenuItem* From = nullptr) {
    // Recursion starts at the root when From is null. Each item's caption comes before its
    // submenu's captions, all joined by commas.
    std::string S;
    for (const auto& I : (From ? From : &Menu.Items)->Items()) {
      if (I->Checked) S += (S.empty() ? "" : ",") + I->Caption;
      std::string Sub = Checked(I.get());
      if (!Sub.empty()) S += (S.empty() ? "" : ",") + Sub;
    }
    return S;
  }
  TklPopupMenu Menu;
  TMenuItem *Low, *High, *Deep;
};

TEST_F(CheckByTagTest, ChecksTheItemsOfATagAndOptionallyTheSubmenusLeadingThere) {
  const struct {
    int Tag;
    bool Parents;
    const char* Expected;
  } Cases[] = {
      {-1, true, "-2 .. -1,-1"},  {-1, false, "-1"},       {2, true, "0 .. 2,1 .. 2,2"},
      {0, true, "0 .. 2,0"},      {7, true, "-,Seven"},    {55, true, ""},
      {-999, false, "-2 .. -1,0 .. 2,1 .. 2"},
  };
  for (auto C : Cases) {
    // Every case starts from a menu with everything checked: the walk must uncheck the rest.
    for (TMenuItem* I : {Low, High, Deep}) I->Checked = true;
    for (const auto& I : Menu.Items.Items()) I->Checked = true;
    Low->Items()[0]->Checked = Deep->Items()[1]->Checked = true;
    // A null start item makes the walk cover the whole menu.
    Menu.CheckItemsByTag(C.Tag, nullptr, C.Parents);
    EXPECT_EQ(Checked(), C.Expected) << C.Tag << " parents " << C.Parents;
  }
}

TEST_F(CheckByTagTest, AStartingItemLimitsTheWalk) {
  Menu.Items.Items().back()->Checked = true;  // "Seven", outside the walk
  Low->Items()[0]->Checked = true;
  // Starting at High, "-2" and "Seven" lie outside the walk and keep their marks. Inside High only
  // "1" matches.
  Menu.CheckItemsByTag(1, High, false);
  EXPECT_EQ(Checked(), "-2,1,Seven");
  // Checking parents from inside goes up through submenus to the root.
  Menu.CheckItemsByTag(2, Deep, true);
  EXPECT_EQ(Checked(), "-2,0 .. 2,1 .. 2,2,Seven");
}

// The menu opens with the check marks set by its OnPopup, as the value menus do it.
TEST_F(ControlsTest, CheckedItemsShowInTheOpenMenu) {
  TklPopupMenu Menu;
  for (int I = 0; I < 3; ++I) Menu.Items.Add(std::to_string(I), I);
  // OnPopup runs as the menu opens, so the marks are already in place when IsOpen is checked.
  Menu.OnPopup = [&](TWidget*) { Menu.CheckItemsByTag(1, nullptr, true); };
  Open();
  std::string Chosen;
  Menu.Popup(W.get(), At(W.get(), 10, 10), [&](TMenuItem* I) { Chosen = I ? I->Caption : "none"; });
  ASSERT_TRUE(Menu.IsOpen());
  EXPECT_TRUE(Menu.Items.Items()[1]->Checked);
  EXPECT_FALSE(Menu.Items.Items()[0]->Checked);
  // Down then Return chooses "0", the first item, even though "1" is the checked one.
  P.Key(vk::Down);
  P.Key(vk::Return);
  EXPECT_EQ(Chosen, "0");
}

}  // namespace
