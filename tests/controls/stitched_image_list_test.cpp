/*
 * Checks the editor's built-in stitched image strips. It tests their names, glyph counts and
 * sizes, the start of the value arcs in the dial art, and how glyphs are drawn through zoomed
 * canvases. Each strip stacks its glyphs vertically as squares as wide as the strip, so its height
 * is the width times the glyph count.
 */
#include <gtest/gtest.h>

#include <string>

#include "klCanvas.h"
#include "klResources.h"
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
  // Item gives null outside 0..Count-1.
  EXPECT_EQ(L.Item(4), nullptr);
  EXPECT_EQ(L.Item(-1), nullptr);
}

// Counts a pixel as arc colour when blue exceeds red by more than 100 and alpha is above 200.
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
  // On "Dial200" the empty glyph 0 has no arc, glyph 60 reaches ten o'clock only, and glyph 200
  // reaches both points. On the centred strip, 0 fills the left side, 100 neither and 200 the
  // right. Dial5's last glyph reaches both.
  for (auto C : Cases) {
    TImage G = L.Item(C.Strip)->Glyph(C.Glyph);
    EXPECT_EQ(IsBlue(G.Pixel(LX, Y)), C.Left) << C.Strip << "/" << C.Glyph;
    EXPECT_EQ(IsBlue(G.Pixel(RX, Y)), C.Right) << C.Strip << "/" << C.Glyph;
    EXPECT_EQ(ColorA(G.Pixel(0, 0)), 0) << "corners stay transparent";
  }
}

// At 200 % a glyph is the artwork drawn at twice the size, pixel for pixel, not the 100 % glyph
// enlarged; between 100 and 200 % it is reduced from that larger artwork.
TEST(StitchedImages, ZoomedWindowsDrawTheArtworkDrawnAtTwiceTheSize) {
  const TStitchedImageList& L = EditorStitchedImages();
  const struct {
    int Strip, Glyph;
    const char* Larger;
  } Cases[] = {{0, 0, "artwork/Dial200@2x.glyphs"},
               {0, 137, "artwork/Dial200@2x.glyphs"},
               {1, 200, "artwork/Dial200_Center@2x.glyphs"},
               {2, 3, "artwork/Dial5@2x.png"},
               {3, 1, "artwork/Switch@2x.png"}};
  const TColor Ground = RGBA(40, 44, 52);
  for (auto C : Cases) {
    const TStitchedImage* S = L.Item(C.Strip);
    const int W = S->GlyphWidth(), H = S->GlyphHeight();
    const std::string Name = C.Larger;
    const klResource* R = klFindResource(C.Larger);
    ASSERT_TRUE(R) << C.Larger;
    // The double-size art is a .glyphs resource read as a TStitchedImage, or a png cut into
    // GlyphCount glyphs; either way it must be exactly twice the glyph size.
    const TImage Larger = Name.ends_with(".glyphs") ? TStitchedImage(Name, R->Data, R->Size).Glyph(C.Glyph)
                                                    : TImage::FromResource(C.Larger).StripGlyph(C.Glyph, S->GlyphCount);
    ASSERT_EQ(Larger.Width(), 2 * W);
    ASSERT_EQ(Larger.Height(), 2 * H);
    // Drawn through a zoomed canvas at Percent, and what the larger or the 100 % glyph gives
    // spread over the same pixels.
    auto Draw = [&](int Percent) {
      // Integer sizes: a 48-pixel glyph at 150 % gives 72.
      TImage Out(W * Percent / 100, H * Percent / 100, Ground);
      TCanvas Canvas(Out, Percent / 100.0);
      S->DrawGlyph(Canvas, C.Glyph, 0, 0);
      return Out;
    };
    auto Spread = [&](const TImage& From, int Percent) {
      TImage Out(W * Percent / 100, H * Percent / 100, Ground);
      // An unscaled canvas stretches the whole source over the whole output, the plain resize the
      // zoomed drawing is compared against.
      TCanvas Canvas(Out);
      Canvas.DrawImage(From, {0, 0, From.Width(), From.Height()}, TRect{0, 0, Out.Width(), Out.Height()});
      return Out;
    };
    // Every drawn pixel must equal the reduced double-size art; at 200 % that is a same-size copy.
    // Fewer must equal the enlarged 100 % glyph, so the two paths differ.
    for (int Percent : {200, 150}) {
      const TImage Drawn = Draw(Percent), Reduced = Spread(Larger, Percent), Enlarged = Spread(S->Glyph(C.Glyph), Percent);
      int SameAsLarger = 0, SameAsEnlarged = 0;
      for (int Y = 0; Y < Drawn.Height(); ++Y)
        for (int X = 0; X < Drawn.Width(); ++X) {
          SameAsLarger += Drawn.Pixel(X, Y) == Reduced.Pixel(X, Y);
          SameAsEnlarged += Drawn.Pixel(X, Y) == Enlarged.Pixel(X, Y);
        }
      EXPECT_EQ(SameAsLarger, Drawn.Width() * Drawn.Height()) << C.Larger << " glyph " << C.Glyph << " at " << Percent;
      EXPECT_LT(SameAsEnlarged, SameAsLarger) << C.Larger << " glyph " << C.Glyph << " at " << Percent;
    }
  }
}

}  // namespace
