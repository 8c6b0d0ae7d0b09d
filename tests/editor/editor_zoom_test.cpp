// The editor zoomed for high-density screens: every control where its 100 % place puts it, text
// rasterised at the zoomed size, presses at zoomed positions reaching the same controls.
#include "EditorFixture.h"

#include <cmath>
#include <functional>
#include <set>

#include "klEditorHosting.h"
#include "klIniFile.h"

namespace {

const double kZooms[] = {1.25, 1.5, 1.75, 2.0};

int Scaled(int V, double Zoom) { return int(std::lround(V * Zoom)); }

void Walk(TWidget* W, const std::function<void(TWidget*)>& Visit) {
  for (auto& C : W->Children()) {
    Visit(C.get());
    Walk(C.get(), Visit);
  }
}

// A screen point of a widget's logical position, from its top-left corner.
TPoint ZoomedAt(TWidget* W, int X, int Y) { return W->Window()->LogicalToScreen(W->ToWindow({X, Y})); }

TEST_F(EditorFixture, ZoomedEveryControlIsItsPlaceTimesTheZoomRoundedOnceWithoutDrift) {
  for (const double Z : kZooms) {
    SCOPED_TRACE(Z);
    Editor->SetScale(Z);
    EXPECT_EQ(Editor->ScreenBounds().W, Scaled(708, Z));
    EXPECT_EQ(Editor->ScreenBounds().H, Scaled(552, Z));
    EXPECT_EQ(Editor->Buffer().Width(), Scaled(708, Z));
    int Checked = 0;
    Walk(Editor.get(), [&](TWidget* W) {
      const TRect L = W->WindowRect(), D = Editor->DeviceRect(L);
      // Edges, not sizes, are rounded: a row of neighbours keeps sharing its edges at any zoom.
      EXPECT_EQ(D.X, Scaled(L.X, Z));
      EXPECT_EQ(D.Y, Scaled(L.Y, Z));
      EXPECT_EQ(D.Right(), Scaled(L.Right(), Z));
      EXPECT_EQ(D.Bottom(), Scaled(L.Bottom(), Z));
      EXPECT_LE(std::abs(D.W - L.W * Z), 1.0);
      ++Checked;
    });
    EXPECT_GT(Checked, 50);
    // The layout itself does not move with the zoom: the note rows keep their 100 % places.
    for (int Row = 0; Row < 5; ++Row)
      EXPECT_EQ(Editor->Rows[Row].panNote->WindowRect(), (TRect{69, 54 + 91 * Row, 628, 85})) << "row " << Row + 1;
  }
}

TEST_F(EditorFixture, ZoomedPressesAtZoomedPositionsSetTheSameValues) {
  for (const double Z : kZooms) {
    SCOPED_TRACE(Z);
    Editor->SetScale(Z);
    for (int Row = 0; Row < 5; ++Row)
      for (TklSlider* S : {Editor->Rows[Row].sliderStart, Editor->Rows[Row].sliderEnd}) {
        const int Value = 200 + 150 * Row;
        const TPoint Logical{1 + RoundInt((S->Width() - 2) * Value / 1000.0), 12};
        P.Click(ZoomedAt(S, Logical.X, Logical.Y));
        EXPECT_NEAR(S->Value(), Value, 4) << "row " << Row + 1;
      }
    // The menu button opens the menu, drawn at the editor's zoom.
    P.Click(ZoomedAt(Editor->btnMenu, 13, 13));
    auto Levels = Editor->ddmMenu.OpenWindows();
    ASSERT_FALSE(Levels.empty());
    EXPECT_EQ(Levels.front()->Scale(), Z);
    Editor->ddmMenu.Close();
  }
}

// The menu button's three bars are pixel art: zoomed, they fill whole device pixels, so the glyph's
// square holds only the colours it holds at 100 %, never a smoothed mix of bar and face.
TEST_F(EditorFixture, ZoomedMenuGlyphStaysCrisp) {
  const TRect Glyph{5, 5, 16, 16};
  auto Colours = [&](double Z) {
    Editor->SetScale(Z);
    const TImage Img = Editor->Render();
    const TRect R = Editor->btnMenu->WindowRect();
    const TRect D = Editor->DeviceRect({R.X + Glyph.X, R.Y + Glyph.Y, Glyph.W, Glyph.H});
    std::set<TColor> Seen;
    for (int Y = D.Y; Y < D.Bottom(); ++Y)
      for (int X = D.X; X < D.Right(); ++X) Seen.insert(Img.Pixel(X, Y));
    return Seen;
  };
  const std::set<TColor> Plain = Colours(1.0);
  for (const double Z : kZooms) {
    SCOPED_TRACE(Z);
    for (const TColor C : Colours(Z)) EXPECT_TRUE(Plain.count(C)) << std::hex << C;
  }
  Editor->SetScale(1.0);
}

TEST_F(EditorFixture, ZoomedTextIsRasterisedAtTheZoomedSizeNotEnlarged) {
  for (const double Z : kZooms) {
    SCOPED_TRACE(Z);
    Editor->SetScale(Z);
    const TImage Zoomed = Editor->Render();
    Editor->SetScale(1.0);
    const TImage Plain = Editor->Render();
    Editor->SetScale(Z);
    // The heading's "Harmolo": enlarged pixels would repeat each source pixel over a block.
    const TRect L = Editor->lblName->WindowRect(), D = Editor->DeviceRect(L);
    int Differ = 0, Ink = 0;
    for (int Y = D.Y; Y < D.Bottom(); ++Y)
      for (int X = D.X; X < D.Right(); ++X) {
        const TColor Near = Plain.Pixel(std::min(int(X / Z), Plain.Width() - 1), std::min(int(Y / Z), Plain.Height() - 1));
        if (Zoomed.Pixel(X, Y) != Near) ++Differ;
        if (ColorR(Zoomed.Pixel(X, Y)) > 200) ++Ink;
      }
    EXPECT_GT(Ink, 100) << "the caption is drawn";
    EXPECT_GT(Differ, Ink / 4) << "the zoomed text is its own rendering";
    // Glyph edges at 200 % are as narrow as at 100 %: few pixels of partial coverage per stroke.
    if (Z == 2.0) {
      int PlainEdges = 0, ZoomEdges = 0;
      const TRect PL = L;
      auto Partial = [](TColor C) { return ColorR(C) > 60 && ColorR(C) < 200; };
      for (int Y = PL.Y; Y < PL.Bottom(); ++Y)
        for (int X = PL.X; X < PL.Right(); ++X) PlainEdges += Partial(Plain.Pixel(X, Y));
      for (int Y = D.Y; Y < D.Bottom(); ++Y)
        for (int X = D.X; X < D.Right(); ++X) ZoomEdges += Partial(Zoomed.Pixel(X, Y));
      // Enlarging would give four times the partial pixels; a sharp rendering about twice.
      EXPECT_LT(ZoomEdges, 3 * PlainEdges);
    }
  }
}

}  // namespace

TEST_F(EditorFixture, ZoomMenuStoresTheChoiceAsksTheHostForTheSizeAndRedraws) {
  const std::string Settings = BaseFolder() + "Settings.ini";
  ChooseMenu({"Lowest Octave", "0"});
  EXPECT_EQ(TIniFile(Settings).ReadInteger("Config", "Zoom", -1), -1) << "no key until a zoom is chosen";

  ChooseMenu({"Zoom", "200%"});
  EXPECT_EQ(Host.SizeWindows, (std::vector<std::pair<int, int>>{{1416, 1104}}));
  EXPECT_EQ(Editor->Scale(), 2.0);
  EXPECT_EQ(Editor->Buffer().Width(), 1416);
  EXPECT_EQ(Editor->Buffer().Height(), 1104);
  TVstRect* Rect = nullptr;
  ASSERT_EQ(Dispatch(vst::effEditGetRect, 0, 0, &Rect, 0), 1);
  EXPECT_EQ(Rect->right - Rect->left, 1416);
  EXPECT_EQ(Rect->bottom - Rect->top, 1104);
  EXPECT_EQ(TIniFile(Settings).ReadInteger("Config", "Zoom", -1), 200);
  EXPECT_EQ(TIniFile(Settings).ReadInteger("Config", "LowestOctave", -1), 0) << "the other keys stay";

  // A host that cannot resize: the window keeps its size, the choice is kept for the next opening.
  Host.ResizesWindows = false;
  ChooseMenu({"Zoom", "125%"});
  EXPECT_EQ(Editor->Scale(), 2.0);
  EXPECT_EQ(Editor->lblInfo->Caption(), "Zoom: takes effect when the editor is opened again");
  EXPECT_EQ(Plugin->Zoom(), 125);

  // Follow System: the screen's scale rounded to the nearest factor.
  Host.ResizesWindows = true;
  struct TCase {
    double Screen, Scale;
  } Cases[] = {{2.0, 2.0}, {1.3, 1.25}, {1.0, 1.0}, {3.0, 2.0}};
  for (const TCase& C : Cases) {
    P.SystemScaleValue = C.Screen;
    ChooseMenu({"Zoom", "Follow System"});
    EXPECT_EQ(Editor->Scale(), C.Scale) << C.Screen;
  }
  EXPECT_EQ(TIniFile(Settings).ReadInteger("Config", "Zoom", -1), 0);
  CloseEditor();
  Create();
  EXPECT_EQ(Plugin->Zoom(), 0) << "a new instance reads it";
}

// Opened again through the host's call with a zoom stored: the window is the zoomed layout, once.
TEST_F(EditorFixture, AStoredZoomOpensTheEditorAtItsSizeThroughTheHostsCall) {
  ChooseMenu({"Zoom", "200%"});
  CloseEditor();
  RegisterHarmoloEditor();
  void* const Parent = reinterpret_cast<void*>(uintptr_t{0x1234});
  ASSERT_EQ(Dispatch(vst::effEditOpen, 0, 0, Parent, 0), 1);
  TVstRect* Rect = nullptr;
  ASSERT_EQ(Dispatch(vst::effEditGetRect, 0, 0, &Rect, 0), 1);
  EXPECT_EQ(Rect->right - Rect->left, 1416);
  EXPECT_EQ(Rect->bottom - Rect->top, 1104);
  const std::vector<TWindow*>& Open = TDesktop::Get().Windows();
  ASSERT_FALSE(Open.empty());
  EXPECT_EQ(Open.front()->Width(), 708) << "the layout stays in its own units";
  EXPECT_EQ(Open.front()->Buffer().Width(), 1416);
  EXPECT_EQ(Open.front()->Buffer().Height(), 1104);
  Dispatch(vst::effEditClose, 0, 0, nullptr, 0);
}

// On a screen without room for the larger zooms the Zoom submenu offers only those that fit (a
// host's title bar and toolbar above the editor included), saying why of the others; Follow
// System takes the largest that fits, up to the screen's own scale.
TEST_F(EditorFixture, OnlyZoomsThatFitTheScreenAreOfferedAndFollowSystemTakesTheLargest) {
  struct TCase {
    TRect WorkArea;
    double System;
    std::vector<int> Offered;
    double Follow;
  };
  const TCase Cases[] = {
      {{0, 0, 1600, 1000}, 2.0, {100, 125, 150}, 1.5},
      {{0, 27, 1920, 1053}, 2.0, {100, 125, 150}, 1.5},  // a panel along the top of a 1080-line screen
      {{0, 0, 1280, 800}, 2.0, {100, 125}, 1.25},
      {{0, 0, 1600, 1200}, 2.0, {100, 125, 150, 175, 200}, 2.0},
      {{0, 0, 2560, 1600}, 1.5, {100, 125, 150, 175, 200}, 1.5},  // never above the screen's scale
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.WorkArea.W) + " x " + std::to_string(C.WorkArea.H));
    P.WorkAreaValue = C.WorkArea;
    P.SystemScaleValue = C.System;
    ChooseMenu({"Zoom", "Follow System"});
    EXPECT_EQ(Editor->Scale(), C.Follow);
    P.Click(At(Editor->btnMenu));
    std::vector<int> Offered;
    for (const auto& Item : Editor->ddmMain_Zoom->Items()) {
      if (Item->Tag <= 0) continue;
      if (Item->Enabled) Offered.push_back(Item->Tag);
      EXPECT_EQ(Item->Caption, std::to_string(Item->Tag) + (Item->Enabled ? "%" : "% (too large for this screen)"));
    }
    EXPECT_EQ(Offered, C.Offered);
    P.Key(vk::Escape);
  }
}

