// Drawing onto a TImage: fills, anti-aliased shapes, pictures, coverage masks, a clip stack.
// Integer and IEEE double arithmetic only, so every build gives the same pixels.
#pragma once
#include <vector>

#include "klImage.h"

struct TPointF {
  double X = 0, Y = 0;
};

class TCanvas {
public:
  // Scale: device pixels of the target per logical unit. Callers draw in logical units; each
  // rectangle's edges are rounded once to device pixels, so neighbours share their edges.
  explicit TCanvas(TImage& Target, double Scale = 1.0);
  TImage& Target() { return FTarget; }
  double Scale() const { return FScale; }
  // A local rectangle's device pixels in the target (absolute, not clipped).
  TRect DeviceRect(const TRect& R) const;
  // A local position's device position in the target.
  TPointF DevicePoint(double X, double Y) const { return {(X + FOrigin.X) * FScale, (Y + FOrigin.Y) * FScale}; }

  // Origin and clip in target pixels; Save/Restore nest.
  void Save();
  void Restore();
  void Translate(int DX, int DY);
  // Narrows the clip to R (local coordinates).
  void ClipRect(const TRect& R);
  TRect ClipBounds() const;  // local coordinates
  TRect DeviceClip() const { return FClip; }  // target pixels
  TPoint Origin() const { return FOrigin; }

  void FillRect(const TRect& R, TColor C);
  // Anti-aliased; the outline lies inside the rectangle. Radius is capped at half the shorter side.
  void FillRoundRect(double X, double Y, double W, double H, double Radius, TColor C);
  void StrokeRoundRect(double X, double Y, double W, double H, double Radius, double Width, TColor C);
  void FillRoundRect(const TRect& R, double Radius, TColor C) { FillRoundRect(R.X, R.Y, R.W, R.H, Radius, C); }
  void StrokeRoundRect(const TRect& R, double Radius, double Width, TColor C) {
    StrokeRoundRect(R.X, R.Y, R.W, R.H, Radius, Width, C);
  }
  void FillEllipse(double CX, double CY, double RX, double RY, TColor C);
  // Anti-aliased line with round caps.
  void Line(double X0, double Y0, double X1, double Y1, double Width, TColor C);
  void Polyline(const std::vector<TPointF>& Points, double Width, TColor C);
  void FillConvexPolygon(const std::vector<TPointF>& Points, TColor C);
  // Vertical gradient from Top to Bottom colour.
  void FillGradient(const TRect& R, TColor Top, TColor Bottom);

  // Picture at X, Y (local), Opacity 0..255 on top of its own alpha.
  void DrawImage(const TImage& Img, int X, int Y, int Opacity = 255);
  void DrawImage(const TImage& Img, const TRect& Src, int X, int Y, int Opacity = 255);
  // The Src part of Img spread over Dst (local units): a picture drawn at more pixels than the
  // units it covers stays sharp in a zoomed window.
  void DrawImage(const TImage& Img, const TRect& Src, const TRect& Dst, int Opacity = 255);
  void TileImage(const TImage& Img, const TRect& R);
  // The same, and in a zoomed canvas each tile from the built-in picture drawn at twice the size
  // (read only then), as it is at 200 % and reduced below; the tile enlarged when there is none.
  void TileImage(const TImage& Img, const TRect& R, const char* LargerResource);
  // Coverage mask (one byte per pixel) in colour C, blended in gamma 2 light for even text weight.
  void DrawMask(const uint8_t* Mask, int W, int H, int Stride, int X, int Y, TColor C);
  // The same at a device position of the target (absolute), clipped: glyphs rasterised at the scale.
  void DrawDeviceMask(const uint8_t* Mask, int W, int H, int Stride, int DX, int DY, TColor C);

  // One pixel blended with coverage 0..255 (target coordinates, no clip): the primitive of all.
  static void Blend(TColor& D, TColor S, int Coverage) {
    const int A = (ColorA(S) * Coverage + 128 + ((ColorA(S) * Coverage + 128) >> 8)) >> 8;
    if (A <= 0) return;
    if (A >= 255) {
      D = S | 0xFF000000u;
      return;
    }
    // Over an opaque pixel the general mix reduces exactly to this (and most pixels are opaque).
    if (ColorA(D) == 255) {
      const int IA = 255 - A;
      auto Ch = [A, IA](int SC, int DC) { return (SC * A + DC * IA + 127) / 255; };
      D = RGBA(Ch(ColorR(S), ColorR(D)), Ch(ColorG(S), ColorG(D)), Ch(ColorB(S), ColorB(D)), 255);
      return;
    }
    BlendTranslucent(D, S, A);
  }

private:
  int Dev(int V) const;
  // Where Shape puts local coordinate 0: the origin at scale 1, else coordinates come in device pixels.
  TPoint ShapeOrigin() const { return FScale == 1.0 ? FOrigin : TPoint{}; }
  void ScaledImage(const TImage& Img, const TRect& Src, const TRect& Dst, int Opacity);
  static void BlendTranslucent(TColor& D, TColor S, int A);
  static void BlendSpan(TColor* P, int N, TColor C);
  template <class Cov> void Shape(double X0, double Y0, double X1, double Y1, TColor C, Cov Coverage);
  template <class Cov, class Span>
  void Shape(double X0, double Y0, double X1, double Y1, TColor C, Cov Coverage, double CentreX, Span Inside, bool Fill);
  TImage& FTarget;
  double FScale = 1.0;
  TPoint FOrigin;
  TRect FClip;
  struct TState {
    TPoint Origin;
    TRect Clip;
  };
  std::vector<TState> FStack;
};
