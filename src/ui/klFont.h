// Text: the embedded faces, measuring and drawing one line, with a cache of rendered glyphs.
#pragma once
#include <string>
#include <vector>

#include "klCanvas.h"

// A font as the forms name it: "Segoe UI" (drawn with Open Sans) or "Tahoma" (drawn with DejaVu
// Sans), character height in pixels, regular or bold.
struct TFont {
  std::string Name = "Segoe UI";
  int Size = 12;
  bool Bold = false;
  friend bool operator==(const TFont&, const TFont&) = default;
};

enum class TTextAlign { Left, Center, Right };
// How "&" is shown: as it stands, or as the mark of an underlined accelerator ("&&" shows one "&").
enum class TAmpersand { Literal, Accelerator };

struct TFontMetrics {
  int Ascent = 0;   // pixels above the baseline
  int Descent = 0;  // pixels below it
  int LineHeight = 0;
};

TFontMetrics FontMetrics(const TFont& Font);
// Width in pixels of one line.
int MeasureText(const TFont& Font, const std::string& Text, TAmpersand Amp = TAmpersand::Literal);
// One line with its baseline at Y, starting at X.
void DrawTextAt(TCanvas& C, const TFont& Font, const std::string& Text, double X, int Y, TColor Color,
                TAmpersand Amp = TAmpersand::Literal);
// One line in a box: aligned across, centred vertically, clipped to the box.
void DrawTextIn(TCanvas& C, const TFont& Font, const std::string& Text, const TRect& Box, TColor Color,
                TTextAlign Align = TTextAlign::Left, TAmpersand Amp = TAmpersand::Literal);
// One line as it fits Width: the whole text when it fits, else its first words followed by an
// ellipsis (a single word too long for the line is cut before the ellipsis).
std::string FitText(const TFont& Font, const std::string& Text, int Width, TAmpersand Amp = TAmpersand::Literal);
// Lines broken at CR LF, LF or a lone CR (as Windows message boxes break them) and wrapped at blanks to fit Width.
std::vector<std::string> WrapText(const TFont& Font, const std::string& Text, int Width);
// The accelerator character of a caption ("&Back" gives 'b'), 0 when it has none.
char32_t AcceleratorOf(const std::string& Caption);

// UTF-8 helpers shared by the text widgets.
std::u32string Utf8ToCodepoints(const std::string& S);
std::string CodepointsToUtf8(const std::u32string& S);
