/*
 * Tests the stitched dial: clamping, glyph choice and rounding, drag and wheel sensitivity,
 * wrap-around, curve mapping, the Ctrl+right-click reset, the press veto, writes during loading
 * and partial repainting. The fixture puts a 48 by 48 dial at (20, 20) on strip 1 with range
 * -100..100, a scroll range of 600 and a wheel step of 0.2. A label beside it serves as another
 * focus and wheel target. OnChange records every value and OnMouseDown counts presses. Drags are
 * fed as a series of small moves, so the dial sees intermediate positions, as it would under a
 * real pointer.
 */
#include "klControlsFixture.h"
#include "klGuiStitchedDial.h"
#include "klLabel.h"

namespace {

// The dials of the note editor: velocity scale on "Dial200_Center", velocity random on "Dial200".
class DialTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Other = W->Add<TLabel>("Other");
    Other->SetBounds({150, 10, 80, 40});
    Dial = W->Add<TklGuiStitchedDial>();
    Dial->SetBounds({20, 20, 48, 48});
    Dial->ImageList = &EditorStitchedImages();
    Dial->SetImageIndex(1);
    Dial->SetMin(-100);
    Dial->SetMax(100);
    Dial->ScrollRange = 600;
    Dial->WheelStep = 0.2;
    Dial->Transparent = true;
    Dial->OnChange = [this](TWidget*) { Changes.push_back(Dial->Value()); };
    Dial->OnMouseDown = [this](TWidget*, TMouseButton, TShiftState, int, int) { ++Downs; };
    Open();
  }
  // A drag upwards by Dy pixels (negative: down) in steps of at most 7 pixels.
  void Drag(int Dy, TShiftState Shift = 0) {
    // Every move is measured from the press point. The clamp never overshoots, so for Dy = 30 the
    // moves are 7, 14, 21, 28 and then 30.
    TPoint C = Centre(Dial);
    P.MouseDown(C, TMouseButton::Left, Shift);
    int Done = 0;
    while (Done != Dy) {
      int Step = std::clamp(Dy - Done, -7, 7);
      Done += Step;
      P.MouseMove({C.X, C.Y - Done}, Shift | ssLeft);
    }
    P.MouseUp({C.X, C.Y - Done}, TMouseButton::Left, Shift);
  }
  TLabel* Other;
  TklGuiStitchedDial* Dial;
  std::vector<double> Changes;
  int Downs = 0;
};

TEST_F(DialTest, ValueIsClampedAndShowsTheEndGlyph) {
  const struct {
    double Write, Value;
    int Glyph;
  } Cases[] = {{150, 100, 200}, {-1000, -100, 0}, {0, 0, 100}, {50, 50, 150}};
  for (auto C : Cases) {
    Dial->SetValue(C.Write);
    EXPECT_EQ(Dial->Value(), C.Value) << C.Write;
    EXPECT_EQ(Dial->GlyphIndex(), C.Glyph) << C.Write;
  }
  // Rewriting the value the dial already holds raises no OnChange.
  size_t Before = Changes.size();
  Dial->SetValue(50);
  EXPECT_EQ(Changes.size(), Before);
}

TEST_F(DialTest, GlyphRoundsHalvesToTheEvenNeighbour) {
  const struct {
    int Strip;
    double Min, Max, Value;
    int Glyph;
  } Cases[] = {
      {0, 0, 200, 0.5, 0},       {0, 0, 200, 1.5, 2},     {0, 0, 200, 2.5, 2},    {0, 0, 200, 199.5, 200},
      {0, 0, 200, 0.4, 0},       {0, 0, 200, 0.6, 1},     {1, -100, 100, -99.5, 0}, {1, -100, 100, 0.5, 100},
      {1, -100, 100, 1.5, 102},  {2, 0, 100, 12.5, 0},    {2, 0, 100, 37.5, 2},   {2, 0, 100, 62.5, 2},
  };
  for (auto C : Cases) {
    Dial->SetImageIndex(C.Strip);
    // Widening to ±1000 first means each new bound is written against a range that already
    // contains it.
    Dial->SetMin(-1000);
    Dial->SetMax(1000);
    Dial->SetMin(C.Min);
    Dial->SetMax(C.Max);
    Dial->SetValue(C.Value);
    EXPECT_EQ(Dial->GlyphIndex(), C.Glyph) << C.Strip << ": " << C.Value;
  }
}

TEST_F(DialTest, NarrowingTheRangePullsTheValueInside) {
  Dial->SetValue(80);
  // Lowering the maximum pulls the value down to 50, which is now the end of the range and so
  // shows the last glyph, 200.
  Dial->SetMax(50);
  EXPECT_EQ(Dial->Value(), 50);
  EXPECT_EQ(Dial->GlyphIndex(), 200);
  Dial->SetMin(60);
  EXPECT_EQ(Dial->Value(), 60);
}

// Each pixel of a drag counts twice: 300 pixels sweep the whole range, 3000 with Shift.
TEST_F(DialTest, DragUpAndDownMovesTheValueTwicePerStep) {
  const struct {
    int Dy;
    TShiftState Shift;
    double Value;
  } Cases[] = {{30, 0, 20}, {-30, 0, -20}, {150, 0, 100}, {300, 0, 100}, {-500, 0, -100},
               {30, ssShift, 2}, {-150, ssShift, -10}};
  for (auto C : Cases) {
    Dial->SetValue(0);
    Drag(C.Dy, C.Shift);
    EXPECT_NEAR(Dial->Value(), C.Value, 1e-6) << C.Dy << " shift " << C.Shift;
  }
  Dial->SetValue(-100);
  // From -100, 300 pixels count as 600, the full scroll range, and reach 100.
  Drag(300);
  EXPECT_NEAR(Dial->Value(), 100, 1e-6);
  // A move with the button up turns nothing.
  P.MouseMove(Centre(Dial));
  P.MouseMove(At(Dial, 24, 0));
  EXPECT_NEAR(Dial->Value(), 100, 1e-6);
}

TEST_F(DialTest, WrapLetsTheSecondHalfOfAStepGoRound) {
  Dial->Wrap = true;
  Dial->SetValue(96);  // position 0.98
  Drag(7);             // 7 / 600 twice: 0.9917, then round past 1
  EXPECT_NEAR(Dial->Position(), 0.98 + 14.0 / 600 - 1, 1e-9);
  Dial->Wrap = false;
  Dial->SetValue(96);
  Drag(7);
  EXPECT_EQ(Dial->Position(), 1);
}

TEST_F(DialTest, CurveMappingBendsThePosition) {
  Dial->SetMin(0);
  Dial->SetMax(100);
  // A 150 pixel drag gives a linear position of 0.5, and the value is 0.5 squared times 100, which
  // is 25. Writing 81 gives back a position of sqrt(0.81) = 0.9.
  Dial->SetCurveMapping(1);  // squares the position
  Dial->SetValue(0);
  Drag(150);
  EXPECT_NEAR(Dial->Position(), 0.5, 1e-9);
  EXPECT_NEAR(Dial->Value(), 25, 1e-9);
  Dial->SetValue(81);
  EXPECT_NEAR(Dial->Position(), 0.9, 1e-9);
}

// One notch moves the knob by 1/1500 of its range, 1/15000 with Shift, only under the pointer.
TEST_F(DialTest, WheelTurnsOnlyWhenThePointerIsOverTheDial) {
  const struct {
    int Delta;
    TShiftState Shift;
    double Value;
  } Cases[] = {{120, 0, 200.0 / 1500}, {-120, 0, -200.0 / 1500}, {240, 0, 400.0 / 1500},
               {120, ssShift, 200.0 / 15000}, {-360, ssShift, -600.0 / 15000}};
  int Wheels = 0, Ups = 0, WheelDowns = 0;
  // OnMouseWheel returns false, so the dial still turns. It is raised for all five wheels, while
  // the up and down events follow the sign of the delta.
  Dial->OnMouseWheel = [&](TWidget*, TShiftState, int, TPoint) {
    ++Wheels;
    return false;
  };
  Dial->OnMouseWheelUp = [&](TWidget*, TShiftState, int, TPoint) { return ++Ups > 0; };
  Dial->OnMouseWheelDown = [&](TWidget*, TShiftState, int, TPoint) { return ++WheelDowns > 0; };
  for (auto C : Cases) {
    Dial->SetValue(0);
    P.Wheel(Centre(Dial), C.Delta, C.Shift);
    EXPECT_NEAR(Dial->Value(), C.Value, 1e-9) << C.Delta << " shift " << C.Shift;
  }
  EXPECT_EQ(Wheels, 5);
  EXPECT_EQ(Ups, 3);
  EXPECT_EQ(WheelDowns, 2);
  // The focused dial ignores a wheel turned over another control, or over bare window.
  Dial->SetFocus();
  Dial->SetValue(10);
  P.Wheel(Centre(Other), 120);
  // Window origin (40, 40) plus (280, 180) is bare window area, outside both the dial and the
  // label.
  P.Wheel({40 + 280, 40 + 180}, 120);
  EXPECT_EQ(Dial->Value(), 10);
  EXPECT_TRUE(Dial->Focused());
}

TEST_F(DialTest, CtrlRightClickResetsToTheDefault) {
  Dial->SetValue(40);
  P.Click(Centre(Dial), TMouseButton::Right);
  EXPECT_EQ(Dial->Value(), 40);
  // A plain right-click does nothing. With Ctrl it resets to DefaultValue, which starts at 0.
  // Every right press, with or without Ctrl, counts as a mouse-down.
  P.Click(Centre(Dial), TMouseButton::Right, ssCtrl);
  EXPECT_EQ(Dial->Value(), 0);
  Dial->DefaultValue = -25;
  P.Click(Centre(Dial), TMouseButton::Right, ssCtrl);
  EXPECT_EQ(Dial->Value(), -25);
  EXPECT_EQ(Downs, 3);
}

TEST_F(DialTest, VetoedPressChangesNothingButTakesTheFocus) {
  int Clicks = 0;
  Dial->OnClick = [&](TWidget*) { ++Clicks; };
  Dial->OnBeforeMouseDown = [](TWidget*, TMouseButton, TShiftState, int, int, bool& Continue) { Continue = false; };
  Other->SetFocus();
  Dial->SetValue(30);
  Changes.clear();
  // Neither the drag nor the reset changes the value or raises an event, yet the press still moves
  // the focus from Other to the dial.
  Drag(60);
  P.Click(Centre(Dial), TMouseButton::Right, ssCtrl);
  EXPECT_EQ(Dial->Value(), 30);
  EXPECT_TRUE(Changes.empty());
  EXPECT_EQ(Downs, 0);
  EXPECT_EQ(Clicks, 0);
  EXPECT_TRUE(Dial->Focused());
  Dial->OnBeforeMouseDown = nullptr;
  // 3 pixels count as 6 of 600 of the range 200, which is 2, so the value becomes 32. The release
  // is counted as a click.
  Drag(3);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Downs, 1);
  EXPECT_NEAR(Dial->Value(), 32, 1e-9);
}

TEST_F(DialTest, ValueWrittenWhileLoadingRaisesNoChange) {
  TklGuiStitchedDial D;
  int N = 0;
  D.OnChange = [&](TWidget*) { ++N; };
  D.ImageList = &EditorStitchedImages();
  // Writes between BeginLoad and Loaded raise no OnChange. Value 100 with a maximum of 200 on
  // strip 0 shows glyph 100, and the first write after loading raises exactly one change.
  D.BeginLoad();
  D.SetImageIndex(0);
  D.SetMax(200);
  D.SetValue(100);
  D.Loaded();
  EXPECT_EQ(N, 0);
  EXPECT_EQ(D.GlyphIndex(), 100);
  D.SetValue(101);
  EXPECT_EQ(N, 1);
}

// Turning the knob repaints the knob and nothing else, and the pixels show the new glyph.
TEST_F(DialTest, TurningTheDialRepaintsOnlyTheDial) {
  // Idle flushes pending painting, so Before is the settled picture.
  P.Idle();
  int OtherPaints = Other->PaintCount;
  TImage Before = W->Buffer();
  Drag(45);
  // Every rectangle painted in the last pass lies entirely inside the dial.
  for (const TRect& R : W->LastPainted()) EXPECT_TRUE(Dial->WindowRect().Intersect(R) == R);
  EXPECT_EQ(Other->PaintCount, OtherPaints);
  TImage After = W->Buffer();
  bool Changed = false;
  for (int Y = 0; Y < 200; ++Y)
    for (int X = 0; X < 300; ++X) {
      if (!Dial->WindowRect().Contains(X, Y)) ASSERT_EQ(Before.Pixel(X, Y), After.Pixel(X, Y)) << X << "," << Y;
      else Changed |= Before.Pixel(X, Y) != After.Pixel(X, Y);
    }
  EXPECT_TRUE(Changed);
  // 45 pixels count as 90 of 600 of the range 200, which is 30, so the dial shows glyph 130.
  EXPECT_EQ(Dial->GlyphIndex(), 130);
  // A full render must equal the buffer built from partial repaints.
  EXPECT_EQ(W->Render(), After);
}

}  // namespace
