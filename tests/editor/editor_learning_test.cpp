// Controller learning and the presses on parameter controls, with the mouse on the editor and
// controllers played into the plug-in's MIDI input; what was learned is in the host's chunk.
#include "EditorFixture.h"

namespace {
// Collects the plug-in's controller bindings as name and controller-number pairs, in the list's
// own order, so comparing with a TBindings value also checks order and that nothing is bound
// twice.
std::vector<std::pair<std::string, int>> BindingsOf(TVSTPlugin& Plugin) {
  std::vector<std::pair<std::string, int>> R;
  for (const auto& I : Plugin.MidiCCList().Items()) R.push_back({I.ParameterName, I.CCNumber});
  return R;
}
using TBindings = std::vector<std::pair<std::string, int>>;
}  // namespace

// Walks a whole learn cycle: the menu item starts the mode, a press on a control only names the
// target, the next controller message binds and ends the mode, later messages move the parameter,
// and the binding survives a round trip through the host's chunk.
TEST_F(EditorFixture, LearnByControlThenByController) {
  ChooseMenu({"MIDI CC Learn"});
  EXPECT_EQ(Plugin->LearnMode(), lmCCLearn);
  EXPECT_EQ(Info(), "MIDI Learn: Click control");
  // A controller before any control was pressed changes nothing.
  Midi(0xB4, 7, 100);
  // The mode stays on and no binding exists, because a learn needs a target before a controller
  // can complete it.
  EXPECT_EQ(Plugin->LearnMode(), lmCCLearn);
  EXPECT_TRUE(BindingsOf(*Plugin).empty());

  // Rows are counted from zero, so row 1 is the second note and its end slider carries "Note2
  // End".
  TklSlider* Slider = Editor->Rows[1].sliderEnd;
  P.Click(SliderAt(Slider, 500));
  EXPECT_EQ(Plugin->LearnTarget(), "Note2 End");
  EXPECT_EQ(Info(), "MIDI Learn: Move MIDI controller");
  EXPECT_FLOAT_EQ(Slider->Value(), 0) << "the press names the target, it does not move the slider";
  EXPECT_FLOAT_EQ(Param("Note2 End"), 0);

  // This message completes the learn with controller 7; its value of 100 is not applied to the
  // parameter.
  Midi(0xB4, 7, 100);
  EXPECT_EQ(BindingsOf(*Plugin), (TBindings{{"Note2 End", 7}}));
  EXPECT_EQ(Plugin->LearnMode(), lmNone);
  EXPECT_FLOAT_EQ(Param("Note2 End"), 0) << "the learning controller moves nothing";
  // The info line is refreshed only at edit idle, so it is read after EditIdle.
  EditIdle();
  EXPECT_EQ(Info(), "Note2 End = CC# 7");

  // From now on the controller moves the parameter, and the slider follows at edit idle.
  Midi(0xB0, 7, 127);
  // The status byte differs from the one that learned (0xB0 against 0xB4), yet the parameter
  // moves, so the binding keys on the controller number alone; 127 lands at the top of the
  // slider's 0 to 1000 range.
  EXPECT_FLOAT_EQ(Param("Note2 End"), 1000);
  EditIdle();
  EXPECT_FLOAT_EQ(Slider->Value(), 1000);

  // Both the binding and the value set by the controller must come back from the chunk.
  ReopenFromChunk();
  EXPECT_EQ(BindingsOf(*Plugin), (TBindings{{"Note2 End", 7}}));
  EXPECT_FLOAT_EQ(Param("Note2 End"), 1000);
}

// One learn press: the control's widget name, the modifier keys held during the press, and the
// parameter name expected as the learn target.
struct TPickCase {
  const char* Control;
  TShiftState Shift;
  const char* Target;
};

// Each case enters learn mode fresh, presses one control and leaves the mode again. Alt on a
// slider or on the random dial picks the random-band parameter, and Ctrl only picks the target,
// which the unchanged value of 300 checks at the end.
TEST_F(EditorFixture, LearnTargetFollowsTheControlAndAltOnASliderPicksItsRandomBand) {
  const TPickCase Cases[] = {{"sliderStart1", 0, "Note1 Start"},
                             {"sliderStart1", ssAlt, "Note1 Start Random"},
                             {"sliderEnd5", ssAlt, "Note5 End Random"},
                             {"dialVelocity3", 0, "Note3 Velocity Scale"},
                             {"dialVelocityRandom4", ssAlt, "Note4 Velocity Random"},
                             {"inputTranspose", 0, "Transpose"},
                             {"btnStrum", 0, "Strum"},
                             {"btnDelayUnit", 0, "Delay Unit"},
                             // Ctrl picks the target too: no reset while learning.
                             {"sliderEnd2", ssCtrl, "Note2 End"}};
  // A non-default value, so a reset caused by the Ctrl press in the last case would show.
  SetParam("Note2 End", 300);
  for (const TPickCase& C : Cases) {
    ChooseMenu({"MIDI CC Learn"});
    TWidget* W = nullptr;
    // Finds the widget by name among the editor's bindings; if two share a name, the last one
    // wins.
    for (const auto& B : Editor->Bindings())
      if (B.Control->Name == C.Control) W = B.Control;
    ASSERT_NE(W, nullptr) << C.Control;
    P.Click(At(W), TMouseButton::Left, C.Shift);
    EXPECT_EQ(Plugin->LearnTarget(), C.Target) << C.Control;
    EXPECT_EQ(Plugin->LearnMode(), lmCCLearn);
    // Choosing the same item a second time turns the mode off, so each case starts from lmNone.
    ChooseMenu({"MIDI CC Learn"});  // leaves the mode
    EXPECT_EQ(Plugin->LearnMode(), lmNone);
  }
  EXPECT_FLOAT_EQ(Param("Note2 End"), 300);
}

// In Set CC mode a press opens a numeric dialog that names the parameter. An unbound parameter
// proposes "1"; the typed "74" replaces it (the binding is 74, not 174) and Return binds it and
// ends the mode.
TEST_F(EditorFixture, SetControllerByNumberThroughTheNumberDialog) {
  ChooseMenu({"MIDI Set CC"});
  EXPECT_EQ(Info(), "MIDI Set CC: Click control");
  P.Click(At(Editor->Rows[0].dialVelocity));
  auto* D = OpenDialog<TfrmInputDlgNumeric>();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Caption(), "MIDI Set CC: Note1 Velocity Scale");
  EXPECT_EQ(D->lblPrompt->Caption(), "CC# (0-127)");
  EXPECT_EQ(D->txtNumeric->Text(), "1");
  P.Type("74");
  P.Key(vk::Return);
  EXPECT_EQ(BindingsOf(*Plugin), (TBindings{{"Note1 Velocity Scale", 74}}));
  EXPECT_EQ(Info(), "Note1 Velocity Scale = CC# 74");
  EXPECT_EQ(Plugin->LearnMode(), lmNone);
  EXPECT_FLOAT_EQ(Param("Note1 Velocity Scale"), 0) << "the press did not turn the knob";

  // A bound parameter proposes its number; Cancel keeps the binding and ends the mode.
  ChooseMenu({"MIDI Set CC"});
  P.Click(At(Editor->Rows[0].dialVelocity));
  D = OpenDialog<TfrmInputDlgNumeric>();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->txtNumeric->Text(), "74");
  // Escape cancels: the earlier binding stays, the mode ends, and the info line falls back to the
  // first chord slot's name.
  P.Key(vk::Escape);
  EXPECT_EQ(OpenDialog<TfrmInputDlgNumeric>(), nullptr);
  EXPECT_EQ(BindingsOf(*Plugin), (TBindings{{"Note1 Velocity Scale", 74}}));
  EXPECT_EQ(Plugin->LearnMode(), lmNone);
  EXPECT_EQ(Info(), "Chord: " + Plugin->ChordSetupCopy().Slots[0].Name);

  // A value of 0 on controller 74 gives the bottom of the velocity scale, -100, even on a channel
  // other than the one used before.
  Midi(0xB2, 74, 0);
  EXPECT_FLOAT_EQ(Param("Note1 Velocity Scale"), -100);
  ReopenFromChunk();
  EXPECT_EQ(BindingsOf(*Plugin), (TBindings{{"Note1 Velocity Scale", 74}}));
}

// A number out of range is asked for again after a short pause; until the answer is in, the
// editor takes no input, so no second question can open and no second assignment land.
TEST_F(EditorFixture, SetControllerOutOfRangeKeepsTheEditorBlockedThroughThePause) {
  // The menu item starts the mode, and the press on row 0's dial opens the first question.
  ChooseMenu({"MIDI Set CC"});
  P.Click(At(Editor->Rows[0].dialVelocity));
  ASSERT_NE(OpenDialog<TfrmInputDlgNumeric>(), nullptr);
  // 200 is above the 0 to 127 the prompt allows, so Return takes the out-of-range path.
  P.Type("200");
  P.Key(vk::Return);
  ASSERT_EQ(OpenDialog<TfrmInputDlgNumeric>(), nullptr) << "closed for the pause";
  P.Click(At(Editor->btnMenu));
  EXPECT_FALSE(Editor->ddmMenu.IsOpen()) << "the editor takes no input in the pause";
  // In Set CC mode this press would ask about "Note2 Velocity Scale"; the caption checked below
  // shows that it was ignored.
  P.Click(At(Editor->Rows[1].dialVelocity));
  // Moves time past the pause so that the same question is asked again.
  P.Advance(300);
  auto* D = OpenDialog<TfrmInputDlgNumeric>();
  ASSERT_NE(D, nullptr) << "asked again";
  EXPECT_EQ(D->Caption(), "MIDI Set CC: Note1 Velocity Scale");
  P.Key(vk::Escape);
  // A second advance shows that Escape ends the cycle, with no further question.
  P.Advance(300);
  EXPECT_EQ(OpenDialog<TfrmInputDlgNumeric>(), nullptr);
  EXPECT_EQ(BindingsOf(*Plugin), TBindings{});
  // Input is back once the question is over.
  P.Click(At(Editor->btnMenu));
  EXPECT_TRUE(Editor->ddmMenu.IsOpen());
  // Closes the dropdown that was opened only to show that input is back.
  Editor->ddmMenu.Close();
}

// One reset press: the widget name, the modifier keys, the parameter expected back at 0, the info
// text expected after the press, and for sliders the other parameter, which must keep its value.
struct TResetCase {
  const char* Control;
  TShiftState Shift;
  const char* Reset;
  const char* Kept;  // the other parameter of a slider, or ""
  const char* Info;
};

// Ctrl resets a parameter to its default, and on a slider Ctrl+Alt resets the random band instead;
// on sliders the other parameter must survive.
TEST_F(EditorFixture, CtrlClickResetsTheParameterAndAltCtrlTheRandomBand) {
  const TResetCase Cases[] = {
      {"sliderStart1", ssCtrl, "Note1 Start", "Note1 Start Random", "Note Start: 0 ms"},
      {"sliderStart1", ssCtrl | ssAlt, "Note1 Start Random", "Note1 Start", "Note Start Random: 0 ms"},
      {"sliderEnd3", ssCtrl, "Note3 End", "Note3 End Random", "Note End: 0 ms"},
      {"dialVelocity2", ssCtrl, "Note2 Velocity Scale", "", "Velocity Scale: 0%"},
      {"dialVelocityRandom2", ssCtrl, "Note2 Velocity Random", "", "Velocity Random: 0"},
      {"inputTranspose", ssCtrl, "Transpose", "", "Transpose: 0"},
  };
  for (const TResetCase& C : Cases) {
    // Starting values of 30 and 40 keep the reset parameter and the kept one apart in the checks.
    SetParam(C.Reset, 30);
    if (*C.Kept) SetParam(C.Kept, 40);
    // The controls show 30 and 40 before the press, so the check below proves the press redrew
    // them.
    EditIdle();
    TWidget* W = nullptr;
    for (const auto& B : Editor->Bindings())
      if (B.Control->Name == C.Control) W = B.Control;
    ASSERT_NE(W, nullptr);
    // The offset of 200 is used only for controls wider than that; narrower ones pass -1.
    P.Click(At(W, 200 < W->Width() ? 200 : -1), TMouseButton::Left, C.Shift);
    EXPECT_FLOAT_EQ(Param(C.Reset), 0) << C.Control;
    if (*C.Kept) {
      EXPECT_FLOAT_EQ(Param(C.Kept), 40) << C.Control;
    }
    EXPECT_EQ(Info(), C.Info) << C.Control;
    // The control shows the default at once.
    if (auto* S = dynamic_cast<TklSlider*>(W)) {
      // With Alt the band was reset, so Random must be 0 and Value keep 40; without Alt it is the
      // other way round.
      EXPECT_FLOAT_EQ(C.Shift & ssAlt ? S->Random() : S->Value(), 0);
      EXPECT_FLOAT_EQ(C.Shift & ssAlt ? S->Value() : S->Random(), 40);
      // Puts the kept parameter back to 0, so the next case on the same slider starts from the
      // default.
      SetParam(C.Kept, 0);
    }
  }
}

// A left press tells the host which parameter is touched before any value change, while a right
// press only opens the control's value menu and sends the host nothing.
TEST_F(EditorFixture, LeftPressTellsTheHostWhichParameterAndRightPressOpensTheMenu) {
  TklSlider* Slider = Editor->Rows[0].sliderStart;
  // The host reports parameters by index, so the index is looked up by name to match the first
  // notice.
  int Index = Plugin->ParameterValues().FindByName("Note1 Start");
  Host.Automations.clear();
  P.MouseDown(SliderAt(Slider, 250));
  ASSERT_FALSE(Host.Automations.empty());
  EXPECT_EQ(Host.Automations.front().first, Index) << "the touch notice comes first";
  P.MouseUp(SliderAt(Slider, 250));
  // The value comes from a mouse position, so it may land a few units from 250.
  EXPECT_NEAR(Param("Note1 Start"), 250, 3);
  // The info text uses the rounded value, e.g. 249.6 shows as "Note Start: 250 ms".
  EXPECT_EQ(Info(), "Note Start: " + IntToText(RoundInt(Param("Note1 Start")), false) + " ms");

  Host.Automations.clear();
  P.Click(At(Editor->Rows[0].sliderEnd), TMouseButton::Right);
  EXPECT_TRUE(Host.Automations.empty());
  EXPECT_TRUE(Editor->Rows[0].sliderEnd->PopupMenu()->IsOpen());
  Editor->Rows[0].sliderEnd->PopupMenu()->Close();
}

// A plain press at 600 sets the start, and an Alt press at 800 sets the band top there, so the
// random band is 800 - 600 = 200. The band carries the error of both positions, hence the wider
// tolerance of 6.
TEST_F(EditorFixture, ValuesSetWithTheMouseArePartOfTheHostsChunk) {
  P.Click(SliderAt(Editor->Rows[3].sliderStart, 600));
  P.Click(SliderAt(Editor->Rows[3].sliderStart, 800), TMouseButton::Left, ssAlt);
  float Start = Param("Note4 Start"), Random = Param("Note4 Start Random");
  EXPECT_NEAR(Start, 600, 3);
  EXPECT_NEAR(Random, 200, 6);
  // The exact values read from the mouse must come back unchanged from the host's chunk.
  ReopenFromChunk();
  EXPECT_FLOAT_EQ(Param("Note4 Start"), Start);
  EXPECT_FLOAT_EQ(Param("Note4 Start Random"), Random);
}
