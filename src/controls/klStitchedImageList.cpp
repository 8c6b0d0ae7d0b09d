#include "klStitchedImageList.h"

#include <algorithm>

TImage TStitchedImage::Glyph(int N) const {
  return Strip.StripGlyph(std::clamp(N, 0, std::max(GlyphCount - 1, 0)), GlyphCount);
}

void TStitchedImageList::Add(const std::string& DisplayName, TImage Strip, int GlyphCount) {
  FItems.push_back({DisplayName, std::move(Strip), GlyphCount});
}

const TStitchedImage* TStitchedImageList::Item(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return &FItems[size_t(Index)];
}

const TStitchedImageList& EditorStitchedImages() {
  static const TStitchedImageList List = [] {
    TStitchedImageList L;
    const struct {
      const char* Name;
      int Glyphs;
    } Strips[] = {{"Dial200", 201}, {"Dial200_Center", 201}, {"Dial5", 5}, {"Switch", 2}};
    for (auto S : Strips)
      L.Add(S.Name, TImage::FromResource((std::string("artwork/") + S.Name + ".png").c_str()), S.Glyphs);
    return L;
  }();
  return List;
}
