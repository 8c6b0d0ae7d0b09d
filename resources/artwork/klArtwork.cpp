// harmolo-artwork: draws the editor's artwork and writes it as PNG files into a folder
// (resources/artwork), from where the build embeds it. Shapes are drawn at four times the size
// and reduced, so their edges are smooth at the size shown.
#include <cstdio>
#include <string>

#include "klCanvas.h"

namespace {

constexpr int kScale = 4;

// 16 x 16 dark grey tile with a staggered grid of perforations, dark holes with lighter rims.
TImage EditorBackground() {
  TImage Big(16 * kScale, 16 * kScale, RGBA(32, 32, 32));
  TCanvas C(Big);
  // Two holes per tile, offset by half a tile both ways, so the grid is staggered when tiled.
  const std::pair<double, double> Holes[] = {{4, 4}, {12, 12}, {-4, 12}, {20, 12}, {12, -4}, {12, 20}};
  for (auto [X, Y] : Holes) {
    C.FillEllipse((X + 0.35) * kScale, (Y + 0.45) * kScale, 2.5 * kScale, 2.5 * kScale, RGBA(52, 52, 52));
    C.FillEllipse(X * kScale, Y * kScale, 2.1 * kScale, 2.1 * kScale, RGBA(0, 0, 0));
  }
  TImage Out = Big.Reduce(kScale);
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X) Out.SetPixel(X, Y, Out.Pixel(X, Y) | 0xFF000000u);
  return Out;
}

// Three black bars on magenta, the transparent colour: exact pixels, no smoothing.
TImage Menu16() {
  TImage Img(16, 16, RGBA(255, 0, 255));
  TCanvas C(Img);
  for (int Row : {3, 7, 11}) C.FillRect({2, Row, 12, 2}, RGBA(0, 0, 0));
  return Img;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: harmolo-artwork FOLDER\n");
    return 2;
  }
  std::string Dir = Argv[1];
  try {
    EditorBackground().SavePng(Dir + "/EditorBackground.png");
    Menu16().SavePng(Dir + "/menu16.png");
  } catch (const std::exception& E) {
    std::fprintf(stderr, "harmolo-artwork: %s\n", E.what());
    return 1;
  }
  return 0;
}
