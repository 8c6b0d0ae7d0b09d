#include "klStitchedImageList.h"

#include <algorithm>

#include "klCanvas.h"

TImage TStitchedImage::Glyph(int N) const {
  return Strip.StripGlyph(std::clamp(N, 0, std::max(GlyphCount - 1, 0)), GlyphCount);
}

void TStitchedImage::DrawGlyph(TCanvas& C, int N, int X, int Y) const {
  const int W = GlyphWidth(), H = GlyphHeight();
  N = std::clamp(N, 0, std::max(GlyphCount - 1, 0));
  if (C.Scale() != 1.0 && !LargerResource.empty()) {
    std::call_once(Larger->Once, [this] {
      try {
        Larger->Image = TImage::FromResource(LargerResource.c_str());
      } catch (const std::exception&) {
        // Without it the strip is enlarged: softer, never missing.
      }
    });
    const TImage& L = Larger->Image;
    if (L.Width() == 2 * W && L.Height() == 2 * Strip.Height()) {
      C.DrawImage(L, TRect{0, N * 2 * H, 2 * W, 2 * H}, TRect{X, Y, W, H});
      return;
    }
  }
  C.DrawImage(Strip, {0, N * H, W, H}, X, Y);
}

void TStitchedImageList::Add(const std::string& DisplayName, TImage Strip, int GlyphCount, std::string LargerResource) {
  TStitchedImage Item;
  Item.DisplayName = DisplayName;
  Item.Strip = std::move(Strip);
  Item.GlyphCount = GlyphCount;
  Item.LargerResource = std::move(LargerResource);
  FItems.push_back(std::move(Item));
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
      L.Add(S.Name, TImage::FromResource((std::string("artwork/") + S.Name + ".png").c_str()), S.Glyphs,
            std::string("artwork/") + S.Name + "@2x.png");
    return L;
  }();
  return List;
}
