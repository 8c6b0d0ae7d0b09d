/*
 * Tests the software canvas, the image type and the text helpers. Each test draws into a small
 * TImage with a known background and then checks single pixels, ink extents or measured widths
 * against exact values or narrow bounds. TCanvas draws onto the image it is given. It keeps a
 * Save/Restore stack of translation and clip, and can take a zoom factor. TImage supplies pixels,
 * PNG encoding and decoding, reduction and embedded resources. MeasureText, DrawTextIn, WrapText
 * and FitText work on a TFont. No test depends on another; each builds its own image and canvas.
 */
#include <gtest/gtest.h>

#include "klCanvas.h"
#include "klFont.h"

namespace {

// Both opaque. When white is drawn on black, the red channel alone shows how much of a pixel was
// covered: 0 for none, 255 for full.
const TColor kBlack = RGBA(0, 0, 0), kWhite = RGBA(255, 255, 255);

TEST(Canvas, FillRectCoversExactlyItsPixelsAndBlendsAlpha) {
  TImage Img(10, 10, kBlack);
  TCanvas C(Img);
  // Rectangles are X, Y, W, H, so {2, 3, 4, 5} covers columns 2 to 5 and rows 3 to 7. That makes
  // (5, 7) the last pixel inside, and (6, 7) and (5, 8) the first pixels outside.
  C.FillRect({2, 3, 4, 5}, kWhite);
  // Red at alpha 128 over opaque black gives 255 * 128 / 255 = 128 in red and an opaque result,
  // which is the RGBA(128, 0, 0) expected at (0, 0).
  C.FillRect({0, 0, 2, 2}, RGBA(255, 0, 0, 128));
  EXPECT_EQ(Img.Pixel(2, 3), kWhite);
  EXPECT_EQ(Img.Pixel(5, 7), kWhite);
  EXPECT_EQ(Img.Pixel(6, 7), kBlack);
  EXPECT_EQ(Img.Pixel(5, 8), kBlack);
  EXPECT_EQ(Img.Pixel(0, 0), RGBA(128, 0, 0));
}

TEST(Canvas, ClipStackLimitsDrawingAndRestores) {
  TImage Img(10, 10, kBlack);
  TCanvas C(Img);
  C.Save();
  C.Translate(2, 2);
  C.ClipRect({0, 0, 3, 3});
  // The clip is given after Translate(2, 2), so it covers image pixels 2 to 4 in each direction.
  // The oversized fill therefore paints exactly a 3 by 3 block.
  C.FillRect({-5, -5, 20, 20}, kWhite);
  C.Restore();
  // Restore removed both the translation and the clip, so this fill lands untranslated at (9, 9)
  // and is not cut off.
  C.FillRect({9, 9, 1, 1}, kWhite);
  EXPECT_EQ(Img.Pixel(2, 2), kWhite);
  EXPECT_EQ(Img.Pixel(4, 4), kWhite);
  EXPECT_EQ(Img.Pixel(5, 5), kBlack);
  EXPECT_EQ(Img.Pixel(1, 1), kBlack);
  EXPECT_EQ(Img.Pixel(9, 9), kWhite);
}

// Corners of a rounded rectangle are partly covered: anti-aliased, not jagged.
TEST(Canvas, RoundRectEdgesAreAntiAliased) {
  // Width 0 selects FillRoundRect; any other width strokes the outline with that width. Radius 40
  // is more than half of the 20 pixel height and still has to leave the edge midpoints crisp.
  struct TCase { double Radius, Width; };
  for (TCase K : {TCase{6, 0}, TCase{10, 1}, TCase{3.5, 2.5}, TCase{40, 0}}) {
    TImage Img(40, 30, kBlack);
    TCanvas C(Img);
    if (K.Width == 0) C.FillRoundRect(5, 5, 30, 20, K.Radius, kWhite);
    else C.StrokeRoundRect(5, 5, 30, 20, K.Radius, K.Width, kWhite);
    int Partial = 0;
    for (int Y = 0; Y < 30; ++Y)
      for (int X = 0; X < 40; ++X) {
        // Counts pixels that are neither untouched (0) nor fully covered (255). More than four
        // such pixels means the corners were blended rather than drawn as hard steps.
        int V = ColorR(Img.Pixel(X, Y));
        if (V > 0 && V < 255) ++Partial;
      }
    EXPECT_GT(Partial, 4) << K.Radius << " " << K.Width;
    EXPECT_EQ(Img.Pixel(0, 0), kBlack);
    // Straight edges on whole pixels are crisp.
    EXPECT_EQ(Img.Pixel(20, 5), kWhite) << K.Radius;
    EXPECT_EQ(Img.Pixel(20, 4), kBlack) << K.Radius;
    // (20, 15) is the centre of the rectangle, which spans 5 to 35 by 5 to 25. A fill covers it; a
    // stroke leaves it black.
    EXPECT_EQ(Img.Pixel(20, 15), K.Width == 0 ? kWhite : kBlack);
  }
}

TEST(Canvas, LineIsAntiAliasedAndSymmetric) {
  TImage Img(20, 20, kBlack);
  TCanvas C(Img);
  C.Line(2, 2, 17, 17, 1.5, kWhite);
  // (10, 10) lies on the diagonal from (2, 2) to (17, 17). (10, 11) and (11, 10) mirror each other
  // across that diagonal, so they must match and be only partly covered. (2, 15) is far from the
  // line.
  EXPECT_EQ(Img.Pixel(10, 10), kWhite);
  EXPECT_EQ(Img.Pixel(10, 11), Img.Pixel(11, 10));
  int V = ColorR(Img.Pixel(10, 11));
  EXPECT_GT(V, 0);
  EXPECT_LT(V, 255);
  EXPECT_EQ(Img.Pixel(2, 15), kBlack);
}

TEST(Canvas, ImagesBlendWithTheirAlphaAndClipAtEdges) {
  // The source is transparent except for opaque blue at (1, 1) and red at alpha 51 at (2, 1).
  TImage Src(4, 4, RGBA(255, 255, 255, 0));
  Src.SetPixel(1, 1, RGBA(0, 0, 255, 255));
  Src.SetPixel(2, 1, RGBA(255, 0, 0, 51));
  TImage Img(5, 5, kBlack);
  TCanvas C(Img);
  C.DrawImage(Src, 2, 2);
  C.DrawImage(Src, -1, -1);  // half outside
  // The first draw at (2, 2) puts the blue pixel at (3, 3) and the red one at (4, 3), where red
  // blends to 255 * 51 / 255 = 51. The draw at (-1, -1) puts the blue pixel at (0, 0); source
  // pixels at negative targets are dropped.
  EXPECT_EQ(Img.Pixel(3, 3), RGBA(0, 0, 255));
  EXPECT_EQ(Img.Pixel(4, 3), RGBA(51, 0, 0));
  EXPECT_EQ(Img.Pixel(0, 0), RGBA(0, 0, 255));
  // (2, 2) receives source (0, 0) from the first draw and source (3, 3) from the second. Both are
  // fully transparent, so the pixel stays black.
  EXPECT_EQ(Img.Pixel(2, 2), kBlack);
}

TEST(Image, PngRoundTripKeepsEveryPixel) {
  TImage Img(7, 5);
  for (int Y = 0; Y < 5; ++Y)
    for (int X = 0; X < 7; ++X) Img.SetPixel(X, Y, RGBA(X * 30, Y * 50, 200, 100 + X * 20));
  std::vector<uint8_t> Png = Img.EncodePng();
  EXPECT_EQ(TImage::DecodePng(Png.data(), Png.size()), Img);
}

TEST(Image, ReduceAveragesByCoverage) {
  TImage Big(4, 2, 0);
  Big.SetPixel(0, 0, RGBA(255, 255, 255));
  Big.SetPixel(1, 0, RGBA(255, 255, 255));
  // Reduce(2) turns each 2 by 2 block into one pixel. The first block holds two opaque white
  // pixels and two fully transparent ones. The result stays pure white, because transparent pixels
  // add no colour, and gets alpha 2/4 of 255, rounded to 128.
  TImage Small = Big.Reduce(2);
  ASSERT_EQ(Small.Width(), 2);
  EXPECT_EQ(Small.Pixel(0, 0), RGBA(255, 255, 255, 128));
  EXPECT_EQ(Small.Pixel(1, 0), 0u);
  EXPECT_EQ(Big.StripGlyph(1, 2).Pixel(0, 0), 0u);
}

// In Accelerator mode a single ampersand is not drawn and "&&" draws one "&". In Literal mode the
// ampersand is measured as a character. AcceleratorOf returns the letter after a single ampersand
// in lower case, and 0 when there is only a doubled one.
TEST(Text, MeasuresGrowWithSizeAndBoldAndAmpersandsFollowTheMode) {
  TFont Ui{"Segoe UI", 12, false}, Bold{"Segoe UI", 12, true}, Big{"Segoe UI", 24, false};
  int W = MeasureText(Ui, "Chord Setup");
  EXPECT_GT(W, 50);
  EXPECT_LT(W, 90);
  EXPECT_GT(MeasureText(Bold, "Chord Setup"), W);
  EXPECT_NEAR(MeasureText(Big, "Chord Setup"), 2 * W, 3);
  EXPECT_NE(MeasureText({"Tahoma", 12, false}, "Chord Setup"), W);
  EXPECT_EQ(MeasureText(Ui, "&Back", TAmpersand::Accelerator), MeasureText(Ui, "Back"));
  EXPECT_GT(MeasureText(Ui, "&Back", TAmpersand::Literal), MeasureText(Ui, "Back"));
  EXPECT_EQ(MeasureText(Ui, "A&&B", TAmpersand::Accelerator), MeasureText(Ui, "A&B"));
  EXPECT_EQ(AcceleratorOf("&Back"), U'b');
  EXPECT_EQ(AcceleratorOf("A&&B"), 0u);
}

// Ink lands inside the box in the right place for each alignment; the accelerator is underlined.
TEST(Text, DrawsAlignedInsideItsBox) {
  TFont Ui{"Segoe UI", 12, false};
  // Draws into the box {10, 2, 100, 20} and returns the leftmost and rightmost ink columns and the
  // lowest ink row. The threshold of 60 ignores faint anti-aliased fringes. If nothing is drawn,
  // the result stays at 1000, -1 and -1.
  auto InkSpan = [&](TTextAlign A, const char* Text, TAmpersand Amp) {
    TImage Img(120, 24, kBlack);
    TCanvas C(Img);
    DrawTextIn(C, Ui, Text, {10, 2, 100, 20}, kWhite, A, Amp);
    int L = 1000, R = -1, Bottom = -1;
    for (int Y = 0; Y < 24; ++Y)
      for (int X = 0; X < 120; ++X)
        if (ColorR(Img.Pixel(X, Y)) > 60) { L = std::min(L, X); R = std::max(R, X); Bottom = std::max(Bottom, Y); }
    return std::tuple{L, R, Bottom};
  };
  auto [LL, LR, LB] = InkSpan(TTextAlign::Left, "Back", TAmpersand::Literal);
  auto [CL, CR, CB] = InkSpan(TTextAlign::Center, "Back", TAmpersand::Literal);
  auto [RL, RR, RB] = InkSpan(TTextAlign::Right, "Back", TAmpersand::Literal);
  EXPECT_GE(LL, 10);
  EXPECT_LE(LL, 12);
  // The centre of the box is 10 + 100 / 2 = 60. Centred ink must be balanced around it to within 2
  // pixels.
  EXPECT_NEAR((CL + CR) / 2.0, 60, 2);
  // The box ends at column 109. Right-aligned ink may stop a few pixels short of that edge.
  EXPECT_GE(RR, 106);
  EXPECT_LE(RR, 110);
  // In Accelerator mode "&Back" draws as "Back" with an underline, which pushes its lowest ink row
  // below that of the plain text.
  auto [UL, UR, UB] = InkSpan(TTextAlign::Left, "&Back", TAmpersand::Accelerator);
  EXPECT_GT(UB, LB);  // the underline sits below the baseline
  (void)CB; (void)RB; (void)LR; (void)RL; (void)UL; (void)UR;
}

TEST(Text, SameTextSamePixelsFromTheCache) {
  TFont Ui{"Segoe UI", 13, true};
  TImage A(80, 20, kBlack), B(80, 20, kBlack);
  TCanvas CA(A), CB(B);
  // The same font, text and box drawn twice must give identical images, however the glyphs were
  // produced the second time.
  DrawTextIn(CA, Ui, "Preset", {0, 0, 80, 20}, kWhite);
  DrawTextIn(CB, Ui, "Preset", {0, 0, 80, 20}, kWhite);
  EXPECT_EQ(A, B);
}

TEST(Text, WrapsAtBlanksAndLineBreaks) {
  TFont Ui{"Segoe UI", 12, false};
  // The two line breaks in a row leave an empty line between the texts. At 400 pixels nothing else
  // wraps, so there are exactly three lines.
  auto Lines = WrapText(Ui, "Error saving preset.\r\n\r\n\"Disk full\"", 400);
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[1], "");
  // At 60 pixels the words must spread over several lines, and no line may be wider than the
  // limit.
  auto Narrow = WrapText(Ui, "one two three four five six", 60);
  EXPECT_GT(Narrow.size(), 2u);
  for (auto& L : Narrow) EXPECT_LE(MeasureText(Ui, L), 60);
}

// A line too long for its box ends at a word with an ellipsis, never cut mid-word; a text that
// fits (its last glyph's trailing blank may stand out) stays whole; a single word too long is cut
// before the ellipsis.
TEST(Text, ALineTooLongEndsAtAWordWithAnEllipsis) {
  const TFont Info{"Tahoma", 11, false};
  const std::string Notice = "Zoom: takes effect when the editor is opened again";
  struct TCase {
    std::string Text;
    int Width;
    std::string Shown;
  };
  // Widths 209 and 120 cut the notice after a whole word. Width 400 shows it whole. "Transpose"
  // stays whole one pixel under its own measured width. "Transposition" in 40 pixels has no word
  // break, so it is cut inside the word.
  const TCase Cases[] = {
      {Notice, 209, "Zoom: takes effect when the editor\u2026"},
      {Notice, 120, "Zoom: takes effect\u2026"},
      {Notice, 400, Notice},
      {"Transpose", MeasureText(Info, "Transpose") - 1, "Transpose"},
      {"Transposition", 40, "Trans\u2026"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text + " in " + std::to_string(C.Width));
    const std::string Shown = FitText(Info, C.Text, C.Width);
    EXPECT_EQ(Shown, C.Shown);
    if (Shown != C.Text) {
      // A shortened result may be at most one pixel wider than the box it was fitted to.
      EXPECT_LE(MeasureText(Info, Shown), C.Width + 1);
    }
  }
}

}  // namespace

namespace {

// The background tile must be 16 by 16 and fully opaque, with red between at most 4 and 40 to 56,
// and a fixed colour at its top right corner. The menu picture must consist only of black bars, on
// rows 3, 4, 7, 8, 11 and 12 between columns 2 and 13, and RGBA(255, 0, 255) everywhere else.
TEST(Artwork, EmbeddedPicturesHaveTheirSizesAndColours) {
  TImage Tile = TImage::FromResource("artwork/EditorBackground.png");
  ASSERT_EQ(Tile.Width(), 16);
  ASSERT_EQ(Tile.Height(), 16);
  int Lo = 255, Hi = 0;
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X) {
      Lo = std::min(Lo, ColorR(Tile.Pixel(X, Y)));
      Hi = std::max(Hi, ColorR(Tile.Pixel(X, Y)));
      EXPECT_EQ(ColorA(Tile.Pixel(X, Y)), 255);
    }
  EXPECT_LE(Lo, 4);
  EXPECT_GE(Hi, 40);
  EXPECT_LE(Hi, 56);
  EXPECT_EQ(Tile.Pixel(15, 0), RGBA(32, 32, 32));
  TImage Menu = TImage::FromResource("artwork/menu16.png");
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X) {
      bool Bar = X >= 2 && X <= 13 && (Y == 3 || Y == 4 || Y == 7 || Y == 8 || Y == 11 || Y == 12);
      EXPECT_EQ(Menu.Pixel(X, Y), Bar ? RGBA(0, 0, 0) : RGBA(255, 0, 255)) << X << "," << Y;
    }
}

// A zoomed canvas tiles the background from the tile drawn at twice the size: at 200 % its very
// pixels, tile after tile from the origin; at 150 % that tile reduced, not the small one enlarged.
TEST(Canvas, ZoomedTilesComeFromTheTileDrawnAtTwiceTheSize) {
  const TImage Tile = TImage::FromResource("artwork/EditorBackground.png");
  const TImage Large = TImage::FromResource("artwork/EditorBackground@2x.png");
  ASSERT_EQ(Large.Width(), 32);
  ASSERT_EQ(Large.Height(), 32);
  TImage Target(80, 80, kWhite);
  // The canvas has zoom 2.0, so the logical rectangle of 40 by 40 fills all 80 by 80 target
  // pixels.
  TCanvas C(Target, 2.0);
  C.TileImage(Tile, {0, 0, 40, 40}, "artwork/EditorBackground@2x.png");
  // At 200 % each target pixel is a pixel of the 32 by 32 large tile, repeated from the origin.
  // For example, target (45, 70) must equal Large(13, 6).
  for (int Y = 0; Y < 80; ++Y)
    for (int X = 0; X < 80; ++X) ASSERT_EQ(Target.Pixel(X, Y), Large.Pixel(X % 32, Y % 32)) << X << "," << Y;
  TImage Reduced(48, 48, kWhite), Enlarged(48, 48, kWhite);
  // At 150 % a logical 32 by 32 area covers 48 by 48 pixels. Tiling it from the reduced large tile
  // must give pixels that differ from tiling the enlarged small tile.
  TCanvas R(Reduced, 1.5), E(Enlarged, 1.5);
  R.TileImage(Tile, {0, 0, 32, 32}, "artwork/EditorBackground@2x.png");
  E.TileImage(Tile, {0, 0, 32, 32});
  EXPECT_FALSE(Reduced == Enlarged);
  // At 100 % the larger tile is never used.
  TImage Plain(32, 32, kWhite), Again(32, 32, kWhite);
  TCanvas P(Plain), A(Again);
  P.TileImage(Tile, {0, 0, 32, 32});
  // At the default zoom the large tile's name makes no difference to the result.
  A.TileImage(Tile, {0, 0, 32, 32}, "artwork/EditorBackground@2x.png");
  EXPECT_TRUE(Plain == Again);
}

}  // namespace
