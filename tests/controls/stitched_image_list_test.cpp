#include <gtest/gtest.h>

#include "klCanvas.h"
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
    EXPECT_EQ(S->Strip.Width(), Strips[I].Size);
    EXPECT_EQ(S->Strip.Height(), Strips[I].Size * Strips[I].Glyphs);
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

// At 200 % a glyph is the artwork drawn at twice the size, pixel for pixel, not the 100 % glyph
// enlarged; between 100 and 200 % it is reduced from that larger artwork.
TEST(StitchedImages, ZoomedWindowsDrawTheArtworkDrawnAtTwiceTheSize) {
  const TStitchedImageList& L = EditorStitchedImages();
  const struct {
    int Strip, Glyph;
    const char* Larger;
  } Cases[] = {{0, 0, "artwork/Dial200@2x.png"},
               {0, 137, "artwork/Dial200@2x.png"},
               {1, 200, "artwork/Dial200_Center@2x.png"},
               {2, 3, "artwork/Dial5@2x.png"},
               {3, 1, "artwork/Switch@2x.png"}};
  const TColor Ground = RGBA(40, 44, 52);
  for (auto C : Cases) {
    const TStitchedImage* S = L.Item(C.Strip);
    const int W = S->GlyphWidth(), H = S->GlyphHeight();
    TImage Zoomed(2 * W, 2 * H, Ground);
    TCanvas Z(Zoomed, 2.0);
    S->DrawGlyph(Z, C.Glyph, 0, 0);
    TImage Expected(2 * W, 2 * H, Ground);
    TCanvas E(Expected);
    E.DrawImage(TImage::FromResource(C.Larger), {0, C.Glyph * 2 * H, 2 * W, 2 * H}, 0, 0);
    int Different = 0;
    for (int Y = 0; Y < 2 * H; ++Y)
      for (int X = 0; X < 2 * W; ++X) Different += Zoomed.Pixel(X, Y) != Expected.Pixel(X, Y);
    EXPECT_EQ(Different, 0) << C.Larger << " glyph " << C.Glyph;

    // At 150 %: closer to the larger artwork reduced than to the 100 % glyph enlarged.
    auto At150 = [&](const TImage& From, int K) {
      TImage Out(W * 3 / 2, H * 3 / 2, Ground);
      TCanvas O(Out);
      O.DrawImage(From, {0, C.Glyph * K * H, K * W, K * H}, TRect{0, 0, Out.Width(), Out.Height()});
      return Out;
    };
    TImage Drawn(W * 3 / 2, H * 3 / 2, Ground);
    TCanvas D(Drawn, 1.5);
    S->DrawGlyph(D, C.Glyph, 0, 0);
    const TImage Reduced = At150(TImage::FromResource(C.Larger), 2), Enlarged = At150(S->Strip, 1);
    int FromLarger = 0, FromSmaller = 0;
    for (int Y = 0; Y < Drawn.Height(); ++Y)
      for (int X = 0; X < Drawn.Width(); ++X) {
        FromLarger += Drawn.Pixel(X, Y) == Reduced.Pixel(X, Y);
        FromSmaller += Drawn.Pixel(X, Y) == Enlarged.Pixel(X, Y);
      }
    EXPECT_EQ(FromLarger, Drawn.Width() * Drawn.Height()) << C.Larger << " glyph " << C.Glyph;
    EXPECT_LT(FromSmaller, FromLarger) << C.Larger << " glyph " << C.Glyph;
  }
}
