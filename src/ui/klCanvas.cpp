#include "klCanvas.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

inline int Div255(int X) { return (X + 128 + ((X + 128) >> 8)) >> 8; }
inline double Clamp01(double V) { return V < 0 ? 0 : (V > 1 ? 1 : V); }
inline int ToCoverage(double V) { return int(Clamp01(V) * 255.0 + 0.5); }

// Signed distance from P to a rounded rectangle given by centre, half size and radius.
double RoundRectDistance(double PX, double PY, double CX, double CY, double HW, double HH, double R) {
  double QX = std::fabs(PX - CX) - (HW - R), QY = std::fabs(PY - CY) - (HH - R);
  double OX = std::max(QX, 0.0), OY = std::max(QY, 0.0);
  double Outside = (OX > 0 && OY > 0) ? std::sqrt(OX * OX + OY * OY) : OX + OY;
  return Outside + std::min(std::max(QX, QY), 0.0) - R;
}

double SegmentDistance(double PX, double PY, double X0, double Y0, double X1, double Y1) {
  double DX = X1 - X0, DY = Y1 - Y0, L2 = DX * DX + DY * DY;
  double T = L2 > 0 ? Clamp01(((PX - X0) * DX + (PY - Y0) * DY) / L2) : 0;
  double EX = PX - (X0 + T * DX), EY = PY - (Y0 + T * DY);
  return std::sqrt(EX * EX + EY * EY);
}

}  // namespace

TCanvas::TCanvas(TImage& Target, double Scale)
    : FTarget(Target), FScale(Scale), FClip{0, 0, Target.Width(), Target.Height()} {}

int TCanvas::Dev(int V) const { return int(std::lround(double(V) * FScale)); }

TRect TCanvas::DeviceRect(const TRect& R) const {
  if (FScale == 1.0) return R.Offset(FOrigin.X, FOrigin.Y);
  const int L = Dev(R.X + FOrigin.X), T = Dev(R.Y + FOrigin.Y);
  return {L, T, Dev(R.Right() + FOrigin.X) - L, Dev(R.Bottom() + FOrigin.Y) - T};
}

void TCanvas::Save() { FStack.push_back({FOrigin, FClip}); }
void TCanvas::Restore() {
  if (FStack.empty()) return;
  FOrigin = FStack.back().Origin;
  FClip = FStack.back().Clip;
  FStack.pop_back();
}
void TCanvas::Translate(int DX, int DY) { FOrigin = {FOrigin.X + DX, FOrigin.Y + DY}; }
void TCanvas::ClipRect(const TRect& R) { FClip = FClip.Intersect(DeviceRect(R)); }
TRect TCanvas::ClipBounds() const {
  if (FScale == 1.0) return FClip.Offset(-FOrigin.X, -FOrigin.Y);
  // Every logical unit the device clip touches.
  const int L = int(std::floor(FClip.X / FScale)), T = int(std::floor(FClip.Y / FScale));
  const int R = int(std::ceil(FClip.Right() / FScale)), B = int(std::ceil(FClip.Bottom() / FScale));
  return TRect{L, T, R - L, B - T}.Offset(-FOrigin.X, -FOrigin.Y);
}

void TCanvas::BlendTranslucent(TColor& D, TColor S, int A) {
  int DA = ColorA(D), IA = 255 - A;
  int OA = A + Div255(DA * IA);
  if (OA <= 0) return;
  // Straight alpha over straight alpha; for an opaque target this is the usual mix.
  auto Ch = [&](int SC, int DC) { return (SC * A * 255 + DC * DA * IA + OA * 127) / (OA * 255); };
  D = RGBA(Ch(ColorR(S), ColorR(D)), Ch(ColorG(S), ColorG(D)), Ch(ColorB(S), ColorB(D)), OA);
}

// Blend(P[i], C, 255) along a run, with the source's share worked out once.
void TCanvas::BlendSpan(TColor* P, int N, TColor C) {
  const int A = Div255(ColorA(C) * 255);
  if (A <= 0) return;
  const int IA = 255 - A;
  const int SR = ColorR(C) * A + 127, SG = ColorG(C) * A + 127, SB = ColorB(C) * A + 127;
  int I = 0;
#if defined(__GNUC__)
  TColor Opaque = 0xFF000000u;
  for (int J = 0; J < N; ++J) Opaque &= P[J];
  if (std::endian::native == std::endian::little && ColorA(Opaque) == 255) {
    // Over an opaque run: four pixels at a time, a byte per 16-bit lane (memory order B, G, R, A).
    // The alpha byte mixes as a source byte of 255 does and stays 255. X / 255 is
    // (X + 1 + (X >> 8)) >> 8 for every X up to 255 * 255 + 127, so the bytes are exactly those
    // of the one-pixel mix below.
    using TBytes = uint8_t __attribute__((vector_size(16)));
    using TLanes = uint16_t __attribute__((vector_size(32)));
    const uint16_t SA = uint16_t(255 * A + 127), B = uint16_t(SB), G = uint16_t(SG), R = uint16_t(SR);
    const TLanes Src = {B, G, R, SA, B, G, R, SA, B, G, R, SA, B, G, R, SA};
    const uint16_t Keep = uint16_t(IA);
    for (; I + 4 <= N; I += 4) {
      TBytes D;
      std::memcpy(&D, P + I, sizeof D);
      TLanes X = __builtin_convertvector(D, TLanes) * Keep + Src;
      X = (X + 1 + (X >> 8)) >> 8;
      D = __builtin_convertvector(X, TBytes);
      std::memcpy(P + I, &D, sizeof D);
    }
  }
#endif
  for (; I < N; ++I) {
    const TColor D = P[I];
    if (ColorA(D) != 255) {
      Blend(P[I], C, 255);
      continue;
    }
    P[I] = RGBA((SR + ColorR(D) * IA) / 255, (SG + ColorG(D) * IA) / 255, (SB + ColorB(D) * IA) / 255, 255);
  }
}

void TCanvas::FillRect(const TRect& R, TColor C) {
  TRect T = DeviceRect(R).Intersect(FClip);
  if (T.Empty()) return;
  for (int Y = T.Y; Y < T.Bottom(); ++Y) {
    TColor* P = FTarget.Row(Y);
    if (ColorA(C) == 255) std::fill(P + T.X, P + T.Right(), C);
    else for (int X = T.X; X < T.Right(); ++X) Blend(P[X], C, 255);
  }
}

void TCanvas::FillGradient(const TRect& R, TColor Top, TColor Bottom) {
  // One step per device row, so the gradient stays smooth at any scale.
  const TRect D = DeviceRect(R);
  Save();
  const TPoint O = FOrigin;
  const double S = FScale;
  FOrigin = {};
  FScale = 1.0;
  for (int Y = 0; Y < D.H; ++Y)
    FillRect({D.X, D.Y + Y, D.W, 1}, MixColor(Top, Bottom, D.H > 1 ? Y * 255 / (D.H - 1) : 0));
  FOrigin = O;
  FScale = S;
  Restore();
}

// Visits every pixel of the local box, Coverage(pixel centre x, y) gives 0..1. Inside(pixel centre
// y) gives the half width of the row's span around CentreX where the coverage is known to be Fill
// (1 or 0), or a negative number: that span is filled (or skipped) without asking Coverage.
template <class Cov, class Span>
void TCanvas::Shape(double X0, double Y0, double X1, double Y1, TColor C, Cov Coverage, double CentreX, Span Inside,
                    bool Fill) {
  const TPoint O = ShapeOrigin();
  TRect Box{int(std::floor(X0)) - 1, int(std::floor(Y0)) - 1, 0, 0};
  Box.W = int(std::ceil(X1)) + 1 - Box.X;
  Box.H = int(std::ceil(Y1)) + 1 - Box.Y;
  TRect T = Box.Offset(O.X, O.Y).Intersect(FClip);
  for (int Y = T.Y; Y < T.Bottom(); ++Y) {
    TColor* P = FTarget.Row(Y);
    double PY = Y - O.Y + 0.5;
    // Pixels whose centres lie within the row's known span, in target coordinates.
    int SpanL = T.Right(), SpanR = T.Right();
    const double Half = Inside(PY);
    if (Half >= 0) {
      SpanL = std::clamp(int(std::ceil(CentreX - Half - 0.5)) + O.X, T.X, T.Right());
      SpanR = std::clamp(int(std::floor(CentreX + Half - 0.5)) + 1 + O.X, SpanL, T.Right());
    }
    auto Edge = [&](int From, int To) {
      for (int X = From; X < To; ++X) {
        int A = ToCoverage(Coverage(X - O.X + 0.5, PY));
        if (A) Blend(P[X], C, A);
      }
    };
    Edge(T.X, SpanL);
    if (Fill) {
      if (ColorA(C) == 255) std::fill(P + SpanL, P + SpanR, C);
      else BlendSpan(P + SpanL, SpanR - SpanL, C);
    }
    Edge(SpanR, T.Right());
  }
}

template <class Cov>
void TCanvas::Shape(double X0, double Y0, double X1, double Y1, TColor C, Cov Coverage) {
  Shape(X0, Y0, X1, Y1, C, Coverage, 0.0, [](double) { return -1.0; }, false);
}

namespace {
// The half width, at pixel-centre height PY, of the row's part where a rounded rectangle's
// distance is certainly at most -Depth (deeper inside than Depth), or a negative number. In the
// rectangle's cross (outside the corner squares) the distance is that of the plain rectangle; a
// pixel's margin keeps rounding of the exact test away from the edge.
double RoundRectInterior(double PY, double CY, double HW, double HH, double R, double Depth) {
  constexpr double kMargin = 1;
  const double DY = std::fabs(PY - CY), In = Depth + kMargin;
  if (DY <= HH - std::max(R, In)) return HW - In;
  if (DY <= HH - In) return HW - std::max(R, In);
  return -1;
}
}  // namespace

void TCanvas::FillRoundRect(double X, double Y, double W, double H, double Radius, TColor C) {
  if (W <= 0 || H <= 0) return;
  if (FScale != 1.0) {
    const TPointF P = DevicePoint(X, Y);
    X = P.X, Y = P.Y, W *= FScale, H *= FScale, Radius *= FScale;
  }
  double R = std::clamp(Radius, 0.0, std::min(W, H) / 2);
  double CX = X + W / 2, CY = Y + H / 2;
  Shape(
      X, Y, X + W, Y + H, C, [&](double PX, double PY) { return 0.5 - RoundRectDistance(PX, PY, CX, CY, W / 2, H / 2, R); },
      CX, [&](double PY) { return RoundRectInterior(PY, CY, W / 2, H / 2, R, 0.5); }, true);
}

void TCanvas::StrokeRoundRect(double X, double Y, double W, double H, double Radius, double Width, TColor C) {
  if (W <= 0 || H <= 0 || Width <= 0) return;
  if (FScale != 1.0) {
    const TPointF P = DevicePoint(X, Y);
    X = P.X, Y = P.Y, W *= FScale, H *= FScale, Radius *= FScale, Width *= FScale;
  }
  double R = std::clamp(Radius, 0.0, std::min(W, H) / 2);
  double CX = X + W / 2, CY = Y + H / 2;
  double IW = W / 2 - Width, IH = H / 2 - Width, IR = std::max(R - Width, 0.0);
  const bool Hollow = IW > 0 && IH > 0;
  // Deep inside the inner outline both coverages are 1: nothing to draw there.
  Shape(
      X, Y, X + W, Y + H, C,
      [&](double PX, double PY) {
        double Outer = Clamp01(0.5 - RoundRectDistance(PX, PY, CX, CY, W / 2, H / 2, R));
        double Inner = Hollow ? Clamp01(0.5 - RoundRectDistance(PX, PY, CX, CY, IW, IH, std::min(IR, std::min(IW, IH)))) : 0;
        return Outer - Inner;
      },
      CX, [&](double PY) { return Hollow ? RoundRectInterior(PY, CY, IW, IH, std::min(IR, std::min(IW, IH)), 0.5) : -1.0; },
      false);
}

void TCanvas::FillEllipse(double CX, double CY, double RX, double RY, TColor C) {
  if (RX <= 0 || RY <= 0) return;
  if (FScale != 1.0) {
    const TPointF P = DevicePoint(CX, CY);
    CX = P.X, CY = P.Y, RX *= FScale, RY *= FScale;
  }
  Shape(CX - RX, CY - RY, CX + RX, CY + RY, C, [&](double PX, double PY) {
    double NX = (PX - CX) / RX, NY = (PY - CY) / RY;
    double L = std::sqrt(NX * NX + NY * NY);
    // Distance in pixels, close enough for the gentle ellipses the toolkit draws.
    return 0.5 - (L - 1) * std::min(RX, RY);
  });
}

void TCanvas::Line(double X0, double Y0, double X1, double Y1, double Width, TColor C) {
  if (FScale != 1.0) {
    const TPointF A = DevicePoint(X0, Y0), B = DevicePoint(X1, Y1);
    X0 = A.X, Y0 = A.Y, X1 = B.X, Y1 = B.Y, Width *= FScale;
  }
  double H = Width / 2;
  Shape(std::min(X0, X1) - H, std::min(Y0, Y1) - H, std::max(X0, X1) + H, std::max(Y0, Y1) + H, C,
        [&](double PX, double PY) { return H + 0.5 - SegmentDistance(PX, PY, X0, Y0, X1, Y1); });
}

void TCanvas::Polyline(const std::vector<TPointF>& Pts0, double Width, TColor C) {
  if (Pts0.size() < 2) return;
  std::vector<TPointF> Scaled;
  if (FScale != 1.0) {
    for (const TPointF& P : Pts0) Scaled.push_back(DevicePoint(P.X, P.Y));
    Width *= FScale;
  }
  const std::vector<TPointF>& Pts = FScale != 1.0 ? Scaled : Pts0;
  double H = Width / 2, L = Pts[0].X, T = Pts[0].Y, R = L, B = T;
  for (auto& P : Pts) { L = std::min(L, P.X); T = std::min(T, P.Y); R = std::max(R, P.X); B = std::max(B, P.Y); }
  // One pass with the nearest segment, so joints are not blended twice.
  Shape(L - H, T - H, R + H, B + H, C, [&](double PX, double PY) {
    double D = 1e9;
    for (size_t I = 1; I < Pts.size(); ++I)
      D = std::min(D, SegmentDistance(PX, PY, Pts[I - 1].X, Pts[I - 1].Y, Pts[I].X, Pts[I].Y));
    return H + 0.5 - D;
  });
}

void TCanvas::FillConvexPolygon(const std::vector<TPointF>& Pts0, TColor C) {
  if (Pts0.size() < 3) return;
  std::vector<TPointF> Scaled;
  if (FScale != 1.0)
    for (const TPointF& P : Pts0) Scaled.push_back(DevicePoint(P.X, P.Y));
  const std::vector<TPointF>& Pts = FScale != 1.0 ? Scaled : Pts0;
  double L = Pts[0].X, T = Pts[0].Y, R = L, B = T, Area = 0;
  for (size_t I = 0; I < Pts.size(); ++I) {
    auto& P = Pts[I];
    auto& N = Pts[(I + 1) % Pts.size()];
    L = std::min(L, P.X); T = std::min(T, P.Y); R = std::max(R, P.X); B = std::max(B, P.Y);
    Area += P.X * N.Y - N.X * P.Y;
  }
  double Sign = Area > 0 ? 1 : -1;
  Shape(L, T, R, B, C, [&](double PX, double PY) {
    double D = -1e9;
    for (size_t I = 0; I < Pts.size(); ++I) {
      auto& P = Pts[I];
      auto& N = Pts[(I + 1) % Pts.size()];
      double EX = N.X - P.X, EY = N.Y - P.Y, Len = std::sqrt(EX * EX + EY * EY);
      if (Len <= 0) continue;
      D = std::max(D, Sign * ((PX - P.X) * EY - (PY - P.Y) * EX) / Len);
    }
    return 0.5 - D;
  });
}

void TCanvas::DrawImage(const TImage& Img, int X, int Y, int Opacity) {
  DrawImage(Img, {0, 0, Img.Width(), Img.Height()}, X, Y, Opacity);
}

void TCanvas::DrawImage(const TImage& Img, const TRect& Src0, int X, int Y, int Opacity) {
  TRect Src = Src0.Intersect({0, 0, Img.Width(), Img.Height()});
  X += Src.X - Src0.X;
  Y += Src.Y - Src0.Y;
  if (FScale != 1.0) {
    ScaledImage(Img, Src, DeviceRect({X, Y, Src.W, Src.H}), Opacity);
    return;
  }
  TRect T = TRect{X, Y, Src.W, Src.H}.Offset(FOrigin.X, FOrigin.Y).Intersect(FClip);
  int SX = Src.X + (T.X - (X + FOrigin.X)), SY = Src.Y + (T.Y - (Y + FOrigin.Y));
  for (int J = 0; J < T.H; ++J) {
    const TColor* S = Img.Row(SY + J) + SX;
    TColor* D = FTarget.Row(T.Y + J) + T.X;
    // A fully opaque row at full opacity is a plain copy.
    TColor All = 0xFF000000u;
    if (Opacity == 255)
      for (int I = 0; I < T.W; ++I) All &= S[I];
    if (Opacity == 255 && (All & 0xFF000000u) == 0xFF000000u) std::copy(S, S + T.W, D);
    else for (int I = 0; I < T.W; ++I) Blend(D[I], S[I], Opacity);
  }
}

void TCanvas::DrawImage(const TImage& Img, const TRect& Src0, const TRect& Dst, int Opacity) {
  if (Src0.W == Dst.W && Src0.H == Dst.H) {
    DrawImage(Img, Src0, Dst.X, Dst.Y, Opacity);
    return;
  }
  const TRect Src = Src0.Intersect({0, 0, Img.Width(), Img.Height()});
  if (Src.W != Src0.W || Src.H != Src0.H) return;  // only whole parts of the picture are spread
  ScaledImage(Img, Src, DeviceRect(Dst), Opacity);
}

void TCanvas::TileImage(const TImage& Img, const TRect& R) { TileImage(Img, R, nullptr); }

void TCanvas::TileImage(const TImage& Img, const TRect& R, const char* LargerResource) {
  if (Img.Empty()) return;
  const int W = Img.Width(), H = Img.Height();
  TImage Larger;
  if (FScale != 1.0 && LargerResource) {
    try {
      Larger = TImage::FromResource(LargerResource);
    } catch (const std::exception&) {
      // Without it the tile is enlarged: softer, never missing.
    }
    if (Larger.Width() != 2 * W || Larger.Height() != 2 * H) Larger = TImage();
  }
  Save();
  ClipRect(R);
  TRect C = ClipBounds();
  // Tiles stay anchored to the local origin, so partial repaints line up.
  int X0 = R.X + ((C.X - R.X) / W) * W;
  int Y0 = R.Y + ((C.Y - R.Y) / H) * H;
  for (int Y = Y0; Y < C.Bottom(); Y += H)
    for (int X = X0; X < C.Right(); X += W) {
      if (Larger.Empty()) DrawImage(Img, X, Y);
      else DrawImage(Larger, TRect{0, 0, 2 * W, 2 * H}, TRect{X, Y, W, H});
    }
  Restore();
}

void TCanvas::DrawMask(const uint8_t* Mask, int W, int H, int Stride, int X, int Y, TColor C) {
  if (FScale == 1.0) {
    DrawDeviceMask(Mask, W, H, Stride, X + FOrigin.X, Y + FOrigin.Y, C);
    return;
  }
  // A mask has no finer version: each of its pixels covers its device rectangle.
  for (int J = 0; J < H; ++J)
    for (int I = 0; I < W; ++I) {
      const uint8_t M = Mask[size_t(J) * size_t(Stride) + size_t(I)];
      if (!M) continue;
      const TRect D = DeviceRect({X + I, Y + J, 1, 1});
      std::vector<uint8_t> Block(size_t(std::max(D.W * D.H, 0)), M);
      DrawDeviceMask(Block.data(), D.W, D.H, D.W, D.X, D.Y, C);
    }
}

void TCanvas::DrawDeviceMask(const uint8_t* Mask, int W, int H, int Stride, int X, int Y, TColor C) {
  TRect T = TRect{X, Y, W, H}.Intersect(FClip);
  int MX = T.X - X, MY = T.Y - Y;
  int SA = ColorA(C);
  for (int J = 0; J < T.H; ++J) {
    const uint8_t* M = Mask + size_t(MY + J) * size_t(Stride) + size_t(MX);
    TColor* D = FTarget.Row(T.Y + J) + T.X;
    for (int I = 0; I < T.W; ++I) {
      int A = Div255(M[I] * SA);
      if (!A) continue;
      // Mixed in squared (roughly linear) light and brought back with a square root.
      auto Ch = [A](int S, int Dst) {
        int V = (S * S * A + Dst * Dst * (255 - A) + 127) / 255;
        return int(std::sqrt(double(V)) + 0.5);
      };
      TColor Old = D[I];
      D[I] = RGBA(Ch(ColorR(C), ColorR(Old)), Ch(ColorG(C), ColorG(Old)), Ch(ColorB(C), ColorB(Old)),
                  std::max(ColorA(Old), A));
    }
  }
}

// Each device pixel takes the source's area under it (box filter on reduction, bilinear on enlargement).
void TCanvas::ScaledImage(const TImage& Img, const TRect& Src, const TRect& Dst, int Opacity) {
  if (Src.Empty() || Dst.Empty()) return;
  const TRect T = Dst.Intersect(FClip);
  const double KX = double(Src.W) / Dst.W, KY = double(Src.H) / Dst.H;
  auto Sample = [&](double SX, double SY) {
    // Bilinear between the four nearest pixels of the source rectangle, in premultiplied light.
    SX = std::clamp(SX - 0.5, 0.0, double(Src.W - 1));
    SY = std::clamp(SY - 0.5, 0.0, double(Src.H - 1));
    const int X0 = int(SX), Y0 = int(SY), X1 = std::min(X0 + 1, Src.W - 1), Y1 = std::min(Y0 + 1, Src.H - 1);
    const double FX = SX - X0, FY = SY - Y0;
    double Acc[4] = {0, 0, 0, 0};
    auto Add = [&](int PX, int PY, double Wt) {
      const TColor P = Img.Pixel(Src.X + PX, Src.Y + PY);
      const double A = ColorA(P) * Wt;
      Acc[0] += A;
      Acc[1] += ColorR(P) * A;
      Acc[2] += ColorG(P) * A;
      Acc[3] += ColorB(P) * A;
    };
    Add(X0, Y0, (1 - FX) * (1 - FY));
    Add(X1, Y0, FX * (1 - FY));
    Add(X0, Y1, (1 - FX) * FY);
    Add(X1, Y1, FX * FY);
    return std::array<double, 4>{Acc[0], Acc[1], Acc[2], Acc[3]};
  };
  // Reductions average a grid of samples per device pixel; enlargements take one.
  const int N = std::max(1, int(std::ceil(std::max(KX, KY))));
  for (int Y = T.Y; Y < T.Bottom(); ++Y) {
    TColor* D = FTarget.Row(Y);
    for (int X = T.X; X < T.Right(); ++X) {
      double A = 0, R = 0, G = 0, B = 0;
      for (int J = 0; J < N; ++J)
        for (int I = 0; I < N; ++I) {
          auto V = Sample((X - Dst.X + (I + 0.5) / N) * KX, (Y - Dst.Y + (J + 0.5) / N) * KY);
          A += V[0], R += V[1], G += V[2], B += V[3];
        }
      if (A <= 0) continue;
      auto Ch = [A](double V) { return int(std::clamp(V / A + 0.5, 0.0, 255.0)); };
      const TColor P = RGBA(Ch(R), Ch(G), Ch(B), int(std::clamp(A / (N * N) + 0.5, 0.0, 255.0)));
      Blend(D[X], P, Opacity);
    }
  }
}
