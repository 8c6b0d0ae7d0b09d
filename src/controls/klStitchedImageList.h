// Vertical strips of equal square glyphs (knob positions, switch states), each with a name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "klImage.h"

class TCanvas;

class TStitchedImage {
public:
  // A strip in one picture.
  TStitchedImage(std::string DisplayName, TImage Strip, int GlyphCount);
  // A strip stored glyph by glyph (the artwork's .glyphs form), each glyph unpacked when first
  // shown: a knob of 201 positions shows one at a time. Throws EklError on damaged data.
  TStitchedImage(std::string DisplayName, const uint8_t* Packed, size_t Size);

  std::string DisplayName;
  int GlyphCount = 1;
  int GlyphWidth() const;
  int GlyphHeight() const;
  // Glyph N (clamped to the strip), cut out of the strip.
  TImage Glyph(int N) const { return GlyphImage(N); }
  // The same, kept for the process.
  const TImage& GlyphImage(int N) const;
  // The whole strip, glyph 0 at the top.
  const TImage& Strip() const;
  // The resource of the same strip drawn at twice the size (.glyphs or .png), for zoomed windows.
  // It is read on the first zoomed paint: windows at 100 % never touch it.
  void SetLarger(std::string Resource);
  // Glyph N (clamped) with its top left at X, Y: in a zoomed window from the larger strip, as it
  // is at 200 % and reduced below.
  void DrawGlyph(TCanvas& C, int N, int X, int Y) const;

private:
  struct TState;
  std::shared_ptr<TState> F;
};

class TStitchedImageList {
public:
  void Add(const std::string& DisplayName, TImage Strip, int GlyphCount);
  void Add(TStitchedImage Image);
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }
  // Null for an index outside the list.
  const TStitchedImage* Item(int Index) const;

private:
  std::vector<TStitchedImage> FItems;
};

// [ui] The editor's knob and switch strips: 0 "Dial200", 1 "Dial200_Center", 2 "Dial5", 3 "Switch".
const TStitchedImageList& EditorStitchedImages();
