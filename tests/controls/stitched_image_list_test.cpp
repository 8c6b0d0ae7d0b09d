#include <gtest/gtest.h>

#include "klStitchedImageList.h"

namespace {

TEST(StitchedImages, EditorStripsHaveTheirNamesGlyphCountsAndSizes) {
  const struct {
    const char* Name;
    int Glyphs, Size;
  } Strips[] = {{"Dial200", 201, 48}, {"Dial200_Center", 201, 48}, {"Dial5", 5, 48}, {"Switch", 2, 24}};
  const TStitchedImageList& L = EditorStitchedImages();
  ASSERT_EQ(L.Count(), 4);
  for (int I = 0; I < 4; ++I) {
    const TStitchedImage* S = L.Item(I);
    ASSERT_TRUE(S);
    EXPECT_EQ(S->DisplayName, Strips[I].Name);
    EXPECT_EQ(S->GlyphCount, Strips[I].Glyphs);
    EXPECT_EQ(S->Strip().Width(), Strips[I].Size);
    EXPECT_EQ(S->Strip().Height(), Strips[I].Size * Strips[I].Glyphs);
  }
  EXPECT_EQ(L.Item(4), nullptr);
  EXPECT_EQ(L.Item(-1), nullptr);
}

bool IsBlue(TColor C) { return ColorB(C) > ColorR(C) + 100 && ColorA(C) > 200; }

// The value arc: from seven o'clock on "Dial200", from twelve o'clock on "Dial200_Center".
TEST(StitchedImages, ValueArcsGrowFromTheirStart) {
  const TStitchedImageList& L = EditorStitchedImages();
  // Points on the arc at ten and at two o'clock.
  const int LX = 6, RX = 41, Y = 13;
  const struct {
    int Strip, Glyph;
    bool Left, Right;
  } Cases[] = {{0, 0, false, false},   {0, 200, true, true}, {0, 60, true, false}, {1, 0, true, false},
               {1, 100, false, false}, {1, 200, false, true}, {2, 4, true, true}};
  for (auto C : Cases) {
    TImage G = L.Item(C.Strip)->Glyph(C.Glyph);
    EXPECT_EQ(IsBlue(G.Pixel(LX, Y)), C.Left) << C.Strip << "/" << C.Glyph;
    EXPECT_EQ(IsBlue(G.Pixel(RX, Y)), C.Right) << C.Strip << "/" << C.Glyph;
    EXPECT_EQ(ColorA(G.Pixel(0, 0)), 0) << "corners stay transparent";
  }
}

}  // namespace
