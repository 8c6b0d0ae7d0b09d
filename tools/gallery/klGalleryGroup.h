// A rounded translucent group with a heading, as the editor pages have them.
#pragma once
#include <string>

#include "klCanvas.h"
#include "klFont.h"
#include "klSkin.h"
#include "klWidget.h"

class TGalleryGroup : public TWidget {
public:
  explicit TGalleryGroup(const std::string& Title) : FTitle(Title) {}
  void Paint(TCanvas& C) override {
    TRect B = ClientRect();
    C.FillRoundRect(B, 6, WithAlpha(SkinColor(TSkinRole::scPanel), 225));
    C.StrokeRoundRect(B, 6, 1, SkinColor(TSkinRole::scHintGradientBase));
    DrawTextIn(C, {"Segoe UI", 12, true}, FTitle, {12, 6, B.W - 24, 18}, SkinColor(TSkinRole::WindowText));
  }

private:
  std::string FTitle;
};
