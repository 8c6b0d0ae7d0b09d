/*
 * Tests the numeric input box on a headless screen. The fixture puts the box and a text edit in
 * one window, counts the box's OnChange calls in Changes, and drives the box with pointer, wheel
 * and click messages. It places those messages at screen points worked out from the box's window
 * rectangle. The tests check the defaults, vertical drag steps (fine with Shift), the drag cursor,
 * the mouse-down veto, wheel steps, highlight painting, the grouped popup menu and the highlight
 * colour each skin gives.
 */
#include <gtest/gtest.h>

#include "klDesktop.h"
#include "klEdit.h"
#include "klHeadless.h"
#include "klNumericInput.h"
#include "klSkin.h"
#include "klWindow.h"

namespace {

// An editor-like box (50 x 24) in a window on a headless screen, next to another control.
class NumericInputTest : public ::testing::Test {
protected:
  // The platform and skin are set before any widget exists. The window is opened only after both
  // children and the change counter are in place. Other gives the wheel test a second control to
  // point at.
  void SetUp() override {
    SetPlatform(&P);
    ActivateSkin("Carbon");
    W = std::make_unique<TWindow>();
    W->SetBounds({0, 0, 300, 200});
    N = W->Add<TklNumericInput>();
    N->SetBounds({20, 50, 50, 24});
    Other = W->Add<TEdit>();
    Other->SetBounds({120, 50, 100, 24});
    N->OnChange = [this](TWidget*) { ++Changes; };
    W->Open(nullptr, {0, 0, 300, 200});
  }
  // Undoes SetUp in reverse: the window goes first and the desktop is settled before the skin and
  // the platform pointer are cleared.
  void TearDown() override {
    W.reset();
    TDesktop::Get().Settle();
    DeactivateSkin();
    SetPlatform(nullptr);
  }
  // Adds the window's screen origin and the box's offset inside the window to a box-local point. X
  // defaults to 25, half the 50-pixel width, so At(12) is close to the centre of the 24-pixel-high
  // box.
  TPoint At(int Y, int X = 25) {
    TRect R = N->WindowRect(), S = W->ScreenBounds();
    return {S.X + R.X + X, S.Y + R.Y + Y};
  }
  // A left drag of Count one-pixel moves (negative: downwards).
  void Drag(int Count, TShiftState Shift = 0) {
    // Starts at Y = 12 and moves one pixel per message, up for a positive Count. Drag(20)
    // therefore ends at Y = -8, above the box.
    int Y = 12;
    P.MouseDown(At(Y));
    for (int I = 0; I < std::abs(Count); ++I) {
      Y += Count > 0 ? -1 : 1;
      P.MouseMove(At(Y), Shift);
    }
    // The release goes where the last move left the pointer.
    P.MouseUp(At(Y));
  }
  THeadlessPlatform P;
  std::unique_ptr<TWindow> W;
  TklNumericInput* N = nullptr;
  TEdit* Other = nullptr;
  // Counts OnChange calls; the drag test zeroes it for each case.
  int Changes = 0;
};

// A box built on its own, outside any window, already has a popup menu and these sizes and flags.
TEST_F(NumericInputTest, NewBoxHasItsDefaults) {
  TklNumericInput Fresh;
  EXPECT_EQ(Fresh.Width(), 42);
  EXPECT_EQ(Fresh.Height(), 21);
  EXPECT_EQ(Fresh.MaxValue(), 100);
  EXPECT_TRUE(Fresh.Center);
  EXPECT_TRUE(Fresh.ShowPopup);
  EXPECT_EQ(Fresh.HighlightColor, RGBA(0, 0, 0));
  EXPECT_NE(Fresh.PopupMenu(), nullptr);
}

// Moves is the signed number of one-pixel moves passed to Drag; Start is set before the drag and
// After is the expected result.
struct TDragCase {
  int Moves;
  TShiftState Shift;
  float Start, After;
};

TEST_F(NumericInputTest, DragStepsPerMoveMessage) {
  const TDragCase Cases[] = {
      {20, 0, 50, 55},        // 0.25 per message upwards
      {20, ssShift, 50, 51},  // 0.05 with Shift
      {-8, 0, 50, 48},
      {10, 0, 100, 100},      // at the maximum nothing changes
      {-4, 0, 0.5f, 0},
  };
  // Traced values: 20 moves at 0.25 give 50 + 5 = 55, and with Shift 20 × 0.05 = 1 gives 51. Eight
  // moves down give 50 - 2 = 48. From 0.5, four moves down would reach -0.5, but the value stops
  // at 0.
  for (const TDragCase& C : Cases) {
    N->SetValue(C.Start);
    Changes = 0;
    Drag(C.Moves, C.Shift);
    EXPECT_NEAR(N->Value(), C.After, 1e-4) << C.Moves << " from " << C.Start;
    // The event count is checked only where the value did not move, so the case at the maximum
    // shows that a drag with no effect raises no OnChange.
    if (C.Start == C.After) {
      EXPECT_EQ(Changes, 0);
    }
  }
}

TEST_F(NumericInputTest, TheDragCursorStaysWhenThePointerLeavesTheBox) {
  P.MouseDown(At(12));
  // The pointer visits points above and below the box while the button is held. The window keeps
  // the north-south cursor at each of them, and the default comes back only on release.
  for (int Y : {0, -10, -40, 60}) {
    P.MouseMove(At(Y));
    EXPECT_EQ(P.ShownCursor(*W), TCursor::SizeNS) << Y;
  }
  P.MouseUp(At(60));
  EXPECT_EQ(P.ShownCursor(*W), TCursor::Default);
}

TEST_F(NumericInputTest, CursorDuringADragAndTheVeto) {
  bool Allow = true;
  int Downs = 0, Ups = 0;
  // The veto hook copies Allow into Continue, so the first press goes ahead and the second is
  // refused.
  N->OnBeforeMouseDown = [&](TWidget*, TMouseButton, TShiftState, int, int, bool& Continue) { Continue = Allow; };
  N->OnMouseDown = [&](TWidget*, TMouseButton, TShiftState, int, int) { ++Downs; };
  N->OnMouseUp = [&](TWidget*, TMouseButton, TShiftState, int, int) { ++Ups; };
  P.MouseDown(At(12));
  EXPECT_EQ(N->Cursor, TCursor::SizeNS);
  EXPECT_TRUE(N->Dragging());
  P.MouseUp(At(12));
  EXPECT_EQ(N->Cursor, TCursor::Default);
  EXPECT_EQ(Downs, 1);
  // With the press refused, the cursor stays default and eleven upward moves leave 10 alone.
  // OnMouseDown is not raised again, yet OnMouseUp still is, which brings Ups to 2.
  Allow = false;
  N->SetValue(10);
  P.MouseDown(At(12));
  EXPECT_EQ(N->Cursor, TCursor::Default);
  for (int Y = 11; Y > 0; --Y) P.MouseMove(At(Y));
  EXPECT_EQ(N->Value(), 10);
  P.MouseUp(At(1));
  EXPECT_EQ(Downs, 1);
  EXPECT_EQ(Ups, 2);
  EXPECT_FALSE(N->Dragging());
}

TEST_F(NumericInputTest, MovesBeforeAnyPressAreIgnored) {
  TklNumericInput* Fresh = W->Add<TklNumericInput>();
  Fresh->SetBounds({20, 100, 50, 24});
  TRect R = Fresh->WindowRect(), S = W->ScreenBounds();
  // Moves that carry the left-button flag but follow no press on this box leave its value at 0.
  P.MouseMove({S.X + R.X + 5, S.Y + R.Y + 10}, ssLeft);
  P.MouseMove({S.X + R.X + 5, S.Y + R.Y + 5}, ssLeft);
  EXPECT_EQ(Fresh->Value(), 0);
}

TEST_F(NumericInputTest, WheelStepsAnEighthOnlyUnderThePointer) {
  // Each message steps 0.125 whatever its delta: 120 and 480 make one step each, giving 0.25. -120
  // takes one step back, and a delta of 0 does nothing. ValueAsInteger gives 0 while the text
  // shows 0.25.
  P.Wheel(At(12), 120);
  P.Wheel(At(12), 480);
  EXPECT_EQ(N->Value(), 0.25f);
  EXPECT_EQ(N->DisplayText(), "0.25");
  EXPECT_EQ(N->ValueAsInteger(), 0);
  P.Wheel(At(12), -120);
  EXPECT_EQ(N->Value(), 0.125f);
  P.Wheel(At(12), 0);
  EXPECT_EQ(N->Value(), 0.125f);
  // Focus on the box does not make it take wheel messages aimed at another control.
  N->SetFocus();
  TRect O = Other->WindowRect(), S = W->ScreenBounds();
  P.Wheel({S.X + O.X + 5, S.Y + O.Y + 5}, 120);
  EXPECT_EQ(N->Value(), 0.125f);
}

TEST_F(NumericInputTest, HighlightPaintsTheSecondColour) {
  // Loaded takes the skin's colours and Idle paints. The pixel at (3, 3) changes from the box
  // colour to Carbon's highlight, while the left edge keeps the border colour.
  N->Loaded();
  TRect R = N->WindowRect();
  P.Idle();
  EXPECT_EQ(W->Buffer().Pixel(R.X + 3, R.Y + 3), N->Color());
  N->SetHighlight(true);
  P.Idle();
  EXPECT_EQ(W->Buffer().Pixel(R.X + 3, R.Y + 3), RGBA(44, 112, 142));
  EXPECT_EQ(W->Buffer().Pixel(R.X, R.Y + 3), N->BorderColor());
}

// The transpose box of the note editor: three groups and signed captions.
TEST_F(NumericInputTest, TransposeMenuChecksTheValueAndItsGroupOnly) {
  // Range -36..36 with a group callback gives three groups, tagged kGroupTag. Positives hold 36
  // items and zero holds 1. Within each group the values run largest first.
  N->SetMinValue(-36);
  N->SetMaxValue(36);
  N->OnGetPopupGroup = [](TklNumericInput*, int V, std::string& G) { G = V > 0 ? "> 0" : V == 0 ? "= 0" : "< 0"; };
  int Opened = 0;
  N->OnPopupPopupMenu = [&](TklNumericInput*, TPopupMenu*) { ++Opened; };
  N->Loaded();
  const auto& Top = N->PopupMenu()->Items.Items();
  ASSERT_EQ(Top.size(), 3u);
  EXPECT_EQ(Top[0]->Caption, "> 0");
  EXPECT_EQ(Top[0]->Tag, TklNumericInput::kGroupTag);
  EXPECT_EQ(Top[0]->Items().size(), 36u);
  EXPECT_EQ(Top[1]->Items().size(), 1u);
  EXPECT_EQ(Top[2]->Items().size(), 36u);
  EXPECT_EQ(Top[2]->Items()[0]->Caption, "\u22121");  // IntToText's minus sign
  EXPECT_EQ(Top[1]->Items()[0]->Caption, "\u20070");  // padded to the width of 36
  // After a right click at -1 the menu opens once, and only the "< 0" group and its -1 item are
  // checked.
  N->SetValue(-1);
  P.Click(At(12), TMouseButton::Right);
  ASSERT_TRUE(N->PopupMenu()->IsOpen());
  EXPECT_EQ(Opened, 1);
  EXPECT_FALSE(Top[0]->Checked);
  EXPECT_FALSE(Top[1]->Checked);
  EXPECT_TRUE(Top[2]->Checked);
  EXPECT_TRUE(Top[2]->Items()[0]->Checked);
  EXPECT_FALSE(Top[2]->Items()[1]->Checked);
  N->PopupMenu()->Close();
  // The first item of "> 0" is 36, which confirms that positives are listed from the top.
  Top[0]->Items()[0]->OnItemClick(Top[0]->Items()[0].get());
  EXPECT_EQ(N->Value(), 36);
}

TEST_F(NumericInputTest, OctaveMenuListsElevenPaddedItemsAndThePopulateHookAddsMore) {
  // Range 0..10 gives 11 items from 10 down, each Tag holding its value, with captions from
  // OnGetTextMenu (value minus one). A one-character caption gets a figure-space pad, and the
  // populate hook's item comes after them as the twelfth.
  N->SetMinValue(0);
  N->SetMaxValue(10);
  N->OnGetTextMenu = [](TklNumericInput*, float V, std::string& T) { T = std::to_string(int(V) - 1); };
  N->OnPopulatePopupMenu = [](TklNumericInput*, TPopupMenu* M) { M->Items.Add("Learn", 100); };
  N->Loaded();
  const auto& Top = N->PopupMenu()->Items.Items();
  ASSERT_EQ(Top.size(), 12u);
  EXPECT_EQ(Top[0]->Caption, "\u20079");
  EXPECT_EQ(Top[0]->Tag, 10);
  EXPECT_EQ(Top[10]->Caption, "-1");  // two characters already: unchanged
  EXPECT_EQ(Top[11]->Caption, "Learn");
}

TEST_F(NumericInputTest, SkinsGiveTheirColours) {
  const std::pair<const char*, TColor> Cases[] = {{"Carbon", RGBA(44, 112, 142)},
                                                  {"Amakrits", RGBA(54, 158, 142)},
                                                  {"Light", RGBA(162, 199, 228)},
                                                  {"Luna", RGBA(248, 193, 42)},
                                                  {"Smokey Quartz Kamri", RGBA(242, 138, 96)}};
  // Each fresh box takes its skin's highlight only through Loaded. The last skin stays active
  // until TearDown.
  for (auto [Skin, Highlight] : Cases) {
    ActivateSkin(Skin);
    TklNumericInput X;
    X.Loaded();
    EXPECT_EQ(X.HighlightColor, Highlight) << Skin;
  }
}

}  // namespace
