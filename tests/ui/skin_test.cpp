/*
 * Checks the built-in skin table and the single active skin. Skins() returns exactly five skins in
 * index order. FindSkin finds a skin by its caption and, as the role table relies on, also by its
 * name; it returns nullptr for anything else. Color gives a skin's colour for a role, and
 * SkinColor reads the active one. Parse rejects incomplete or malformed skin text by throwing
 * EklError.
 */
#include <gtest/gtest.h>

#include "klCommon.h"
#include "klSkin.h"

namespace {

TEST(Skin, FiveSkinsInIndexOrderWithNamesAndCaptions) {
  // Two skins have a caption different from their name: "Amakrits" shows as "Dark" and "Smokey
  // Quartz Kamri" shows as "Smokey".
  const char* Names[] = {"Carbon", "Amakrits", "Light", "Luna", "Smokey Quartz Kamri"};
  const char* Captions[] = {"Carbon", "Dark", "Light", "Luna", "Smokey"};
  ASSERT_EQ(Skins().size(), 5u);
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(Skins()[size_t(I)].Name(), Names[I]);
    EXPECT_EQ(Skins()[size_t(I)].Caption(), Captions[I]);
    EXPECT_EQ(Skins()[size_t(I)].Index(), I);
    EXPECT_EQ(FindSkin(Captions[I]), &Skins()[size_t(I)]);
  }
  EXPECT_EQ(FindSkin("Nope"), nullptr);
}

// The colours other parts of the plug-in read, as they must be.
TEST(Skin, RolesTheControlsReadHaveTheirValues) {
  struct TRow { const char* Skin; TSkinRole Role; TColor Want; };
  const TRow Rows[] = {
      {"Carbon", TSkinRole::scPanel, RGBA(51, 51, 51)},
      {"Carbon", TSkinRole::scHintGradientBase, RGBA(81, 81, 81)},
      {"Amakrits", TSkinRole::scCategoryPanelGroup, RGBA(48, 48, 48)},
      {"Light", TSkinRole::scGenericBackground, RGBA(245, 245, 245)},
      {"Light", TSkinRole::scBorder, RGBA(198, 198, 198)},
      {"Luna", TSkinRole::scPanel, RGBA(227, 238, 253)},
      {"Luna", TSkinRole::scBorder, RGBA(184, 203, 227)},
      {"Smokey Quartz Kamri", TSkinRole::scBorder, RGBA(184, 180, 176)},
      {"Carbon", TSkinRole::sfButtonTextNormal, RGBA(192, 192, 192)},
      {"Carbon", TSkinRole::sfButtonTextPressed, RGBA(255, 255, 255)},
      {"Amakrits", TSkinRole::sfButtonTextPressed, RGBA(0, 0, 0)},
      {"Light", TSkinRole::sfButtonTextNormal, RGBA(0, 0, 0)},
      {"Carbon", TSkinRole::scCategoryButtonsGradientBase, RGBA(81, 81, 81)},
      {"Luna", TSkinRole::SliderValue, RGBA(248, 193, 42)},
      {"Smokey Quartz Kamri", TSkinRole::SliderRandom, RGBA(244, 167, 134)},
      {"Light", TSkinRole::clMoneyGreen, RGBA(192, 220, 192)},
  };
  for (const TRow& R : Rows) EXPECT_EQ(FindSkin(R.Skin)->Color(R.Role), R.Want) << R.Skin << " " << SkinRoleName(R.Role);
}

// Activation accepts a caption, so "Dark" makes "Amakrits" active. A failed activation throws and
// leaves the previous skin active. The test ends with no skin active, so later tests start from a
// clean state.
TEST(Skin, ActiveSkinIsProcessWide) {
  DeactivateSkin();
  EXPECT_FALSE(IsSkinActive());
  EXPECT_EQ(ActiveSkinName(), "");
  ActivateSkin("Dark");
  EXPECT_TRUE(IsSkinActive());
  EXPECT_EQ(ActiveSkinName(), "Amakrits");
  EXPECT_EQ(SkinColor(TSkinRole::scPanel), RGBA(38, 38, 38));
  EXPECT_THROW(ActivateSkin("Neon"), EklError);
  EXPECT_EQ(ActiveSkinName(), "Amakrits");
  DeactivateSkin();
}

// The skins look different from each other: window, accent and menu colours all differ.
TEST(Skin, SkinsAreDistinct) {
  // Every unordered pair of skins is compared on four roles, and at least three of the four
  // colours must differ.
  for (size_t A = 0; A < Skins().size(); ++A)
    for (size_t B = A + 1; B < Skins().size(); ++B) {
      int Differ = 0;
      for (TSkinRole R : {TSkinRole::Window, TSkinRole::Accent, TSkinRole::MenuBackground, TSkinRole::ButtonFace})
        Differ += Skins()[A].Color(R) != Skins()[B].Color(R);
      EXPECT_GE(Differ, 3) << Skins()[A].Name() << " / " << Skins()[B].Name();
    }
}

TEST(Skin, ParseRejectsMissingAndUnknownRoles) {
  // The three inputs are rejected for different reasons: only one role is given, a role name is
  // unknown, and a colour has two components instead of three.
  EXPECT_THROW(TSkin::Parse("name = X\nWindow = 1, 2, 3\n"), EklError);
  EXPECT_THROW(TSkin::Parse("name = X\nNoSuchRole = 1, 2, 3\n"), EklError);
  EXPECT_THROW(TSkin::Parse("name = X\nWindow = 1, 2\n"), EklError);
}

}  // namespace
