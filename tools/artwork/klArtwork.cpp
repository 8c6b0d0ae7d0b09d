// harmolo-artwork: draws the editor's artwork and writes it as PNG files into a folder
// (resources/artwork), from where the build embeds it. Shapes are drawn at four times the size
// and reduced, so their edges are smooth at the size shown. The knobs and switches are drawn a
// second time at twice the size ("@2x"), for editors shown at a zoom.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

#include "klCanvas.h"

namespace {

constexpr int kScale = 4;

// 16 x 16 dark grey tile with a staggered grid of perforations, dark holes with lighter rims;
// Size 2 draws the same tile at twice the size for zoomed editors.
TImage EditorBackground(int Size) {
  const int S = kScale * Size;
  TImage Big(16 * S, 16 * S, RGBA(32, 32, 32));
  TCanvas C(Big);
  // Two holes per tile, offset by half a tile both ways, so the grid is staggered when tiled.
  const std::pair<double, double> Holes[] = {{4, 4}, {12, 12}, {-4, 12}, {20, 12}, {12, -4}, {12, 20}};
  for (auto [X, Y] : Holes) {
    C.FillEllipse((X + 0.35) * S, (Y + 0.45) * S, 2.5 * S, 2.5 * S, RGBA(52, 52, 52));
    C.FillEllipse(X * S, Y * S, 2.1 * S, 2.1 * S, RGBA(0, 0, 0));
  }
  TImage Out = Big.Reduce(kScale);
  for (int Y = 0; Y < Out.Height(); ++Y)
    for (int X = 0; X < Out.Width(); ++X) Out.SetPixel(X, Y, Out.Pixel(X, Y) | 0xFF000000u);
  return Out;
}

// Three black bars on magenta, the transparent colour: exact pixels, no smoothing.
TImage Menu16() {
  TImage Img(16, 16, RGBA(255, 0, 255));
  TCanvas C(Img);
  for (int Row : {3, 7, 11}) C.FillRect({2, Row, 12, 2}, RGBA(0, 0, 0));
  return Img;
}


// Coverage of a pixel centre by a shape whose signed distance (negative inside) is D, in pixels.
double Coverage(double D) { return std::clamp(0.5 - D, 0.0, 1.0); }

void Put(TImage& Img, int X, int Y, TColor C, double Cov) {
  if (Cov <= 0 || X < 0 || Y < 0 || X >= Img.Width() || Y >= Img.Height()) return;
  TColor P = Img.Pixel(X, Y);
  TCanvas::Blend(P, C, int(std::lround(Cov * 255)));
  Img.SetPixel(X, Y, P);
}

// Angles are degrees clockwise from twelve o'clock, the way a knob is read.
double Rad(double Deg) { return Deg * 3.14159265358979323846 / 180; }
TPointF OnCircle(double CX, double CY, double R, double Deg) {
  return {CX + R * std::sin(Rad(Deg)), CY - R * std::cos(Rad(Deg))};
}

// A ring segment from A0 to A1 degrees with round ends, in one pass so translucent colours do
// not darken where pieces would overlap.
void Arc(TImage& Img, double CX, double CY, double R, double W, double A0, double A1, TColor C) {
  if (A1 < A0) std::swap(A0, A1);
  TPointF E0 = OnCircle(CX, CY, R, A0), E1 = OnCircle(CX, CY, R, A1);
  int Lo = int(CX - R - W), Hi = int(CX + R + W) + 1;
  for (int Y = int(CY - R - W); Y <= int(CY + R + W) + 1; ++Y)
    for (int X = Lo; X <= Hi; ++X) {
      double PX = X + 0.5, PY = Y + 0.5;
      double Ang = std::atan2(PX - CX, CY - PY) * 180 / 3.14159265358979323846;
      double D;
      if (Ang >= A0 && Ang <= A1) D = std::fabs(std::hypot(PX - CX, PY - CY) - R);
      else D = std::min(std::hypot(PX - E0.X, PY - E0.Y), std::hypot(PX - E1.X, PY - E1.Y));
      Put(Img, X, Y, C, Coverage(D - W / 2));
    }
}

// A disc shaded as a dome lit from the upper left: Light at the lit spot, Dark at the far rim.
void Dome(TImage& Img, double CX, double CY, double R, TColor Light, TColor Dark, double LX, double LY) {
  for (int Y = int(CY - R) - 1; Y <= int(CY + R) + 1; ++Y)
    for (int X = int(CX - R) - 1; X <= int(CX + R) + 1; ++X) {
      double PX = X + 0.5, PY = Y + 0.5;
      double T = std::clamp(std::hypot(PX - LX, PY - LY) / (R * 1.9), 0.0, 1.0);
      Put(Img, X, Y, MixColor(Light, Dark, int(T * 255)), Coverage(std::hypot(PX - CX, PY - CY) - R));
    }
}

void Disc(TImage& Img, double CX, double CY, double R, TColor C) { Dome(Img, CX, CY, R, C, C, CX, CY); }

constexpr double kSweep = 150;                     // the pointer turns from -150 (seven) to +150 (five)
constexpr TColor kArcBlue = RGBA(58, 150, 255);

// One 48 x 48 knob (times Size), drawn at kScale. From and To are the value arc's ends in degrees.
TImage Knob(double Pointer, double From, double To, int Size) {
  const double S = kScale * Size, C = 24 * S;
  TImage Big(48 * kScale * Size, 48 * kScale * Size, 0);
  // Track of the value arc, then the arc with a faint glow under it.
  Arc(Big, C, C, 20.5 * S, 3.2 * S, -kSweep, kSweep, RGBA(104, 110, 120, 120));
  if (std::fabs(To - From) > 1e-9) {
    Arc(Big, C, C, 20.5 * S, 5.5 * S, From, To, WithAlpha(kArcBlue, 45));
    Arc(Big, C, C, 20.5 * S, 2.6 * S, From, To, kArcBlue);
  }
  // Soft shadow under the knob, a bevelled rim, and the dome of its face.
  Disc(Big, C, C + 1.6 * S, 16.4 * S, RGBA(0, 0, 0, 50));
  Disc(Big, C, C + 0.9 * S, 15.6 * S, RGBA(0, 0, 0, 90));
  Dome(Big, C, C, 15.2 * S, RGBA(118, 122, 130), RGBA(18, 19, 22), C - 6 * S, C - 9 * S);
  Dome(Big, C, C, 13.9 * S, RGBA(74, 78, 86), RGBA(28, 30, 34), C - 4 * S, C - 6 * S);
  // The pointer: a white bar with a dark edge so it reads on the face at any angle.
  TCanvas Cv(Big);
  TPointF P0 = OnCircle(C, C, 4.8 * S, Pointer), P1 = OnCircle(C, C, 12.6 * S, Pointer);
  Cv.Line(P0.X, P0.Y + 0.5 * S, P1.X, P1.Y + 0.5 * S, 3.4 * S, RGBA(0, 0, 0, 90));
  Cv.Line(P0.X, P0.Y, P1.X, P1.Y, 2.4 * S, RGBA(246, 247, 250));
  return Big.Reduce(kScale);
}

// Count knobs stacked vertically; Centred arcs start at twelve o'clock.
TImage KnobStrip(int Count, bool Centred, int Size) {
  const int K = 48 * Size;
  TImage Strip(K, K * Count, 0);
  TCanvas C(Strip);
  for (int I = 0; I < Count; ++I) {
    double Pointer = -kSweep + 2 * kSweep * I / (Count - 1);
    C.DrawImage(Knob(Pointer, Centred ? 0 : -kSweep, Pointer, Size), 0, K * I);
  }
  return Strip;
}

// The power symbol on a rounded square, 24 x 24 (times Size): Face is the square, Mark the symbol.
TImage PowerGlyph(TColor Face, TColor Mark, bool Glow, int Size) {
  const double S = kScale * Size;
  const int Big24 = 24 * kScale * Size;
  TImage Big(Big24, Big24, 0);
  TCanvas C(Big);
  C.FillRoundRect(0.5 * S, 1.2 * S, 23 * S, 22.6 * S, 4.5 * S, RGBA(0, 0, 0, 70));
  C.FillRoundRect(0.5 * S, 0.5 * S, 23 * S, 22.6 * S, 4.5 * S, MixColor(Face, RGBA(0, 0, 0), 70));
  // A face lighter at the top, as if lit from above.
  TImage Face2(Big24, Big24, 0);
  TCanvas F(Face2);
  F.FillGradient({0, 0, Big24, Big24}, MixColor(Face, RGBA(255, 255, 255), 40), MixColor(Face, RGBA(0, 0, 0), 30));
  TImage Mask(Big24, Big24, 0);
  TCanvas M(Mask);
  M.FillRoundRect(1.5 * S, 1.5 * S, 21 * S, 20.6 * S, 3.6 * S, RGBA(255, 255, 255));
  for (int Y = 0; Y < Big.Height(); ++Y)
    for (int X = 0; X < Big.Width(); ++X) {
      TColor P = Big.Pixel(X, Y);
      TCanvas::Blend(P, Face2.Pixel(X, Y), ColorA(Mask.Pixel(X, Y)));
      Big.SetPixel(X, Y, P);
    }
  if (Glow) Arc(Big, 12 * S, 12.6 * S, 5.6 * S, 5 * S, -140, 140, WithAlpha(Mark, 60));
  Arc(Big, 12 * S, 12.6 * S, 5.6 * S, 2.1 * S, -140, 140, Mark);
  C.Line(12 * S, 5.2 * S, 12 * S, 11.6 * S, 2.1 * S, Mark);
  return Big.Reduce(kScale);
}

// Off above on, 24 x 48 (times Size).
TImage PowerStrip(TColor Grey, TColor Blue, TColor MarkOff, TColor MarkOn, int Size) {
  TImage Strip(24 * Size, 48 * Size, 0);
  TCanvas C(Strip);
  C.DrawImage(PowerGlyph(Grey, MarkOff, false, Size), 0, 0);
  C.DrawImage(PowerGlyph(Blue, MarkOn, true, Size), 0, 24 * Size);
  return Strip;
}

// A strip glyph by glyph, each compressed on its own, so the editor unpacks only the glyphs it
// shows where a single PNG would have to be decoded whole: "KLGLYPHS", then little-endian 32-bit
// glyph width, height and count, count + 1 offsets into the data after the table, and each
// glyph's pixels (bytes B, G, R, A, row by row) zlib-compressed.
void SaveGlyphs(const TImage& Strip, int Count, const std::string& Path) {
  const int W = Strip.Width(), H = Strip.Height() / Count;
  std::vector<uint8_t> Data;
  std::vector<uint32_t> Offsets{0};
  for (int I = 0; I < Count; ++I) {
    std::vector<uint8_t> Raw;
    for (int Y = I * H; Y < (I + 1) * H; ++Y)
      for (int X = 0; X < W; ++X) {
        const TColor C = Strip.Pixel(X, Y);
        Raw.insert(Raw.end(), {uint8_t(ColorB(C)), uint8_t(ColorG(C)), uint8_t(ColorR(C)), uint8_t(ColorA(C))});
      }
    uLongf Size = compressBound(uLong(Raw.size()));
    std::vector<uint8_t> Packed(Size);
    if (compress2(Packed.data(), &Size, Raw.data(), uLong(Raw.size()), 9) != Z_OK)
      throw std::runtime_error("cannot compress " + Path);
    Data.insert(Data.end(), Packed.begin(), Packed.begin() + long(Size));
    Offsets.push_back(uint32_t(Data.size()));
  }
  std::vector<uint8_t> Out{'K', 'L', 'G', 'L', 'Y', 'P', 'H', 'S'};
  auto Put = [&Out](uint32_t V) {
    for (int B = 0; B < 4; ++B) Out.push_back(uint8_t(V >> (8 * B)));
  };
  Put(uint32_t(W)), Put(uint32_t(H)), Put(uint32_t(Count));
  for (uint32_t O : Offsets) Put(O);
  Out.insert(Out.end(), Data.begin(), Data.end());
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) throw std::runtime_error("cannot write " + Path);
  const bool Written = std::fwrite(Out.data(), 1, Out.size(), F) == Out.size();
  if (std::fclose(F) != 0 || !Written) throw std::runtime_error("cannot write " + Path);
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: harmolo-artwork FOLDER\n");
    return 2;
  }
  std::string Dir = Argv[1];
  try {
    Menu16().SavePng(Dir + "/menu16.png");
    for (int Size : {1, 2}) {
      const std::string At = Size == 1 ? "" : "@2x";
      EditorBackground(Size).SavePng(Dir + "/EditorBackground" + At + ".png");
      SaveGlyphs(KnobStrip(201, false, Size), 201, Dir + "/Dial200" + At + ".glyphs");
      SaveGlyphs(KnobStrip(201, true, Size), 201, Dir + "/Dial200_Center" + At + ".glyphs");
      KnobStrip(5, false, Size).SavePng(Dir + "/Dial5" + At + ".png");
      PowerStrip(RGBA(96, 96, 96), RGBA(72, 116, 160), RGBA(190, 190, 190), RGBA(235, 244, 255), Size)
          .SavePng(Dir + "/Switch" + At + ".png");
      PowerStrip(RGBA(76, 76, 76), RGBA(63, 97, 131), RGBA(160, 160, 160), RGBA(225, 236, 248), Size)
          .SavePng(Dir + "/STITCHED_ONOFF_DARK" + At + ".png");
      PowerStrip(RGBA(111, 111, 111), RGBA(81, 130, 179), RGBA(226, 226, 226), RGBA(245, 250, 255), Size)
          .SavePng(Dir + "/STITCHED_ONOFF_BRIGHT" + At + ".png");
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "harmolo-artwork: %s\n", E.what());
    return 1;
  }
  return 0;
}
