/*
 * Lays out and draws text with stb_truetype, using fonts stored as resources; each font maps to
 * one of four faces, loaded once and kept. Text first passes through Shown, which handles &
 * accelerators, and then Advances gives fractional pen positions from advance widths and kerning.
 * Measuring rounds the last pen position up, while drawing places cached glyph masks at
 * quarter-pixel offsets. At a canvas scale other than 1, glyphs are rasterised at the device size
 * and drawn in device pixels, while the underline keeps logical positions. FitText and WrapText
 * shorten or break lines by measuring candidates.
 */
#include "klFont.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "klCommon.h"
#include "klResources.h"
#include "klStb.h"

namespace {

// Four horizontal positions per pixel: glyphs sit where the advances put them, not on whole pixels.
constexpr int kSubpixels = 4;

struct TFace {
  stbtt_fontinfo Info{};
  bool Loaded = false;
};

// Mask holds W×H coverage bytes, and XOff and YOff lead from the pen position on the baseline to
// the mask's top-left corner.
struct TGlyph {
  int W = 0, H = 0, XOff = 0, YOff = 0;
  std::vector<uint8_t> Mask;
};

const char* FaceResource(const TFont& F) {
  // Only the exact name Tahoma selects the DejaVu faces; any other name, empty included, gets Open
  // Sans.
  bool Tahoma = F.Name == "Tahoma";
  if (Tahoma) return F.Bold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf";
  return F.Bold ? "fonts/OpenSans-Bold.ttf" : "fonts/OpenSans-Regular.ttf";
}

const stbtt_fontinfo& Face(const TFont& F) {
  static std::map<std::string, TFace> Faces;
  const char* Name = FaceResource(F);
  // The map is keyed by resource name. On failure Loaded stays false, so a later call tries again
  // before throwing. stbtt_fontinfo keeps a pointer into R->Data, so that data must stay valid
  // while the face is in use.
  TFace& Fc = Faces[Name];
  if (!Fc.Loaded) {
    const klResource* R = klFindResource(Name);
    if (!R || !stbtt_InitFont(&Fc.Info, R->Data, stbtt_GetFontOffsetForIndex(R->Data, 0)))
      throw EklError(std::string("The font ") + Name + " cannot be loaded.");
    Fc.Loaded = true;
  }
  return Fc.Info;
}

// Px: the character height in device pixels (the font's size times the window's scale).
float Scale(const TFont& F, float Px) { return stbtt_ScaleForMappingEmToPixels(&Face(F), Px); }
float Scale(const TFont& F) { return Scale(F, float(F.Size)); }

const TGlyph& Glyph(const TFont& F, float Px, char32_t Cp, int Sub) {
  using TKey = std::tuple<std::string, int, char32_t, int>;
  // Never evicted: each face, size, codepoint and subpixel step keeps a mask, so a character can
  // have up to four masks per size.
  static std::map<TKey, TGlyph> Cache;
  // Sizes kept in 64ths of a pixel: every zoom's size is a key of its own.
  TKey Key{FaceResource(F), int(std::lround(Px * 64)), Cp, Sub};
  auto It = Cache.find(Key);
  if (It != Cache.end()) return It->second;
  const stbtt_fontinfo& Info = Face(F);
  // Sub steps of a quarter pixel, so Sub 3 shifts the outline right by 0.75 px.
  float S = Scale(F, Px), Shift = float(Sub) / kSubpixels;
  int X0, Y0, X1, Y1;
  int Index = stbtt_FindGlyphIndex(&Info, int(Cp));
  stbtt_GetGlyphBitmapBoxSubpixel(&Info, Index, S, S, Shift, 0, &X0, &Y0, &X1, &Y1);
  TGlyph G;
  G.W = X1 - X0;
  G.H = Y1 - Y0;
  G.XOff = X0;
  G.YOff = Y0;
  // Glyphs with no ink, such as a space, keep an empty mask, and both drawing paths skip them.
  if (G.W > 0 && G.H > 0) {
    G.Mask.assign(size_t(G.W) * size_t(G.H), 0);
    stbtt_MakeGlyphBitmapSubpixel(&Info, G.Mask.data(), G.W, G.H, G.W, S, S, Shift, 0, Index);
  }
  return Cache.emplace(Key, std::move(G)).first->second;
}

// The characters shown, and which of them (index) is underlined, or -1.
std::u32string Shown(const std::string& Text, TAmpersand Amp, int* Underline) {
  std::u32string In = Utf8ToCodepoints(Text), Out;
  *Underline = -1;
  if (Amp == TAmpersand::Literal) return In;
  for (size_t I = 0; I < In.size(); ++I) {
    if (In[I] == U'&' && I + 1 < In.size()) {
      ++I;
      if (In[I] != U'&' && *Underline < 0) *Underline = int(Out.size());
    }
    Out += In[I];
  }
  return Out;
}

// Pen positions of each character and the end, in pixels from the line's start.
std::vector<double> Advances(const TFont& F, const std::u32string& S, float Px) {
  const stbtt_fontinfo& Info = Face(F);
  float Sc = Scale(F, Px);
  std::vector<double> Pos(S.size() + 1, 0.0);
  double X = 0;
  for (size_t I = 0; I < S.size(); ++I) {
    Pos[I] = X;
    int Adv, Lsb;
    stbtt_GetCodepointHMetrics(&Info, int(S[I]), &Adv, &Lsb);
    X += double(Adv) * Sc;
    // Kerning with the next character is added after each advance, so Pos[I+1] already includes
    // the pair (I, I+1).
    if (I + 1 < S.size()) X += double(stbtt_GetCodepointKernAdvance(&Info, int(S[I]), int(S[I + 1]))) * Sc;
  }
  Pos[S.size()] = X;
  return Pos;
}

}  // namespace

std::u32string Utf8ToCodepoints(const std::string& S) {
  std::u32string Out;
  for (size_t I = 0; I < S.size();) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    // The lead byte fixes the length. An invalid lead byte, or a sequence cut short by the end of
    // the string, gives U+FFFD and moves on one byte. For example, C3 A9 has length 2 and decodes
    // to (3<<6)|0x29 = 0xE9.
    int Len = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
    if (Len == 0 || I + size_t(Len) > S.size()) { Out += U'\uFFFD'; ++I; continue; }
    char32_t Cp = Len == 1 ? C : Len == 2 ? (C & 0x1F) : Len == 3 ? (C & 0x0F) : (C & 0x07);
    for (int K = 1; K < Len; ++K) Cp = (Cp << 6) | (static_cast<unsigned char>(S[I + size_t(K)]) & 0x3F);
    Out += Cp;
    I += size_t(Len);
  }
  return Out;
}

std::string CodepointsToUtf8(const std::u32string& S) {
  std::string Out;
  for (char32_t C : S) {
    if (C < 0x80) Out += char(C);
    else if (C < 0x800) { Out += char(0xC0 | (C >> 6)); Out += char(0x80 | (C & 0x3F)); }
    else if (C < 0x10000) {
      Out += char(0xE0 | (C >> 12)); Out += char(0x80 | ((C >> 6) & 0x3F)); Out += char(0x80 | (C & 0x3F));
    } else {
      Out += char(0xF0 | (C >> 18)); Out += char(0x80 | ((C >> 12) & 0x3F));
      Out += char(0x80 | ((C >> 6) & 0x3F)); Out += char(0x80 | (C & 0x3F));
    }
  }
  return Out;
}

TFontMetrics FontMetrics(const TFont& F) {
  int Asc, Desc, Gap;
  stbtt_GetFontVMetrics(&Face(F), &Asc, &Desc, &Gap);
  float S = Scale(F);
  TFontMetrics M;
  M.Ascent = int(std::ceil(double(Asc) * S));
  // stb reports descent as negative, hence the minus sign. Ascent and descent are rounded up to
  // whole pixels at F.Size.
  M.Descent = int(std::ceil(double(-Desc) * S));
  M.LineHeight = M.Ascent + M.Descent + int(std::lround(double(Gap) * S));
  return M;
}

int MeasureText(const TFont& F, const std::string& Text, TAmpersand Amp) {
  int U;
  std::u32string S = Shown(Text, Amp, &U);
  // The small subtraction keeps a width that is whole except for floating-point noise, such as
  // 41.0000000001, at 41 instead of 42.
  return int(std::ceil(Advances(F, S, float(F.Size)).back() - 1e-6));
}

void DrawTextAt(TCanvas& C, const TFont& F, const std::string& Text, double X, int Y, TColor Color,
                TAmpersand Amp) {
  int Underline;
  std::u32string S = Shown(Text, Amp, &Underline);
  std::vector<double> Pos = Advances(F, S, float(F.Size));
  if (C.Scale() != 1.0) {
    // Rasterised at the device size, so zoomed text is as sharp as text at 100 %.
    const float Px = float(F.Size * C.Scale());
    const std::vector<double> DevPos = Advances(F, S, Px);
    const TPointF Start = C.DevicePoint(X, Y);
    // The baseline is rounded once, so every glyph in the line shares the same device row.
    const int Baseline = int(std::lround(Start.Y));
    for (size_t I = 0; I < S.size(); ++I) {
      double PX = Start.X + DevPos[I];
      int Whole = int(std::floor(PX));
      // For example, PX 10.6 gives Whole 10 and Sub 2, a 0.5 px shift.
      int Sub = int((PX - Whole) * kSubpixels);
      const TGlyph& G = Glyph(F, Px, S[I], Sub);
      if (!G.Mask.empty()) C.DrawDeviceMask(G.Mask.data(), G.W, G.H, G.W, Whole + G.XOff, Baseline + G.YOff, Color);
    }
  } else {
    for (size_t I = 0; I < S.size(); ++I) {
      double PX = X + Pos[I];
      int Whole = int(std::floor(PX));
      int Sub = int((PX - Whole) * kSubpixels);
      const TGlyph& G = Glyph(F, float(F.Size), S[I], Sub);
      if (!G.Mask.empty()) C.DrawMask(G.Mask.data(), G.W, G.H, G.W, Whole + G.XOff, Y + G.YOff, Color);
    }
  }
  if (Underline >= 0) {
    // The underline uses unscaled positions in local units. It is one unit thick and sits max(1,
    // Size/8) below the baseline: 1 at Size 12, 2 at Size 16.
    int L = int(std::floor(X + Pos[size_t(Underline)])), R = int(std::ceil(X + Pos[size_t(Underline) + 1]));
    C.FillRect({L, Y + std::max(1, F.Size / 8), std::max(1, R - L), 1}, Color);
  }
}

void DrawTextIn(TCanvas& C, const TFont& F, const std::string& Text, const TRect& Box, TColor Color,
                TTextAlign Align, TAmpersand Amp) {
  TFontMetrics M = FontMetrics(F);
  int W = MeasureText(F, Text, Amp);
  double X = Box.X;
  // Centring rounds down. Right alignment of text wider than the box starts left of the box, and
  // the clip below cuts it.
  if (Align == TTextAlign::Center) X = Box.X + std::floor((Box.W - W) / 2.0);
  else if (Align == TTextAlign::Right) X = Box.Right() - W;
  // The cap height is centred, so mixed-case words look centred in buttons.
  int Baseline = Box.Y + (Box.H + M.Ascent - M.Descent) / 2;
  C.Save();
  C.ClipRect(Box);
  DrawTextAt(C, F, Text, X, Baseline, Color, Amp);
  C.Restore();
}

namespace {
// Where the line's ink ends, in whole pixels from its start: the blank a last glyph's advance
// leaves beyond its ink, and the faint part of a last pixel, may stand outside a box without
// anything of the text being seen cut.
int InkWidth(const TFont& F, const std::string& Text, TAmpersand Amp) {
  int U;
  const std::u32string S = Shown(Text, Amp, &U);
  const std::vector<double> Pos = Advances(F, S, float(F.Size));
  const float Sc = Scale(F);
  double Right = 0;
  for (size_t I = 0; I < S.size(); ++I) {
    int X0, Y0, X1, Y1;
    stbtt_GetCodepointBitmapBox(&Face(F), int(S[I]), Sc, Sc, &X0, &Y0, &X1, &Y1);
    // Uses the pen position plus the right edge of the glyph's whole-pixel box, ignoring subpixel
    // shifts. Glyphs without ink do not extend the width.
    if (X1 > X0) Right = std::max(Right, Pos[I] + X1);
  }
  return int(std::floor(Right + 1e-6));
}
}  // namespace

std::string FitText(const TFont& F, const std::string& Text, int Width, TAmpersand Amp) {
  // Text that fits is returned unchanged; otherwise a word cut is tried first and a codepoint cut
  // after that. For example, "Open recent file" tries "Open recent…" and then "Open…".
  if (InkWidth(F, Text, Amp) <= Width) return Text;
  const std::string Ellipsis = "\u2026";
  // Back from the end, word by word: the blanks before a word end the text before it.
  for (size_t End = Text.rfind(' '); End != std::string::npos && End > 0; End = Text.rfind(' ', End - 1)) {
    size_t Stop = End;
    while (Stop > 0 && Text[Stop - 1] == ' ') --Stop;
    if (Stop == 0) break;
    std::string Try = Text.substr(0, Stop) + Ellipsis;
    if (InkWidth(F, Try, Amp) <= Width) return Try;
    // Restarting the search from the first blank of the run makes the next rfind find the space
    // before the previous word.
    End = Stop;
  }
  std::u32string C = Utf8ToCodepoints(Text);
  while (!C.empty() && InkWidth(F, CodepointsToUtf8(C) + Ellipsis, Amp) > Width) C.pop_back();
  return CodepointsToUtf8(C) + Ellipsis;
}

// Splits on CR, LF or CRLF, and then wraps each paragraph greedily by word with MeasureText. A
// word wider than Width stays on a line of its own, and an empty paragraph still yields an empty
// line. For example, "a\r\nb" gives "a" and "b".
std::vector<std::string> WrapText(const TFont& F, const std::string& Text, int Width) {
  std::vector<std::string> Lines;
  std::string Para;
  auto Flush = [&](const std::string& P) {
    std::string Line;
    size_t I = 0;
    while (I <= P.size()) {
      size_t Sp = P.find(' ', I);
      std::string Word = P.substr(I, Sp == std::string::npos ? std::string::npos : Sp - I);
      std::string Try = Line.empty() ? Word : Line + " " + Word;
      // The first word of a line is always taken, whatever its width.
      if (!Line.empty() && MeasureText(F, Try) > Width) { Lines.push_back(Line); Line = Word; }
      else Line = Try;
      if (Sp == std::string::npos) break;
      I = Sp + 1;
    }
    Lines.push_back(Line);
  };
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') continue;
    if (Text[I] == '\r' || Text[I] == '\n') { Flush(Para); Para.clear(); continue; }
    Para += Text[I];
  }
  Flush(Para);
  return Lines;
}

// Returns the character after the first & that is not part of "&&", with ASCII capitals lowered,
// or 0 if there is none. For example, "&File" gives f and "A && B" gives 0.
char32_t AcceleratorOf(const std::string& Caption) {
  std::u32string S = Utf8ToCodepoints(Caption);
  for (size_t I = 0; I + 1 < S.size(); ++I) {
    if (S[I] != U'&') continue;
    if (S[I + 1] == U'&') { ++I; continue; }
    char32_t C = S[I + 1];
    return (C >= U'A' && C <= U'Z') ? C - U'A' + U'a' : C;
  }
  return 0;
}
