// Points, rectangles and 32-bit colours of the widget toolkit.
#pragma once
#include <algorithm>
#include <cstdint>

// 0xAARRGGBB, not premultiplied; in memory B, G, R, A as X11 and Windows DIBs want them.
using TColor = uint32_t;

// Channels are shifted in without masking, so each must lie in 0..255; RGBA(255, 128, 0) packs to
// 0xFFFF8000, alpha defaulting to opaque.
constexpr TColor RGBA(int R, int G, int B, int A = 255) {
  return (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | uint32_t(B);
}
constexpr int ColorA(TColor C) { return int(C >> 24); }
constexpr int ColorR(TColor C) { return int((C >> 16) & 255); }
constexpr int ColorG(TColor C) { return int((C >> 8) & 255); }
constexpr int ColorB(TColor C) { return int(C & 255); }
// Keeps the RGB bits and replaces only the top byte; A must lie in 0..255 as in RGBA.
constexpr TColor WithAlpha(TColor C, int A) { return (C & 0xFFFFFFu) | (uint32_t(A) << 24); }
// Mix of two colours, T of 255 giving B.
TColor MixColor(TColor A, TColor B, int T);

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int X = 0, Y = 0, W = 0, H = 0;
  int Right() const { return X + W; }
  int Bottom() const { return Y + H; }
  bool Empty() const { return W <= 0 || H <= 0; }
  // Half-open: {0, 0, 10, 10} contains (9, 9) but not (10, 10), so adjacent rectangles share no
  // pixel.
  bool Contains(int PX, int PY) const { return PX >= X && PY >= Y && PX < X + W && PY < Y + H; }
  TRect Offset(int DX, int DY) const { return {X + DX, Y + DY, W, H}; }
  TRect Inflate(int D) const { return {X - D, Y - D, W + 2 * D, H + 2 * D}; }
  // Without overlap the result has zero size at the clamped corner, so only Empty() on it means
  // anything; {0, 0, 10, 10} with {5, 5, 10, 10} gives {5, 5, 5, 5}.
  TRect Intersect(const TRect& O) const {
    int L = std::max(X, O.X), T = std::max(Y, O.Y);
    int R = std::min(Right(), O.Right()), B = std::min(Bottom(), O.Bottom());
    if (R <= L || B <= T) return {L, T, 0, 0};
    return {L, T, R - L, B - T};
  }
  // An empty operand is ignored, so a default {} grown by unions is not pulled toward the origin.
  TRect Union(const TRect& O) const {
    if (Empty()) return O;
    if (O.Empty()) return *this;
    int L = std::min(X, O.X), T = std::min(Y, O.Y);
    return {L, T, std::max(Right(), O.Right()) - L, std::max(Bottom(), O.Bottom()) - T};
  }
  bool Intersects(const TRect& O) const { return !Intersect(O).Empty(); }
  friend bool operator==(const TRect&, const TRect&) = default;
};
