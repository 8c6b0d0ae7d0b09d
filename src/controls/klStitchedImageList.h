// Vertical strips of equal square glyphs (knob positions, switch states), each with a name.
#pragma once
#include <string>
#include <vector>

#include "klImage.h"

struct TStitchedImage {
  std::string DisplayName;
  TImage Strip;
  int GlyphCount = 1;
  int GlyphWidth() const { return Strip.Width(); }
  int GlyphHeight() const { return GlyphCount > 0 ? Strip.Height() / GlyphCount : 0; }
  // Glyph N (clamped to the strip), cut out of the strip.
  TImage Glyph(int N) const;
};

class TStitchedImageList {
public:
  void Add(const std::string& DisplayName, TImage Strip, int GlyphCount);
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }
  // Null for an index outside the list.
  const TStitchedImage* Item(int Index) const;

private:
  std::vector<TStitchedImage> FItems;
};

// [ui] The editor's knob and switch strips: 0 "Dial200", 1 "Dial200_Center", 2 "Dial5", 3 "Switch".
const TStitchedImageList& EditorStitchedImages();
