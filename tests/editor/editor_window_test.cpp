// The editor window as the host and the user see it: its layout and size, the preset-name button,
// the information line and its timer, the controls following the parameters at edit idle, focus.
#include "EditorFixture.h"

#include "klFont.h"

namespace {

struct TPlace {
  const char* Name;
  TWidget* (*Of)(TfrmEditor&);
  TRect Bounds;  // in the parent
};

#define KL_W(Expr) [](TfrmEditor& E) -> TWidget* { return Expr; }
const TPlace kPlaces[] = {
    {"panHeading", KL_W(E.panHeading), {0, 0, 708, 41}},
    {"btnMenu", KL_W(E.btnMenu), {6, 8, 26, 26}},
    {"btnPresets", KL_W(E.btnPresets), {244, 8, 221, 26}},
    {"panInfo", KL_W(E.panInfo), {481, 8, 220, 26}},
    {"lblInfo", KL_W(E.lblInfo), {6, 6, 209, 14}},
    {"panMain", KL_W(E.panMain), {3, 45, 702, 504}},
    {"lblNote1", KL_W(E.Rows[0].lblNote), {7, 20, 52, 24}},
    {"panNote1", KL_W(E.Rows[0].panNote), {66, 9, 628, 85}},
    {"panNote5", KL_W(E.Rows[4].panNote), {66, 373, 628, 85}},
    {"lblStartNote3", KL_W(E.Rows[2].lblStartNote), {9, 13, 72, 21}},
    {"sliderStart3", KL_W(E.Rows[2].sliderStart), {87, 12, 386, 24}},
    {"lblEndNote4", KL_W(E.Rows[3].lblEndNote), {9, 50, 66, 21}},
    {"sliderEnd4", KL_W(E.Rows[3].sliderEnd), {87, 49, 386, 24}},
    {"lblVelocity2", KL_W(E.Rows[1].lblVelocity), {491, 9, 59, 21}},
    {"lblVelocityRandom5", KL_W(E.Rows[4].lblVelocityRandom), {563, 9, 55, 21}},
    {"dialVelocity5", KL_W(E.Rows[4].dialVelocity), {496, 29, 48, 48}},
    {"dialVelocityRandom1", KL_W(E.Rows[0].dialVelocityRandom), {565, 29, 48, 48}},
    {"lblTranspose", KL_W(E.lblTranspose), {66, 471, 67, 21}},
    {"inputTranspose", KL_W(E.inputTranspose), {137, 470, 50, 24}},
    {"btnSetup", KL_W(E.btnSetup), {590, 470, 104, 26}},
};
#undef KL_W

}  // namespace

TEST_F(EditorFixture, WindowHasItsDesignedLayoutAndGivesTheHostItsSize) {
  for (const TPlace& Place : kPlaces) {
    TWidget* W = Place.Of(*Editor);
    EXPECT_EQ(W->Bounds(), Place.Bounds) << Place.Name;
    EXPECT_EQ(W->Name, Place.Name);
  }
  EXPECT_EQ(Editor->lblName->Caption(), "Harmolo");
  EXPECT_EQ(Editor->btnSetup->Caption(), "Chord Setup");
  EXPECT_EQ(Editor->Rows[3].lblNote->Caption(), "Note 4");
  TVstRect* Rect = nullptr;
  Dispatch(vst::effEditGetRect, 0, 0, &Rect, 0);
  ASSERT_NE(Rect, nullptr);
  EXPECT_EQ(Rect->right - Rect->left, 708);
  EXPECT_EQ(Rect->bottom - Rect->top, 552);
}

TEST_F(EditorFixture, WindowOpensWithThePluginsValuesAndItsIdleLine) {
  CloseEditor();
  SetParam("Note3 End", 450);
  SetParam("Note3 End Random", 25);
  SetParam("Transpose", -7);
  Plugin->SetPresetName("Pad");
  OpenEditor();
  EXPECT_FLOAT_EQ(Editor->Rows[2].sliderEnd->Value(), 450);
  EXPECT_FLOAT_EQ(Editor->Rows[2].sliderEnd->Random(), 25);
  EXPECT_FLOAT_EQ(Editor->inputTranspose->Value(), -7);
  EXPECT_EQ(Editor->btnPresets->Caption(), "Pad");
  EXPECT_EQ(Info(), "Chord: " + Plugin->ChordSetupCopy().Slots[0].Name);
  EXPECT_EQ(Plugin->OwnerWindow(), Editor->Native()->NativeHandle());
}

TEST_F(EditorFixture, PresetButtonShowsADashOrTheNameCutToFitInsideIt) {
  const TFont& F = Editor->btnPresets->Font;
  const int Room = Editor->btnPresets->Width() - 8;
  const std::string Long = "A preset name far too long for the button of the heading bar";
  ASSERT_GT(MeasureText(F, Long), Room);
  const std::pair<std::string, std::string> Cases[] = {{"", "-"}, {"Warm Pad", "Warm Pad"}, {"Rock & Roll", "Rock && Roll"}};
  for (const auto& [Name, Caption] : Cases) {
    Plugin->SetPresetName(Name);
    EXPECT_EQ(Editor->btnPresets->Caption(), Caption) << Name;
  }
  Plugin->SetPresetName(Long);
  const std::string Shown = Editor->btnPresets->Caption();
  ASSERT_LT(Shown.size(), Long.size());
  EXPECT_EQ(Long.rfind(Shown, 0), 0u) << "a leading part of the name, with nothing added";
  EXPECT_LE(MeasureText(F, Shown), Room);
  EXPECT_GT(MeasureText(F, Long.substr(0, Shown.size() + 1)), Room) << "cut character by character";
}

TEST_F(EditorFixture, InfoLineShowsATextForThreeSecondsThenTheChord) {
  const std::string Chord = "Chord: " + Plugin->ChordSetupCopy().Slots[0].Name;
  Editor->ShowInfo("Hello");
  EXPECT_EQ(Info(), "Hello");
  P.Advance(2999);
  EXPECT_EQ(Info(), "Hello");
  P.Advance(1);
  EXPECT_EQ(Info(), Chord);
  // The idle line itself is refreshed every three seconds.
  EXPECT_TRUE(Editor->timInfo.Enabled());
}

TEST_F(EditorFixture, LearningPromptsStayUntilTheLearningEnds) {
  for (const char* Item : {"MIDI CC Learn", "MIDI Set CC"}) {
    ChooseMenu({Item});
    const std::string Prompt = Info();
    EXPECT_NE(Prompt.find("Click control"), std::string::npos) << Item;
    P.Advance(10000);
    EXPECT_EQ(Info(), Prompt);
    // A click on the main panel (away from every control) ends it.
    P.Click(At(Editor->panMain, 20, 480));
    EXPECT_EQ(Plugin->LearnMode(), lmNone);
    EXPECT_EQ(Info(), "Chord: " + Plugin->ChordSetupCopy().Slots[0].Name);
  }
}

TEST_F(EditorFixture, ClosingTheWindowEndsLearning) {
  ChooseMenu({"MIDI CC Learn"});
  ASSERT_EQ(Plugin->LearnMode(), lmCCLearn);
  CloseEditor();
  EXPECT_EQ(Plugin->LearnMode(), lmNone);
}

// A switch key is played on the audio thread; the window hears of it at the next edit idle.
TEST_F(EditorFixture, SwitchKeyShowsTheNewChordAtTheNextEditIdle) {
  Editor->ShowInfo("Before");
  Midi(0x90, 7 * 12 + 4, 100);
  EXPECT_EQ(Info(), "Before");
  EditIdle();
  EXPECT_EQ(Info(), "Chord: " + Plugin->ChordSetupCopy().Slots[4].Name);
}

TEST_F(EditorFixture, ControlsFollowTheHostsChangesAtEditIdleAndOnlyThoseRepaint) {
  EditIdle();
  P.Idle();
  std::vector<int> Painted;
  for (const auto& B : Editor->Bindings()) Painted.push_back(B.Control->PaintCount);
  // The host moves one parameter: nothing is reported back to it, and one control repaints.
  int Index = Plugin->ParameterValues().FindByName("Note2 End");
  Vst2->SetParameter(Index, 0.3f);
  Host.Automations.clear();
  EXPECT_FLOAT_EQ(Editor->Rows[1].sliderEnd->Value(), 0);
  EditIdle();
  EXPECT_FLOAT_EQ(Editor->Rows[1].sliderEnd->Value(), 300);
  P.Idle();  // the window paints at its next idle
  EXPECT_TRUE(Host.Automations.empty());
  for (size_t K = 0; K < Painted.size(); ++K) {
    TWidget* C = Editor->Bindings()[K].Control;
    if (C == Editor->Rows[1].sliderEnd) {
      EXPECT_GT(C->PaintCount, Painted[K]);
    } else {
      EXPECT_EQ(C->PaintCount, Painted[K]) << C->Name;
    }
  }
  // An update with nothing changed touches no control.
  for (size_t K = 0; K < Painted.size(); ++K) Painted[K] = Editor->Bindings()[K].Control->PaintCount;
  Plugin->EditorNeedsUpdate = true;
  EditIdle();
  P.Idle();
  for (size_t K = 0; K < Painted.size(); ++K) EXPECT_EQ(Editor->Bindings()[K].Control->PaintCount, Painted[K]);
}

// The tiled background and the panels are composed once and kept; a panel given new settings
// shows them at its next paint, and its old look comes back exactly.
TEST_F(EditorFixture, APanelsNewLookShowsAtOnceAndItsOldLookComesBackExactly) {
  P.Idle();
  TklGuiPanel* Panel = Editor->Rows[2].panNote;
  // Left of the row's labels, between them: the panel over the background and nothing else.
  const TPoint At{Panel->WindowRect().X + 4, Panel->WindowRect().Y + 42};
  auto Shown = [&] { return Editor->Buffer().Pixel(At.X, At.Y); };
  const TColor Before = Shown();
  const int Alpha = Panel->Alpha;
  const TColor Colour = Panel->PanelColor;
  const struct {
    int Alpha;
    TColor Colour;
    bool Changed;
  } Steps[] = {{200, Colour, true}, {Alpha, RGBA(255, 0, 0), true}, {Alpha, Colour, false}};
  for (auto S : Steps) {
    Panel->Alpha = S.Alpha;
    Panel->PanelColor = S.Colour;
    Panel->Invalidate();
    P.Idle();
    EXPECT_EQ(Shown() != Before, S.Changed) << S.Alpha << " " << std::hex << S.Colour;
    EXPECT_EQ(Shown(), Editor->Render().Pixel(At.X, At.Y));
  }
}

TEST_F(EditorFixture, WheelNoticeFocusesTheControlUnderThePointerButNoButton) {
  TklGuiStitchedDial* Dial = Editor->Rows[2].dialVelocity;
  P.MouseMove(At(Dial));
  EXPECT_EQ(Dispatch(vst::effVendorSpecific, 0, 0x57686565, nullptr, 0), 0);
  EXPECT_EQ(Editor->FocusedWidget(), Dial);
  P.MouseMove(At(Editor->btnSetup));
  Dispatch(vst::effVendorSpecific, 0, 0x57686565, nullptr, 0);
  EXPECT_EQ(Editor->FocusedWidget(), Dial);
  // The window's own wheel does the same after the control turned.
  TklSlider* Slider = Editor->Rows[4].sliderStart;
  P.Wheel(At(Slider), 120);
  EXPECT_EQ(Editor->FocusedWidget(), Slider);
  EXPECT_FLOAT_EQ(Param("Note5 Start"), 0.25f);
}
