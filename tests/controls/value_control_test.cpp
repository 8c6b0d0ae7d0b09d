// The controls as a parameter binding sees them: one value each (the slider's random band a value
// of its own), its change event, and the wheel step raised after the control's own step.
#include <cmath>
#include <functional>
#include <string>

#include "klControlsFixture.h"
#include "klGuiStitchedDial.h"
#include "klGuiStitchedSwitch.h"
#include "klNumericInput.h"
#include "klSlider.h"

namespace {
struct TValueCase {
  const char* Name;
  std::function<IValueControl&(TWindow&)> Make;  // placed at (20, 20)
  float Set;
  float Shown;    // what the control carries after Set
  float Other;    // a value it does not show as it stands
};
}  // namespace

TEST_F(ControlsTest, ValueControlsCarryTheirValueAndRaiseTheirEventsOnce) {
  TklSlider* Slider = nullptr;
  auto MakeSlider = [&](TWindow& W) -> TklSlider& {
    Slider = W.Add<TklSlider>();
    Slider->SetBounds({20, 20, 200, 24});
    Slider->SetMaxValue(1000);
    Slider->SetUseRandom(true);
    return *Slider;
  };
  const TValueCase Cases[] = {
      {"slider", [&](TWindow& W) -> IValueControl& { return MakeSlider(W); }, 300, 300, 300.5f},
      {"random band", [&](TWindow& W) -> IValueControl& { return MakeSlider(W).RandomBand(); }, 40, 40, 41},
      {"dial",
       [](TWindow& W) -> IValueControl& {
         auto* D = W.Add<TklGuiStitchedDial>();
         D->SetBounds({20, 20, 48, 48});
         D->ImageList = &EditorStitchedImages();
         D->SetMin(-100);
         D->SetMax(100);
         return *D;
       },
       -40, -40, 12},
      {"numeric input",
       [](TWindow& W) -> IValueControl& {
         auto* I = W.Add<TklNumericInput>();
         I->SetBounds({20, 20, 50, 24});
         I->SetMinValue(-36);
         I->SetMaxValue(36);
         return *I;
       },
       7, 7, -7},
      // A switch carries 1 or 0: any other whole value is not shown as it stands.
      {"switch",
       [](TWindow& W) -> IValueControl& {
         auto* S = W.Add<TklGuiStitchedSwitch>();
         S->SetBounds({20, 20, 24, 24});
         return *S;
       },
       3, 1, 3},
  };
  for (const TValueCase& C : Cases) {
    W = std::make_unique<TWindow>();
    W->SetBounds({0, 0, 300, 200});
    IValueControl& V = C.Make(*W);
    Open();
    int Changes = 0, Steps = 0;
    V.ValueChangeEvent() = [&](TWidget*) { ++Changes; };
    V.SetWheelStepEvent([&] { ++Steps; });
    V.SetControlValue(C.Set);
    EXPECT_EQ(V.ControlValue(), C.Shown) << C.Name;
    EXPECT_TRUE(V.ShowsValue(C.Shown)) << C.Name;
    EXPECT_FALSE(V.ShowsValue(C.Other)) << C.Name;
    EXPECT_FALSE(V.ShowsValue(std::nanf(""))) << C.Name;
    V.SetControlValue(C.Set);  // the same again: nothing changes
    EXPECT_EQ(Changes, 1) << C.Name;
    EXPECT_LE(V.RangeMin(), C.Shown) << C.Name;
    EXPECT_GE(V.RangeMax(), C.Shown) << C.Name;
    TWidget* Control = W->Children().front().get();
    P.Wheel(At(Control, 5, 5), 120);
    EXPECT_EQ(Steps, 1) << C.Name;
  }
}
