// The note page's settings in its bottom bar (delay unit, strum, slots from program changes) and
// the delay sliders counting in note values.
#include "EditorFixture.h"

#include <algorithm>

#include "klLabel.h"

namespace {
std::vector<std::string> Captions(const TMenuItem* Parent) {
  std::vector<std::string> R;
  for (const auto& I : Parent->Items()) R.push_back(I->Caption);
  return R;
}
}  // namespace

TEST_F(EditorFixture, SettingsButtonsSetTheirParametersFromTheirMenusAndFollowTheHost) {
  struct TCase {
    TklChoiceButton* Button;
    const char* Parameter;
    const char* Choice;
    float Value;
    const char* Info;
  };
  const TCase Cases[] = {
      {Editor->btnStrum, "Strum", "Up/Down", 3, "Strum: Up/Down"},
      {Editor->btnStrum, "Strum", "Random", 4, "Strum: Random"},
      {Editor->btnDelayUnit, "Delay Unit", "Notes", 1, "Delay Unit: Notes"},
      {Editor->btnProgramSlots, "Program Change Slots", "On", 1, "Program Change Slots: On"},
      {Editor->btnProgramSlots, "Program Change Slots", "Off", 0, "Program Change Slots: Off"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Choice);
    const int Index = Plugin->ParameterValues().FindByName(C.Parameter);
    Host.Automations.clear();
    P.Click(At(C.Button));
    ASSERT_TRUE(C.Button->Menu().IsOpen());
    // The menu offers every choice, the current one checked.
    EXPECT_EQ(Captions(&C.Button->Menu().Items), TParameterTable::All()[size_t(Index)].Choices);
    for (const auto& I : C.Button->Menu().Items.Items()) EXPECT_EQ(I->Checked, I->Tag == C.Button->Choice());
    ChooseFrom(C.Button->Menu(), {C.Choice});
    EXPECT_FLOAT_EQ(Param(C.Parameter), C.Value);
    EXPECT_EQ(C.Button->Caption(), C.Choice);
    EXPECT_EQ(Info(), C.Info);
    EXPECT_TRUE(std::any_of(Host.Automations.begin(), Host.Automations.end(),
                            [&](auto& A) { return A.first == Index; }))
        << "the host hears of it";
  }
  // The host's changes show at the next edit idle.
  Vst2->SetParameter(Plugin->ParameterValues().FindByName("Strum"), 0.25f);
  Vst2->SetParameter(Plugin->ParameterValues().FindByName("Delay Unit"), 0.0f);
  EditIdle();
  EXPECT_EQ(Editor->btnStrum->Caption(), "Up");
  EXPECT_EQ(Editor->btnDelayUnit->Caption(), "ms");
  // Ctrl+click puts a setting back to its default without opening the menu.
  P.Click(At(Editor->btnStrum), TMouseButton::Left, ssCtrl);
  EXPECT_FALSE(Editor->btnStrum->Menu().IsOpen());
  EXPECT_FLOAT_EQ(Param("Strum"), 0);
  EXPECT_EQ(Editor->btnStrum->Caption(), "Off");
}

// In every skin the bar's captions and buttons stand side by side between Transpose and "Chord
// Setup", each button wide enough for its longest choice beside its arrow.
TEST_F(EditorFixture, SettingsStandInARowBetweenTransposeAndChordSetupShowingEveryChoiceWhole) {
  for (const char* Skin : {"Amakrits", "Carbon", "Light", "Luna", "Smokey"}) {
    SCOPED_TRACE(Skin);
    CloseEditor();
    DeactivateSkin();
    ActivateSkin(Skin);
    OpenEditor();
    const TfrmEditor& E = *Editor;
    const TWidget* Row[] = {E.inputTranspose, E.lblDelayUnit, E.btnDelayUnit, E.lblStrum,
                            E.btnStrum,       E.lblProgramSlots, E.btnProgramSlots, E.btnSetup};
    for (size_t K = 0; K + 1 < std::size(Row); ++K) {
      EXPECT_LT(Row[K]->Left() + Row[K]->Width(), Row[K + 1]->Left()) << Row[K]->Name;
      EXPECT_EQ(Row[K + 1]->Parent(), E.panMain);
    }
    for (TklChoiceButton* B : {E.btnDelayUnit, E.btnStrum, E.btnProgramSlots}) {
      EXPECT_EQ(B->WindowRect().Y, E.inputTranspose->WindowRect().Y) << B->Name;
      for (const std::string& Choice : B->Choices())
        EXPECT_LE(MeasureText(B->Font, Choice) + 16 + 4, B->Width()) << Choice;
    }
  }
}

TEST(EditorTexts, NoteSliderTextNamesTheNoteValueAndTheTopOfTheBand) {
  const std::tuple<float, float, std::string> Cases[] = {
      {550, 0, "1/8"},          {525, 0, "1/8"},          {1000, 0, "1/1"},
      {0, 0, "0"},              {550, 550, "1/8 <=> 1/4"}, {0, 250, "0 <=> 1/32"},
      {700, 50, "1/4 <=> 1/4 + 1/64T"}, {550, 400, "1/8 <=> 1/8D"}};
  for (const auto& [Value, Random, Text] : Cases) EXPECT_EQ(TfrmEditor::NoteSliderText(Value, Random), Text);
}

TEST_F(EditorFixture, DelaySlidersInNoteValuesStepSayAndOfferNoteValues) {
  TklSlider* Slider = Editor->Rows[2].sliderStart;
  SetParam("Note3 Start", 300);
  EditIdle();
  const std::string Milliseconds = Slider->DisplayText();
  SetParam("Delay Unit", duNoteValues);
  EditIdle();
  EXPECT_TRUE(Editor->DelaysInNoteValues());
  EXPECT_EQ(Slider->DisplayText(), "1/16T");
  // A press lands on the nearest note value, and a drag steps through them.
  P.MouseDown(SliderAt(Slider, 560));
  EXPECT_FLOAT_EQ(Param("Note3 Start"), 550);
  EXPECT_EQ(Info(), "Note Start: 1/8");
  P.MouseMove(SliderAt(Slider, 690));
  P.MouseUp(SliderAt(Slider, 690));
  EXPECT_FLOAT_EQ(Param("Note3 Start"), 700);
  EXPECT_EQ(Slider->DisplayText(), "1/4");
  // The value menu offers the note values, longest first, and the same for the band.
  P.Click(At(Slider), TMouseButton::Right);
  TPopupMenu* Menu = Slider->PopupMenu();
  ASSERT_TRUE(Menu->IsOpen());
  std::vector<std::string> Expected;
  for (int K = TNoteValues::kCount - 1; K >= 0; --K) Expected.push_back(TNoteValues::Text(K));
  std::vector<std::string> Top = Captions(&Menu->Items);
  ASSERT_EQ(Top.size(), Expected.size() + 1);
  EXPECT_EQ(Top.back(), "Random");
  Top.pop_back();
  EXPECT_EQ(Top, Expected);
  EXPECT_EQ(Captions(Menu->Items.Items().back().get()), Expected);
  ChooseFrom(*Menu, {"Random", "1/16T"});
  EXPECT_FLOAT_EQ(Param("Note3 Start Random"), 300);
  EXPECT_EQ(Slider->DisplayText(), "1/4 <=> 1/4 + 1/16T");
  EXPECT_EQ(Info(), "Note Start Random: 1/16T");
  // Alt places the band's end: the band is the note value that, added to the delay, ends there,
  // and it is drawn to that place whatever its number (1/4 + 1/4 ends at 1/2).
  P.Click(SliderAt(Slider, 850), TMouseButton::Left, ssAlt);
  EXPECT_FLOAT_EQ(Param("Note3 Start Random"), 700);
  EXPECT_FLOAT_EQ(Slider->Random(), 700);
  EXPECT_EQ(Slider->DisplayText(), "1/4 <=> 1/2");
  P.Idle();
  const TRect R = Slider->WindowRect();
  auto Shown = [&](int Value) { return Editor->Buffer().Pixel(R.X + 1 + (R.W - 2) * Value / 1000, R.Y + 2); };
  EXPECT_EQ(Shown(840), Slider->RandomColor());
  EXPECT_EQ(Shown(860), Slider->Color());
  // A longer delay keeps the band whole: it counts in note values, not on the slider's scale.
  P.Click(SliderAt(Slider, 850));
  EXPECT_FLOAT_EQ(Param("Note3 Start Random"), 700);
  EXPECT_EQ(Slider->DisplayText(), "1/2 <=> 1/2D");
  P.Advance(1000);
  SetParam("Note3 Start", 700);
  SetParam("Note3 Start Random", 300);
  EditIdle();
  // Back in milliseconds (once the menu's change has ended its gesture) the slider says
  // milliseconds and its menu offers them again.
  P.Advance(1000);
  SetParam("Delay Unit", duMilliseconds);
  SetParam("Note3 Start Random", 0);
  SetParam("Note3 Start", 300);
  EditIdle();
  EXPECT_EQ(Slider->DisplayText(), Milliseconds);
  EXPECT_EQ(Menu->Items.Items().front()->Caption, "1000");
}
