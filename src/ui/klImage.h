// A 32-bit picture in memory: window buffers, artwork, screenshots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "klGeometry.h"

class TImage {
public:
  TImage() = default;
  TImage(int W, int H, TColor Fill = 0);
  int Width() const { return FW; }
  int Height() const { return FH; }
  bool Empty() const { return FW <= 0 || FH <= 0; }
  TColor* Row(int Y) { return FPixels.data() + size_t(Y) * size_t(FW); }
  const TColor* Row(int Y) const { return FPixels.data() + size_t(Y) * size_t(FW); }
  TColor Pixel(int X, int Y) const { return Row(Y)[X]; }
  void SetPixel(int X, int Y, TColor C) { Row(Y)[X] = C; }
  TColor* Data() { return FPixels.data(); }
  const TColor* Data() const { return FPixels.data(); }
  void Resize(int W, int H, TColor Fill = 0);
  void Fill(TColor C);
  // A copy of one part; parts outside the picture come out transparent.
  TImage Crop(const TRect& R) const;
  // Box-filtered reduction by a whole factor: artwork is drawn large and brought down.
  TImage Reduce(int Factor) const;
  // Glyph N of a vertical strip of Count glyphs of equal height.
  TImage StripGlyph(int N, int Count) const;
  bool operator==(const TImage& O) const { return FW == O.FW && FH == O.FH && FPixels == O.FPixels; }

  // PNG through stb_image; throws EklError on undecodable data.
  static TImage DecodePng(const uint8_t* Data, size_t Size);
  static TImage LoadPng(const std::string& Path);
  // A PNG compiled into the library ("artwork/menu16.png"); throws EklError when missing.
  static TImage FromResource(const char* Name);
  // PNG through stb_image_write; throws EklError when the file cannot be written.
  void SavePng(const std::string& Path) const;
  std::vector<uint8_t> EncodePng() const;

private:
  int FW = 0, FH = 0;
  std::vector<TColor> FPixels;
};
