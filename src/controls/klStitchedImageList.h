// Vertical strips of equal square glyphs (knob positions, switch states), each with a name.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "klImage.h"

class TCanvas;

struct TStitchedImage {
  std::string DisplayName;
  TImage Strip;
  int GlyphCount = 1;
  // The resource of the same strip drawn at twice the size, for zoomed windows ("" for none). It
  // is read on the first zoomed paint: windows at 100 % never decode it.
  std::string LargerResource;
  int GlyphWidth() const { return Strip.Width(); }
  int GlyphHeight() const { return GlyphCount > 0 ? Strip.Height() / GlyphCount : 0; }
  // Glyph N (clamped to the strip), cut out of the strip.
  TImage Glyph(int N) const;
  // Glyph N (clamped) with its top left at X, Y: in a zoomed window from the larger strip,
  // reduced to the zoom where it is not exactly twice.
  void DrawGlyph(TCanvas& C, int N, int X, int Y) const;

  struct TLarger {
    std::once_flag Once;
    TImage Image;
  };
  std::shared_ptr<TLarger> Larger = std::make_shared<TLarger>();
};

class TStitchedImageList {
public:
  void Add(const std::string& DisplayName, TImage Strip, int GlyphCount, std::string LargerResource = {});
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }
  // Null for an index outside the list.
  const TStitchedImage* Item(int Index) const;

private:
  std::vector<TStitchedImage> FItems;
};

// [ui] The editor's knob and switch strips: 0 "Dial200", 1 "Dial200_Center", 2 "Dial5", 3 "Switch".
const TStitchedImageList& EditorStitchedImages();
