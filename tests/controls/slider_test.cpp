/*
 * Tests the slider with its random band, a second range that starts where the value ends. The
 * fixture window holds the slider and a text edit. OnChange and OnChangeRandom append "V" and "R"
 * to Log, which shows which events fired and in what order. Pointer positions map onto 0..1000
 * across an inner width of 384 pixels: 386 minus a one-pixel border on each side. The tests cover
 * defaults, clamping setters, presses, Shift fine drags, Alt band drags, the veto, the wheel,
 * painting and repaint areas, skin colours and the value menu.
 */
#include <gtest/gtest.h>

#include "klDesktop.h"
#include "klEdit.h"
#include "klHeadless.h"
#include "klSkin.h"
#include "klSlider.h"
#include "klWindow.h"

namespace {

// A note-editor slider (0..1000, 386 pixels, border 1) in a window on a headless screen.
class SliderTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetPlatform(&P);
    ActivateSkin("Carbon");
    W = std::make_unique<TWindow>();
    W->SetBounds({0, 0, 500, 120});
    S = W->Add<TklSlider>();
    S->SetBounds({10, 10, 386, 24});
    S->SetMaxValue(1000);
    // The band must be switched on for SetRandom and the Alt gestures to have effect in these
    // tests.
    S->SetUseRandom(true);
    Other = W->Add<TEdit>();
    Other->SetBounds({10, 60, 100, 24});
    S->OnChange = [this](TWidget*) { Log += "V"; };
    S->OnChangeRandom = [this](TWidget*) { Log += "R"; };
    W->Open(nullptr, {0, 0, 500, 120});
  }
  void TearDown() override {
    W.reset();
    TDesktop::Get().Settle();
    DeactivateSkin();
    SetPlatform(nullptr);
  }
  // Unlike the numeric input fixture, X comes first here; Y defaults to 12, the middle of the
  // 24-pixel height.
  TPoint At(int X, int Y = 12) {
    TRect R = S->WindowRect(), Sc = W->ScreenBounds();
    return {Sc.X + R.X + X, Sc.Y + R.Y + Y};
  }
  THeadlessPlatform P;
  std::unique_ptr<TWindow> W;
  TklSlider* S = nullptr;
  TEdit* Other = nullptr;
  std::string Log;
};

TEST_F(SliderTest, NewSliderHasItsDefaults) {
  TklSlider Fresh;
  EXPECT_EQ(Fresh.Width(), 100);
  EXPECT_EQ(Fresh.Height(), 24);
  EXPECT_EQ(Fresh.MaxValue(), 100);
  EXPECT_EQ(Fresh.BorderWidth(), 1);
  EXPECT_EQ(Fresh.RandomColor(), RGBA(192, 220, 192));
  EXPECT_TRUE(Fresh.ShowText());
  EXPECT_FALSE(Fresh.UseRandom());
  EXPECT_TRUE(Fresh.Font().Bold);
}

// Value and Random set the state before the write. WriteValue picks whether Write goes to the
// value or to the band. Events is the expected Log.
struct TSetCase {
  float Value, Random;  // before
  bool WriteValue;
  float Write;
  float ValueAfter, RandomAfter;
  std::string Events;
};

TEST_F(SliderTest, SettersClampAndRaiseTheirEventsInOrder) {
  // The band is held to the room above the value: at 900 of 1000, a band of 200 becomes 100, and
  // moving the value to 950 shrinks a band of 200 to 50. Values clamp to 0..1000. A write that
  // clamps to the current value raises nothing.
  const TSetCase Cases[] = {
      {900, 0, false, 200, 900, 100, "R"},
      {800, 200, true, 950, 950, 50, "RV"},  // the band shrinks before the value event
      {500, 0, true, 500, 500, 0, ""},       // same value: no event
      {500, 0, true, 2000, 1000, 0, "V"},
      {1000, 0, true, 5000, 1000, 0, ""},    // clamped to what it already holds
      {500, 0, true, -3, 0, 0, "V"},
      {500, 100, false, -5, 500, 0, "R"},
  };
  for (const TSetCase& C : Cases) {
    // The band is cleared, the value set, then the band set against that new value, so each case
    // starts from exactly its own pair whatever the previous case left.
    S->SetRandom(0);
    S->SetValue(C.Value);
    S->SetRandom(C.Random);
    Log.clear();
    if (C.WriteValue) S->SetValue(C.Write);
    else S->SetRandom(C.Write);
    EXPECT_EQ(S->Value(), C.ValueAfter) << C.Value << " " << C.Write;
    EXPECT_EQ(S->Random(), C.RandomAfter) << C.Value << " " << C.Write;
    EXPECT_EQ(Log, C.Events) << C.Value << " " << C.Write;
  }
  // Limits move the value silently.
  S->SetValue(800);
  Log.clear();
  S->SetMaxValue(600);
  EXPECT_EQ(S->Value(), 600);
  // Raising the maximum again leaves the value at 600. The minimum of 700 then lifts it, still
  // with no event.
  S->SetMaxValue(1000);
  S->SetMinValue(700);
  EXPECT_EQ(S->Value(), 700);
  EXPECT_EQ(Log, "");
}

struct TPressCase {
  int X;
  TShiftState Shift;
  // Expected value and band after pressing and releasing at X with Shift, starting from value 500
  // and no band.
  float Value, Random;  // after, from Value 500
};

TEST_F(SliderTest, PressesMapThePointerToTheValue) {
  // Presses map x to (x - 1) / 384 × 1000, rounded. x = 384 gives 997.4, shown as 997, and x = 0
  // clamps to 0. With Alt the band becomes the pointer's value minus the value: 997 - 500 = 497.
  // At x = 100 (257.8) that would be negative, so no band.
  const TPressCase Cases[] = {
      {0, 0, 0, 0},
      {385, 0, 500, 0},          // x = Width - 1 is outside the active area
      {192, 0, 497, 0},          // (192 - 1) / 384 * 1000 = 497.4
      {384, 0, 997, 0},
      {100, ssAlt, 500, 0},      // Alt left of the bar's end: no band
      {384, ssAlt, 500, 497},
      {385, ssAlt, 500, 0},
  };
  for (const TPressCase& C : Cases) {
    S->SetRandom(0);
    S->SetValue(500);
    P.MouseDown(At(C.X), TMouseButton::Left, C.Shift);
    P.MouseUp(At(C.X), TMouseButton::Left, C.Shift);
    EXPECT_EQ(S->Value(), C.Value) << C.X;
    EXPECT_EQ(S->Random(), C.Random) << C.X;
  }
  // A press also gives the slider focus.
  EXPECT_TRUE(S->Focused());
}

TEST_F(SliderTest, DragFollowsThePointerAndShiftMakesItFine) {
  // 96 / 384 × 1000 = 250 at x = 97, and 192 / 384 × 1000 = 500 at x = 193.
  P.MouseDown(At(97));
  EXPECT_EQ(S->Value(), 250);
  P.MouseMove(At(193));
  EXPECT_EQ(S->Value(), 500);
  // Shift: the anchor moves here and 40 pixels move the value by one pixel's worth.
  P.MouseMove(At(193), ssShift);
  EXPECT_EQ(S->Value(), 500);
  P.MouseMove(At(233), ssShift);
  EXPECT_EQ(S->Value(), 503);  // (193 + 40 / 40 - 1) / 384 * 1000
  P.MouseMove(At(273));  // fine lasts until the release
  EXPECT_EQ(S->Value(), 505);
  P.MouseUp(At(273));
  // After the release, fine mode is gone: 199 / 384 × 1000 = 518.2 gives 518.
  P.MouseDown(At(100));
  P.MouseMove(At(200));
  EXPECT_EQ(S->Value(), 518);
  P.MouseUp(At(200));
}

TEST_F(SliderTest, ADoubleClickActsAsTwoPresses) {
  int Presses = 0;
  S->OnBeforeMouseDown = [&](TWidget*, TMouseButton, TShiftState, int, int, bool&) { ++Presses; };
  // The veto hook sees both presses, and the value is what one press at 97 gives.
  P.DoubleClick(At(97));
  EXPECT_EQ(Presses, 2);
  EXPECT_EQ(S->Value(), 250);
}

TEST_F(SliderTest, AltDragKeepsAdjustingTheBand) {
  S->SetValue(250);
  // An Alt press at 193 (500) over value 250 sets a band of 250. The move to 289 (750) widens it
  // to 500 although Alt is no longer held, and the value stays.
  P.MouseDown(At(193), TMouseButton::Left, ssAlt);
  EXPECT_EQ(S->Random(), 250);
  P.MouseMove(At(289));  // Alt released: still the band
  EXPECT_EQ(S->Random(), 500);
  EXPECT_EQ(S->Value(), 250);
  P.MouseUp(At(289));
}

TEST_F(SliderTest, AVetoedPressChangesNothingUntilTheNextAllowedPress) {
  bool Allow = false;
  int MouseUps = 0;
  S->OnBeforeMouseDown = [&](TWidget*, TMouseButton, TShiftState, int, int, bool& Continue) { Continue = Allow; };
  S->OnMouseUp = [&](TWidget*, TMouseButton, TShiftState, int, int) { ++MouseUps; };
  S->SetValue(500);
  Log.clear();
  // The refused press ignores the whole drag: the value and Log are unchanged, yet OnMouseUp still
  // fires.
  P.MouseDown(At(50));
  P.MouseMove(At(300));
  P.MouseUp(At(300));
  EXPECT_EQ(S->Value(), 500);
  EXPECT_EQ(Log, "");
  EXPECT_EQ(MouseUps, 1);
  Allow = true;
  P.MouseDown(At(50));
  EXPECT_NE(S->Value(), 500);
  P.MouseUp(At(50));
}

TEST_F(SliderTest, WheelActsOnlyUnderThePointer) {
  S->SetValue(250);
  S->SetFocus();
  std::string Turns;
  S->OnMouseWheelUp = [&](TWidget*, TShiftState, TPoint) { Turns += "U"; return false; };
  S->OnMouseWheelDown = [&](TWidget*, TShiftState, TPoint) { Turns += "D"; return false; };
  // Each message steps 0.25 in its direction whatever its size; a zero delta does nothing. With
  // Alt the step goes to the band instead.
  P.Wheel(At(50), 120);
  EXPECT_EQ(S->Value(), 250.25f);
  EXPECT_EQ(S->DisplayText(), "250.25");
  P.Wheel(At(50), -360);  // one step whatever the delta
  EXPECT_EQ(S->Value(), 250);
  P.Wheel(At(50), 0);
  EXPECT_EQ(S->Value(), 250);
  P.Wheel(At(50), 120, ssAlt);
  EXPECT_EQ(S->Random(), 0.25f);
  // Over another control the focused slider stays as it is.
  TRect O = Other->WindowRect(), Sc = W->ScreenBounds();
  P.Wheel({Sc.X + O.X + 5, Sc.Y + O.Y + 5}, 120);
  EXPECT_EQ(S->Value(), 250);
  EXPECT_EQ(Turns, "UDU");  // once per message under the pointer, after the slider's own step
}

TEST_F(SliderTest, PaintsBarBandBorderAndText) {
  // Text is hidden so that only the fill colours are sampled. Value 500 and band 250 give bar
  // columns 1..192, band 193..288 and background from 289.
  S->SetValue(500);
  S->SetRandom(250);
  S->SetShowText(false);
  W->Update();
  const TImage& B = W->Buffer();
  TRect R = S->WindowRect();
  // Inner width 384: the bar ends at 1 + 192, the band at 1 + 288.
  EXPECT_EQ(B.Pixel(R.X + 0, R.Y + 12), S->BorderColor());
  EXPECT_EQ(B.Pixel(R.X + 1, R.Y + 12), S->ValueColor());
  EXPECT_EQ(B.Pixel(R.X + 192, R.Y + 12), S->ValueColor());
  EXPECT_EQ(B.Pixel(R.X + 193, R.Y + 12), S->RandomColor());
  EXPECT_EQ(B.Pixel(R.X + 288, R.Y + 12), S->RandomColor());
  EXPECT_EQ(B.Pixel(R.X + 289, R.Y + 12), S->Color());
  EXPECT_EQ(B.Pixel(R.X + 100, R.Y), S->BorderColor());
  // The text reads from OnGetText when the page supplies it.
  S->OnGetText = [](TklSlider*, float V, float Rn, std::string& T) { T = std::to_string(int(V)) + "+" + std::to_string(int(Rn)); };
  // The callback receives both the value and the band.
  EXPECT_EQ(S->DisplayText(), "500+250");
}

TEST_F(SliderTest, DraggingRepaintsOnlyTheSlider) {
  // Idle first clears pending paints. Every rectangle painted during the drag must lie inside the
  // slider, since its union with the slider's rectangle is that rectangle, and Other must never
  // repaint.
  P.Idle();
  int OtherPaints = Other->PaintCount;
  P.MouseDown(At(50));
  for (int X = 60; X < 300; X += 20) {
    P.MouseMove(At(X));
    for (const TRect& R : W->LastPainted()) EXPECT_TRUE(S->WindowRect().Union(R) == S->WindowRect()) << X;
  }
  P.MouseUp(At(300));
  EXPECT_EQ(Other->PaintCount, OtherPaints);
}

// Back, Random and Value are the background, band and value-bar colours the skin named by Skin is
// expected to give.
struct TSkinCase {
  const char* Skin;
  TColor Back, Random, Value;
};

TEST_F(SliderTest, SkinsGiveTheirColours) {
  const TSkinCase Cases[] = {
      {"Carbon", RGBA(53, 53, 53), RGBA(97, 141, 35), RGBA(44, 112, 142)},
      {"Amakrits", RGBA(39, 39, 39), RGBA(64, 188, 170), RGBA(54, 158, 142)},
      {"Light", RGBA(253, 253, 253), RGBA(201, 223, 239), RGBA(162, 199, 228)},
      {"Luna", RGBA(210, 224, 241), RGBA(250, 213, 110), RGBA(248, 193, 42)},
      {"Smokey Quartz Kamri", RGBA(229, 229, 229), RGBA(244, 167, 134), RGBA(242, 138, 96)},
  };
  // Each skin forces a border width of 1 over the 3 set before Loaded. Carbon's border takes the
  // category-buttons gradient-base role. With no skin active, the width of 3 survives Loaded.
  for (const TSkinCase& C : Cases) {
    ActivateSkin(C.Skin);
    TklSlider X;
    X.SetBorderWidth(3);
    X.Loaded();
    EXPECT_EQ(X.BorderWidth(), 1);
    EXPECT_EQ(X.Color(), C.Back) << C.Skin;
    EXPECT_EQ(X.RandomColor(), C.Random) << C.Skin;
    EXPECT_EQ(X.ValueColor(), C.Value) << C.Skin;
  }
  ActivateSkin("Carbon");
  TklSlider X;
  X.Loaded();
  EXPECT_EQ(X.BorderColor(), SkinColor(TSkinRole::scCategoryButtonsGradientBase));
  DeactivateSkin();
  TklSlider Plain;
  Plain.SetBorderWidth(3);
  Plain.Loaded();
  EXPECT_EQ(Plain.BorderWidth(), 3);
}

TEST_F(SliderTest, DefaultMenuListsEveryValueLargestFirstAndChecksTheValue) {
  // For 0..1000 the menu lists 1001 items from 1000 down with Tag equal to the value, so index i
  // holds 1000 - i. Index 500 is 500 and index 10 is 990. The right click checks only the rounded
  // value.
  S->ShowPopup = true;
  S->Loaded();
  TPopupMenu* M = S->PopupMenu();
  ASSERT_NE(M, nullptr);
  ASSERT_EQ(M->Items.Items().size(), 1001u);
  EXPECT_EQ(M->Items.Items()[0]->Caption, "1000");
  EXPECT_EQ(M->Items.Items()[0]->Tag, 1000);
  S->SetValue(499.5f);
  P.Click(At(50, 5), TMouseButton::Right);
  ASSERT_TRUE(M->IsOpen());
  EXPECT_TRUE(M->Items.Items()[500]->Checked);  // 499.5 rounds to 500
  EXPECT_FALSE(M->Items.Items()[501]->Checked);
  M->Close();
  M->Items.Items()[10]->OnItemClick(M->Items.Items()[10].get());
  EXPECT_EQ(S->Value(), 990);
}

TEST_F(SliderTest, MenuGroupsAndThePopulateHook) {
  TklSlider G;
  // Range -2..4: positives go under "up" (Tag -1, four items) and negatives under "down", listed
  // -1 then -2. An empty group caption puts 0 on the top level, captioned by OnGetTextMenu.
  G.SetMaxValue(4);
  G.SetMinValue(-2);
  G.ShowPopup = true;
  G.OnGetPopupGroup = [](TklSlider*, int V, std::string& Cap) { Cap = V > 0 ? "up" : V < 0 ? "down" : ""; };
  G.OnGetTextMenu = [](TklSlider*, float V, float, std::string& T) { T = "v" + std::to_string(int(V)); };
  G.Loaded();
  const auto& Top = G.PopupMenu()->Items.Items();
  ASSERT_EQ(Top.size(), 3u);
  EXPECT_EQ(Top[0]->Caption, "up");
  EXPECT_EQ(Top[0]->Tag, -1);
  EXPECT_EQ(Top[0]->Items().size(), 4u);
  EXPECT_EQ(Top[1]->Caption, "v0");
  EXPECT_EQ(Top[2]->Caption, "down");
  EXPECT_EQ(Top[2]->Items()[1]->Caption, "v-2");
  G.SetValue(-2);
  // Calling OnPopup directly runs the same check as opening the menu.
  G.PopupMenu()->OnPopup(nullptr);
  EXPECT_TRUE(Top[2]->Checked);
  EXPECT_TRUE(Top[2]->Items()[1]->Checked);
  EXPECT_FALSE(Top[0]->Checked);
  // A page that fills the menu itself gets it empty and nothing more is done.
  TklSlider H;
  H.ShowPopup = true;
  // The hook's only item calls PopupRandomClick, so clicking it sets the band to the item's tag,
  // 7. With the hook set, OnPopup stays empty.
  H.OnPopulatePopupMenu = [&](TklSlider*, TPopupMenu* Pm) { Pm->Items.Add("mine", 7)->OnItemClick = [&](TMenuItem* I) { H.PopupRandomClick(I); }; };
  H.Loaded();
  ASSERT_EQ(H.PopupMenu()->Items.Items().size(), 1u);
  EXPECT_FALSE(H.PopupMenu()->OnPopup);
  H.PopupMenu()->Items.Items()[0]->OnItemClick(H.PopupMenu()->Items.Items()[0].get());
  EXPECT_EQ(H.Random(), 7);
}

}  // namespace
