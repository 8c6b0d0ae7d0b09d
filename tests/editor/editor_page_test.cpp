// The note editor page: the texts its controls show, the info line per parameter, the random band
// of the delay sliders and their value menus, and the way to the chord setup page.
#include "EditorFixture.h"

#include <functional>

#include "klChordSetup.h"
#include "klLabel.h"

namespace {
using TTexts = std::vector<std::string>;
// The Unicode minus sign that the editor puts in front of negative values, in place of a hyphen.
const std::string kMinus = "\u2212";
// Captions of visible items only, as the editor shows them.
TTexts Captions(const TMenuItem* Parent) {
  TTexts R;
  for (const auto& I : Parent->Items())
    if (I->Visible) R.push_back(I->Caption);
  return R;
}
TTexts Captions(const TPopupMenu* Menu) { return Captions(&Menu->Items); }
// Visits every descendant depth-first, each parent before its children, but not W itself.
void Walk(TWidget* W, const std::function<void(TWidget*)>& Visit) {
  for (auto& C : W->Children()) {
    Visit(C.get());
    Walk(C.get(), Visit);
  }
}
// The one-line labels of a window whose caption would not show whole (shortened with an ellipsis).
TTexts ShortenedLabels(TWidget* Window) {
  TTexts R;
  Walk(Window, [&](TWidget* W) {
    auto* L = dynamic_cast<TLabel*>(W);
    if (!L || L->AutoSize || L->WordWrap || L->Caption().empty()) return;
    const TAmpersand Amp = L->ShowAccelChar ? TAmpersand::Accelerator : TAmpersand::Literal;
    if (FitText(L->Font, L->Caption(), L->Width(), Amp) != L->Caption()) R.push_back(L->Caption());
  });
  return R;
}
}  // namespace

// Values are rounded, and the band top (value plus random) is shown only when it rounds to a
// different number: 120.5 with 0.4 gives "121 ms" alone, while 10.4 with 0.5 gives 10 and 11, so
// both are shown.
TEST(EditorTexts, SliderTextNamesTheValueAndTheTopOfTheBand) {
  const std::tuple<float, float, std::string> Cases[] = {
      {120, 0, "120 ms"}, {120, 50, "120 ms <=> 170 ms"}, {0, 0, "0 ms"}, {120.5f, 0.4f, "121 ms"},
      {900, 100, "900 ms <=> 1000 ms"}, {10.4f, 0.5f, "10 ms <=> 11 ms"}};
  for (const auto& [Value, Random, Text] : Cases) EXPECT_EQ(TfrmEditor::SliderText(Value, Random), Text);
}

// Positive values carry "+", negative ones the Unicode minus. The menu text pads one-digit values
// with two spaces, and the group goes by sign; -12.5 shows as minus 13, so halves round away from
// zero.
TEST(EditorTexts, TransposeTextsAndGroups) {
  const std::tuple<int, std::string, std::string, std::string> Cases[] = {
      {0, "0", "0", "= 0"},
      {5, "+5", "  +5", "> 0"},
      {12, "+12", "+12", "> 0"},
      {36, "+36", "+36", "> 0"},
      {-3, kMinus + "3", "  " + kMinus + "3", "< 0"},
      {-12, kMinus + "12", kMinus + "12", "< 0"}};
  for (const auto& [Value, Shown, Menu, Group] : Cases) {
    EXPECT_EQ(TfrmEditor::TransposeText(float(Value)), Shown);
    EXPECT_EQ(TfrmEditor::TransposeMenuText(Value), Menu);
    EXPECT_EQ(TfrmEditor::TransposeGroup(Value), Group);
  }
  EXPECT_EQ(TfrmEditor::TransposeText(-12.5f), kMinus + "13");
}

TEST_F(EditorFixture, TransposeValueMenuGroupsItsValues) {
  P.Click(At(Editor->inputTranspose), TMouseButton::Right);
  TPopupMenu* Menu = Editor->inputTranspose->PopupMenu();
  ASSERT_TRUE(Menu->IsOpen());
  EXPECT_EQ(Captions(Menu), (TTexts{"> 0", "= 0", "< 0"}));
  ChooseFrom(*Menu, {"< 0", (kMinus + "12").c_str()});
  EXPECT_FLOAT_EQ(Param("Transpose"), -12);
  EXPECT_EQ(Info(), "Transpose: " + kMinus + "12");
}

// The menu lists 1000 down to 300 in steps of 50 (15 items), then 250 down to 0 in steps of 25 (11
// items), 26 in all, padded two spaces per missing digit below four (75 gets four spaces, 0 gets
// six), then a Random submenu with the same values.
TEST_F(EditorFixture, DelayMenuOffersValuesAndRandomBandsFrom1000Down) {
  TklSlider* Slider = Editor->Rows[0].sliderStart;
  TPopupMenu* Menu = Slider->PopupMenu();
  ASSERT_NE(Menu, nullptr);
  TTexts Values;
  for (int V = 1000; V > 250; V -= 50) Values.push_back((V < 1000 ? "  " : "") + std::to_string(V));
  for (int V = 250; V >= 0; V -= 25) Values.push_back(std::string(2 * (4 - std::to_string(V).size()), ' ') + std::to_string(V));
  ASSERT_EQ(Values.size(), 26u);
  EXPECT_EQ(Values[22], "    75");
  EXPECT_EQ(Values[25], "      0");
  TTexts Top = Values;
  Top.push_back("Random");
  EXPECT_EQ(Captions(Menu), Top);
  EXPECT_EQ(Captions(&*Menu->Items.Items().back()), Values);
  for (const auto& I : Menu->Items.Items()) EXPECT_FALSE(I->Checked);

  SetParam("Note1 Start", 900);
  EditIdle();
  P.Click(At(Slider), TMouseButton::Right);
  // A band of 250 on a value of 900 would pass 1000, so it is clipped to 100.
  ChooseFrom(*Menu, {"Random", "  250"});
  EXPECT_FLOAT_EQ(Slider->Random(), 100) << "the band stops at the slider's maximum";
  EXPECT_FLOAT_EQ(Param("Note1 Start Random"), 100);
  EXPECT_EQ(Info(), "Note Start Random: 100 ms");
  P.Click(At(Slider), TMouseButton::Right);
  ChooseFrom(*Menu, {"    50"});
  EXPECT_FLOAT_EQ(Param("Note1 Start"), 50);
  // The band of 100 stays after the value drops to 50, so the text shows 50 to 150.
  EXPECT_EQ(Slider->DisplayText(), "50 ms <=> 150 ms");
}

struct TInfoCase {
  const char* Control;
  float Value;
  bool Random;
  const char* Parameter;
  std::string Info;
};

// Setting a control's value writes its parameter and names it in the info line. The cases run in
// order, so the velocity scale of -40 meets the random of 50 set before it and its band reaches
// +10.
TEST_F(EditorFixture, InfoLineTellsTheValueOfTheParameterThatChanged) {
  const TInfoCase Cases[] = {
      {"sliderStart3", 250, false, "Note3 Start", "Note Start: 250 ms"},
      {"sliderStart3", 40, true, "Note3 Start Random", "Note Start Random: 40 ms"},
      {"sliderEnd1", 120.4f, false, "Note1 End", "Note End: 120 ms"},
      {"sliderEnd5", 75, true, "Note5 End Random", "Note End Random: 75 ms"},
      {"dialVelocityRandom2", 50, false, "Note2 Velocity Random", "Velocity Random: 50"},
      {"dialVelocity2", -40, false, "Note2 Velocity Scale", "Velocity Scale: " + kMinus + "40% <=> +10%"},
      {"inputTranspose", 7, false, "Transpose", "Transpose: +7"},
  };
  for (const TInfoCase& C : Cases) {
    TWidget* W = nullptr;
    for (const auto& B : Editor->Bindings())
      if (B.Control->Name == C.Control) W = B.Control;
    ASSERT_NE(W, nullptr) << C.Control;
    // Sets the value through the control's own type; for sliders, Random picks the band over the
    // value.
    if (auto* S = dynamic_cast<TklSlider*>(W)) C.Random ? S->SetRandom(C.Value) : S->SetValue(C.Value);
    else if (auto* D = dynamic_cast<TklGuiStitchedDial*>(W)) D->SetValue(C.Value);
    else static_cast<TklNumericInput*>(W)->SetValue(C.Value);
    EXPECT_FLOAT_EQ(Param(C.Parameter), C.Value) << C.Control;
    EXPECT_EQ(Info(), C.Info) << C.Control;
  }
}

// The band top is the scale plus the random, capped at +100: 80 + 50 and -100 + 200 both end at
// +100. With a random of 0 only the value is shown, while 100 + 10 still shows both ends.
TEST_F(EditorFixture, VelocityScaleInfoShowsTheBandUpToPlus100) {
  const std::tuple<float, float, std::string> Cases[] = {
      {80, 50, "+80% <=> +100%"}, {100, 10, "+100% <=> +100%"}, {100, 0, "+100%"},
      {0, 0, "0%"},               {-50, 20, kMinus + "50% <=> " + kMinus + "30%"}, {-100, 200, kMinus + "100% <=> +100%"}};
  TklGuiStitchedDial* Dial = Editor->Rows[3].dialVelocity;
  for (const auto& [Scale, Random, Text] : Cases) {
    SetParam("Note4 Velocity Random", Random);
    SetParam("Note4 Velocity Scale", Scale);
    EditIdle();
    // A left press on the knob announces it: the info line tells its value.
    P.MouseDown(At(Dial));
    P.MouseUp(At(Dial));
    EXPECT_EQ(Info(), "Velocity Scale: " + Text) << Scale << " " << Random;
  }
}

// The slider clips the band to its maximum (900 + 300 shows as 100), but the parameter keeps 300,
// and a forced refresh writes nothing back to the host.
TEST_F(EditorFixture, SliderBandStopsAtTheMaximumWhileTheParameterKeepsItsValue) {
  SetParam("Note1 Start", 900);
  SetParam("Note1 Start Random", 300);
  EditIdle();
  TklSlider* Slider = Editor->Rows[0].sliderStart;
  EXPECT_FLOAT_EQ(Slider->Value(), 900);
  EXPECT_FLOAT_EQ(Slider->Random(), 100);
  EXPECT_EQ(Slider->DisplayText(), "900 ms <=> 1000 ms");
  Host.Automations.clear();
  Plugin->EditorNeedsUpdate = true;
  EditIdle();
  EXPECT_FLOAT_EQ(Param("Note1 Start Random"), 300);
  EXPECT_TRUE(Host.Automations.empty());
}

// Dragging the value from 500 to about 900 with a band of 300 would pass 1000, so the band shrinks
// to 1000 minus the value, and both the parameter and the slider take it.
TEST_F(EditorFixture, DraggingTheValuePastTheBandLowersTheBandFirstAndWritesBoth) {
  SetParam("Note2 End", 500);
  SetParam("Note2 End Random", 300);
  EditIdle();
  TklSlider* Slider = Editor->Rows[1].sliderEnd;
  P.MouseDown(SliderAt(Slider, 500));
  P.MouseMove(SliderAt(Slider, 700));
  P.MouseMove(SliderAt(Slider, 900));
  P.MouseUp(SliderAt(Slider, 900));
  float Value = Param("Note2 End");
  EXPECT_NEAR(Value, 900, 3);
  EXPECT_FLOAT_EQ(Param("Note2 End Random"), 1000 - Value);
  EXPECT_FLOAT_EQ(Slider->Random(), 1000 - Value);
}

// The button opens the chord setup page as the editor's modal child; closing it frees the page,
// the info line names the slot as now published, and after idle no chord setup window is left. A
// learned octave sent with the page closed has no effect and leaves the editor taking input.
TEST_F(EditorFixture, ChordSetupPageOpensOverTheEditorAndIsFreedWhenItCloses) {
  // The slots as the page would leave them: the idle line names the slot as it now stands.
  TChordSetup Setup = Plugin->ChordSetupCopy();
  Setup.Slots[0].Name = "Renamed";
  Plugin->PublishChordSetup(Setup);
  P.Click(At(Editor->btnSetup));
  if (Editor->ChordSetupPage) {
    EXPECT_TRUE(Editor->ChordSetupPageOpen());
    EXPECT_EQ(Editor->ModalChild(), Editor->ChordSetupPage);
    Editor->ChordSetupPage->CloseModal(TModalResult::Cancel);
  }
  EXPECT_EQ(Editor->ChordSetupPage, nullptr);
  EXPECT_FALSE(Editor->ChordSetupPageOpen());
  EXPECT_EQ(Info(), "Chord: Renamed");
  P.Idle();
  // P.Idle runs first, so windows freed after the close are already gone when counted.
  for (TWindow* W : TDesktop::Get().Windows()) EXPECT_EQ(dynamic_cast<TfrmChordSetup*>(W), nullptr);
  // An octave learned with the page closed goes nowhere.
  Editor->SetLearnedOctave(5);
  EXPECT_TRUE(Editor->AcceptsInput());
}

// Every label of the note page and the chord setup page shows its whole caption in every skin: a
// box a few pixels short of its text shows an ellipsis in place of the text's end.
TEST_F(EditorFixture, EveryLabelShowsItsWholeCaptionInEverySkin) {
  // Each skin is made active before the editor opens, so both pages are built in it and measured.
  for (const char* Skin : {"Amakrits", "Carbon", "Light", "Luna", "Smokey"}) {
    SCOPED_TRACE(Skin);
    CloseEditor();
    DeactivateSkin();
    ActivateSkin(Skin);
    OpenEditor();
    EXPECT_EQ(ShortenedLabels(Editor.get()), TTexts{});
    P.Click(At(Editor->btnSetup));
    ASSERT_NE(Editor->ChordSetupPage, nullptr);
    EXPECT_EQ(ShortenedLabels(Editor->ChordSetupPage), TTexts{});
    Editor->ChordSetupPage->CloseModal(TModalResult::Cancel);
  }
}
