// A headless screen with one editor-like window at (40, 40) for the control tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "klDesktop.h"
#include "klHeadless.h"
#include "klSkin.h"
#include "klWindow.h"

class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetPlatform(&P);
    ActivateSkin("Carbon");
    W = std::make_unique<TWindow>();
    W->SetBounds({0, 0, 300, 200});
  }
  void TearDown() override {
    W.reset();
    TDesktop::Get().Settle();
    DeactivateSkin();
    SetPlatform(nullptr);
  }
  void Open() { W->Open(nullptr, {0, 0, 300, 200}); }
  // Screen point of a widget's local point.
  TPoint At(TWidget* X, int DX, int DY) {
    TRect R = X->WindowRect(), S = X->Window()->ScreenBounds();
    return {S.X + R.X + DX, S.Y + R.Y + DY};
  }
  TPoint Centre(TWidget* X) { return At(X, X->Width() / 2, X->Height() / 2); }
  THeadlessPlatform P;
  std::unique_ptr<TWindow> W;
};
