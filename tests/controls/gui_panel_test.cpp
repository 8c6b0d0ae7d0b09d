/*
 * Tests how a panel takes its fill and outline from the active skin and how it paints, and how the
 * stitched on/off switch picks its artwork, toggles, honours a veto, treats load-time writes and
 * handles the wheel. Every test runs in ControlsTest's window, which starts with the Carbon skin.
 * A skin switch only reaches a control at its next Loaded call, so each loop calls Loaded right
 * after ActivateSkin. Expected colours are exact RGBA values, except the blended panel fill, which
 * allows a tolerance of 2.
 */
#include "klControlsFixture.h"
#include "klGuiPanel.h"
#include "klGuiStitchedSwitch.h"

namespace {

// One expected fill and outline for each combination of skin, group colour and dimmed outline.
struct TPanelCase {
  const char* Skin;
  bool Group, Dim;
  TColor Fill, Border;
};

// Fill and outline each skin gives a panel, plain and group, with and without a dimmed outline.
const TPanelCase kPanelCases[] = {
    {"Carbon", false, false, RGBA(51, 51, 51), RGBA(81, 81, 81)},
    {"Carbon", true, true, RGBA(25, 25, 25), RGBA(61, 61, 61)},
    {"Amakrits", false, false, RGBA(38, 38, 38), RGBA(97, 97, 97)},
    {"Amakrits", true, true, RGBA(48, 48, 48), RGBA(73, 73, 73)},
    {"Light", false, false, RGBA(255, 255, 255), RGBA(198, 198, 198)},
    {"Light", true, false, RGBA(245, 245, 245), RGBA(198, 198, 198)},
    {"Light", false, true, RGBA(255, 255, 255), RGBA(212, 212, 212)},
    {"Luna", true, false, RGBA(227, 238, 253), RGBA(255, 255, 255)},
    {"Luna", false, true, RGBA(227, 238, 253), RGBA(191, 191, 191)},
    {"Smokey Quartz Kamri", false, false, RGBA(239, 235, 231), RGBA(255, 255, 255)},
    {"Smokey Quartz Kamri", true, true, RGBA(239, 235, 231), RGBA(191, 191, 191)},
};

TEST_F(ControlsTest, PanelTakesItsColoursFromTheSkinWhenLoaded) {
  for (const TPanelCase& C : kPanelCases) {
    ActivateSkin(C.Skin);
    // A fresh panel per case, so no colour from the previous skin carries over.
    TklGuiPanel Panel;
    Panel.PanelGroupColor = C.Group;
    Panel.DimBorderColor = C.Dim;
    Panel.Loaded();
    EXPECT_EQ(Panel.PanelColor, C.Fill) << C.Skin << " group " << C.Group << " dim " << C.Dim;
    EXPECT_EQ(Panel.BorderColor, C.Border) << C.Skin << " group " << C.Group << " dim " << C.Dim;
  }
}

TEST_F(ControlsTest, PanelKeepsTheFormsColoursWithoutStylesOrSkin) {
  // With false, Luna is active but styles are off. With true, styles are on but there is no skin.
  // Both must keep the fill written by hand and the default white outline.
  for (bool UseStyles : {false, true}) {
    if (UseStyles) DeactivateSkin();
    else ActivateSkin("Luna");
    TklGuiPanel Panel;
    // Before Loaded, a panel is white with a radius of 10.
    EXPECT_EQ(Panel.PanelColor, RGBA(255, 255, 255));
    EXPECT_EQ(Panel.BorderRadius, 10);
    Panel.UseStyles = UseStyles;
    Panel.PanelColor = RGBA(192, 192, 192);
    Panel.Loaded();
    EXPECT_EQ(Panel.PanelColor, RGBA(192, 192, 192));
    EXPECT_EQ(Panel.BorderColor, RGBA(255, 255, 255));
  }
}

// The panel blends its fill over what lies under it and draws its outline opaque.
TEST_F(ControlsTest, PanelPaintsATranslucentRoundedFillAndAnOpaqueOutline) {
  // A solid red background under everything makes the blend measurable.
  W->OnPaint = [](TWidget*, TCanvas& C) { C.FillRect({0, 0, 300, 200}, RGBA(200, 0, 0)); };
  auto* Panel = W->Add<TklGuiPanel>();
  Panel->SetBounds({20, 20, 100, 60});
  // An alpha of 128 is about half, so red is near (200 + 51) / 2 = 125 and green near 51 / 2 = 25.
  Panel->Alpha = 128;
  Panel->BorderRadius = 8;
  Panel->BorderWidth = 2;
  Panel->Loaded();  // Carbon: fill 51, outline 81
  int Painted = 0;
  // The panel still calls its own OnPaint while painting itself.
  Panel->OnPaint = [&](TWidget*, TCanvas&) { ++Painted; };
  Open();
  TImage Img = W->Buffer();
  TColor Mid = Img.Pixel(70, 50);
  EXPECT_NEAR(ColorR(Mid), (200 + 51) / 2, 2);
  EXPECT_NEAR(ColorG(Mid), 51 / 2, 2);
  EXPECT_EQ(Img.Pixel(70, 20), RGBA(81, 81, 81));  // the top edge of the outline
  // With BorderWidth 2, row 21 is the outline's second row, and it is just as opaque.
  EXPECT_EQ(Img.Pixel(70, 21), RGBA(81, 81, 81));
  EXPECT_EQ(Img.Pixel(20, 20), RGBA(200, 0, 0));  // the rounded corner leaves the background
  EXPECT_GE(Painted, 1);
}

// Maps each skin to the artwork name the switch must choose.
struct TSwitchCase {
  const char* Skin;
  const char* Artwork;
};

TEST_F(ControlsTest, SwitchTakesDarkArtworkOnDarkSkinsAndBrightOtherwise) {
  const TSwitchCase Cases[] = {{"Carbon", "STITCHED_ONOFF_DARK"},
                               {"Amakrits", "STITCHED_ONOFF_DARK"},
                               {"Light", "STITCHED_ONOFF_BRIGHT"},
                               {"Luna", "STITCHED_ONOFF_BRIGHT"},
                               {"Smokey Quartz Kamri", "STITCHED_ONOFF_BRIGHT"}};
  auto* S = W->Add<TklGuiStitchedSwitch>();
  S->SetBounds({10, 10, 24, 24});
  Open();
  for (const TSwitchCase& C : Cases) {
    ActivateSkin(C.Skin);
    S->Loaded();
    EXPECT_EQ(S->ArtworkName(), C.Artwork) << C.Skin;
    const TStitchedImage* Strip = S->ImageList().Item(0);
    ASSERT_TRUE(Strip);
    EXPECT_EQ(Strip->GlyphCount, 2);
    // A 24 by 48 strip holds two 24 by 24 glyphs stacked. The On glyph is the lower one, starting
    // at row 24.
    EXPECT_EQ(Strip->Strip().Width(), 24);
    EXPECT_EQ(Strip->Strip().Height(), 48);
    // What the window shows is the strip's glyph for the state, over the window's background.
    for (bool On : {false, true}) {
      S->SetValue(On);
      TImage Shot = W->Render();
      // The glyph point (12, 12) appears in the window at the switch origin (10, 10) plus (12,
      // 12), which is (22, 22). The expected colour is forced to full alpha.
      TColor Strip12 = Strip->Strip().Pixel(12, 12 + (On ? 24 : 0));
      EXPECT_EQ(Shot.Pixel(22, 22), Strip12 | 0xFF000000u) << C.Skin << " on " << On;
    }
  }
}

// Left or right clicks each toggle the switch, giving true, false, true, and each press raises
// OnMouseDown.
TEST_F(ControlsTest, SwitchTogglesWithEitherButtonAndHonoursAVeto) {
  auto* S = W->Add<TklGuiStitchedSwitch>();
  S->SetBounds({10, 10, 24, 24});
  S->Loaded();
  std::vector<bool> Changes;
  int Downs = 0;
  bool Allow = true;
  S->OnChange = [&](TWidget*) { Changes.push_back(S->Value()); };
  S->OnMouseDown = [&](TWidget*, TMouseButton, TShiftState, int, int) { ++Downs; };
  S->OnBeforeMouseDown = [&](TWidget*, TMouseButton, TShiftState, int, int, bool& Continue) { Continue = Allow; };
  Open();
  P.Click(Centre(S));
  P.Click(Centre(S), TMouseButton::Right);
  P.Click(Centre(S), TMouseButton::Right);
  EXPECT_EQ(Changes, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Downs, 3);
  // A vetoed click changes nothing and raises no mouse-down.
  Allow = false;
  P.Click(Centre(S));
  EXPECT_TRUE(S->Value());
  EXPECT_EQ(Downs, 3);
  // Writing the value it holds raises nothing; neither does a write while loading.
  S->SetValue(true);
  S->BeginLoad();
  S->SetValue(false);
  S->Loaded();
  EXPECT_EQ(Changes.size(), 3u);
  EXPECT_FALSE(S->Value());
  // After loading, glyph 0 matches the value false.
  EXPECT_EQ(S->GlyphNr(), 0);
}

// Wheel events are raised once per call: +120 counts one up, and -240 counts one down, not two.
// The switch value never changes.
TEST_F(ControlsTest, SwitchWheelRaisesTheWheelEventsAndDoesNotSwitch) {
  auto* S = W->Add<TklGuiStitchedSwitch>();
  S->SetBounds({10, 10, 24, 24});
  S->Loaded();
  int Ups = 0, Downs = 0, Changes = 0;
  S->OnMouseWheelUp = [&](TWidget*, TShiftState, int, TPoint) { return ++Ups > 0; };
  S->OnMouseWheelDown = [&](TWidget*, TShiftState, int, TPoint) { return ++Downs > 0; };
  S->OnChange = [&](TWidget*) { ++Changes; };
  Open();
  P.Wheel(Centre(S), 120);
  P.Wheel(Centre(S), -240);
  EXPECT_EQ(Ups, 1);
  EXPECT_EQ(Downs, 1);
  EXPECT_EQ(Changes, 0);
}

}  // namespace
