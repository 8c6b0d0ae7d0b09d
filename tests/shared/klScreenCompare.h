// How far a real window's screen differs from the headless rendering of the same state.
#pragma once
#include <string>
#include <vector>

#include "klGeometry.h"
#include "klImage.h"

// The pixels (colour only) that differ inside Areas; when any do, both pictures are saved as
// <Name>-got.png and <Name>-want.png for a look.
inline int DifferingPixels(const TImage& Got, const TImage& Want, const std::vector<TRect>& Areas,
                           const std::string& Name) {
  int Diff = 0;
  for (const TRect& A : Areas)
    for (int Y = A.Y; Y < A.Bottom(); ++Y)
      for (int X = A.X; X < A.Right(); ++X) Diff += (Got.Pixel(X, Y) & 0xFFFFFFu) != (Want.Pixel(X, Y) & 0xFFFFFFu);
  if (Diff) {
    Got.SavePng(Name + "-got.png");
    Want.SavePng(Name + "-want.png");
  }
  return Diff;
}
