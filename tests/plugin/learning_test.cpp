// Controller learning and mapping, and the flows the editor's menu starts.
#include "PluginFixture.h"
#include "klLearning.h"

namespace {
// An editor that only records its information line.
struct TInfoEditor : IPluginEditor {
  // Every line shown, in order. back() is the current line.
  std::vector<std::string> Infos;
  // The size the plug-in reports through VSTModuleEditGetSize, as the wheel test checks.
  int Width() const override { return 656; }
  int Height() const override { return 480; }
  void Idle() override {}
  void ShowInfo(const std::string& Text) override { Infos.push_back(Text); }
  void UpdatePresetButton() override {}
  void UpdateControls() override {}
  // With the page open, a learned octave goes to the editor and the plug-in's own learned octave
  // stays -1.
  bool ChordSetupPageOpen() const override { return SetupOpen; }
  void SetLearnedOctave(int Octave) override { Learned = Octave; }
  void FocusControlUnderMouse() override { ++Focused; }
  void* NativeWindow() const override { return nullptr; }
  bool SetupOpen = false;
  int Learned = -1;
  int Focused = 0;
};
}  // namespace

class LearnFixture : public PluginFixture {
protected:
  TInfoEditor Editor;
  // The editor is attached and the transport plays from 0, so every Midi call is stamped at
  // position 0.
  void SetUp() override {
    PluginFixture::SetUp();
    Create();
    Plugin->SetEditorForm(&Editor);
    Play(0);
  }
  void TearDown() override {
    // Detached while the instance is still open, since Editor is a member of this fixture.
    Plugin->SetEditorForm(nullptr);
    PluginFixture::TearDown();
  }
  // (parameter name, controller number) pairs in list order.
  std::vector<std::pair<std::string, int>> Bindings() {
    std::vector<std::pair<std::string, int>> R;
    for (const auto& I : Plugin->MidiCCList().Items()) R.push_back({I.ParameterName, I.CCNumber});
    return R;
  }
};

TEST_F(LearnFixture, LearningBindsTheClickedParameterToTheMovedController) {
  Plugin->CmdMidiCCLearn();
  EXPECT_EQ(Editor.Infos.back(), "MIDI Learn: Click control");
  EXPECT_EQ(Plugin->LearnMode(), lmCCLearn);
  // A controller moved before any control is picked binds nothing.
  Midi(0xB5, 7, 100);  // before any click: ignored, learning goes on
  EXPECT_TRUE(Bindings().empty());
  EXPECT_EQ(Plugin->LearnMode(), lmCCLearn);
  EXPECT_TRUE(Plugin->LearnControlPressed("Note2 End"));
  EXPECT_EQ(Plugin->LearnTarget(), "Note2 End");
  EXPECT_EQ(Editor.Infos.back(), "MIDI Learn: Move MIDI controller");
  Host.Automations.clear();
  const int StateChanges = Host.StateChanges;
  Midi(0xB5, 7, 100);
  EXPECT_EQ(Bindings(), (std::vector<std::pair<std::string, int>>{{"Note2 End", 7}}));
  // Learned inside the host's processing call: the host hears of it at its next call outside one.
  EXPECT_EQ(Host.StateChanges, StateChanges);
  EXPECT_EQ(Plugin->LearnMode(), lmNone);
  EXPECT_EQ(Plugin->LearnTarget(), "");
  EXPECT_EQ(Param("Note2 End"), 0);  // the learning event moves nothing
  // The line is written on the editor's thread, at the next idle.
  EXPECT_EQ(Editor.Infos.back(), "MIDI Learn: Move MIDI controller");
  Dispatch(vst::effEditIdle, 0, 0, nullptr, 0);
  EXPECT_EQ(Host.StateChanges, StateChanges + 1);
  EXPECT_TRUE(Host.Automations.empty());
  EXPECT_EQ(Editor.Infos.back(), "Note2 End = CC# 7");
  // Learned on channel 6, yet channel 3 moves it too. Value 127 reaches the top of the range,
  // 1000.
  Midi(0xB2, 7, 127);
  EXPECT_EQ(Param("Note2 End"), 1000);
}

TEST_F(LearnFixture, RelearningReplacesTheBindingAndSharedControllersMoveAll) {
  Plugin->MidiCCList().SetCC("Note1 Start", 1);
  Plugin->MidiCCList().SetCC("Note3 Velocity Scale", 1);
  Plugin->MidiCCList().SetCC("Transpose", 5);
  Plugin->CmdMidiCCLearn();
  Plugin->LearnControlPressed("Note1 Start");
  // Relearning replaces only Note1 Start's number. The other bindings keep theirs.
  Midi(0xB0, 9, 0);
  EXPECT_EQ(Bindings(), (std::vector<std::pair<std::string, int>>{
                            {"Note1 Start", 9}, {"Note3 Velocity Scale", 1}, {"Transpose", 5}}));
  Plugin->MidiCCList().SetCC("Note1 Start", 1);
  Host.Automations.clear();
  Midi(0xB0, 1, 64);
  // Value 64 is 64/127 of each range: about 503.9 of 0..1000 and about 0.79 of -100..100.
  EXPECT_FLOAT_EQ(Param("Note1 Start"), static_cast<float>(1000 * (64 / 127.0)));
  EXPECT_FLOAT_EQ(Param("Note3 Velocity Scale"), static_cast<float>(-100 + 200 * (64 / 127.0)));
  ASSERT_EQ(Host.Automations.size(), 2u);  // both reach the host as automation
  // The two parameters' host indexes, in the order they were moved.
  EXPECT_EQ(Host.Automations[0].first, 0);
  EXPECT_EQ(Host.Automations[1].first, 16);
}

TEST_F(LearnFixture, ControllerValuesSpanTheWholeRange) {
  Plugin->MidiCCList().SetCC("Note4 Velocity Scale", 20);
  Plugin->MidiCCList().SetCC("Transpose", 21);
  struct TCase {
    uint8_t Number, Value;
    const char* Name;
    float Expected;
  } const Cases[] = {{20, 0, "Note4 Velocity Scale", -100}, {20, 127, "Note4 Velocity Scale", 100},
                     {21, 127, "Transpose", 36},            {21, 0, "Transpose", -36}};
  for (const auto& C : Cases) {
    Midi(0xB0, C.Number, C.Value);
    // 0 and 127 land exactly on the ends of each range.
    EXPECT_EQ(Param(C.Name), C.Expected) << C.Name << " " << int(C.Value);
  }
  // The last case leaves Transpose at -36, and the engine's copy follows.
  EXPECT_EQ(TransposeValueOf(*Plugin).load(), -36);
}

TEST_F(LearnFixture, SetByNumberProposesTheCurrentNumber) {
  Plugin->CmdMidiSetCC();
  EXPECT_EQ(Editor.Infos.back(), "MIDI Set CC: Click control");
  // 73.5 is rounded to controller 74.
  Dialogs.Numbers.push_back({true, 73.5});
  EXPECT_TRUE(Plugin->LearnControlPressed("Transpose"));
  EXPECT_EQ(Dialogs.Asked.back(), "MIDI Set CC: Transpose");
  // Transpose has no binding yet and is offered 1. The second time it is offered its current 74.
  EXPECT_EQ(Dialogs.LastInitialNumber, 1);
  EXPECT_EQ(Bindings(), (std::vector<std::pair<std::string, int>>{{"Transpose", 74}}));
  EXPECT_EQ(Editor.Infos.back(), "Transpose = CC# 74");
  EXPECT_EQ(Plugin->LearnMode(), lmNone);

  Plugin->CmdMidiSetCC();
  Dialogs.Numbers.push_back({false, 0});
  Plugin->LearnControlPressed("Transpose");
  EXPECT_EQ(Dialogs.LastInitialNumber, 74);
  // Cancelling clears the line and keeps the binding.
  EXPECT_EQ(Editor.Infos.back(), "");
  EXPECT_EQ(Plugin->LearnMode(), lmNone);
}

TEST_F(LearnFixture, MenuItemsToggleTheirModes) {
  Plugin->CmdMidiCCLearn();
  // A second click on the same item leaves learning.
  Plugin->CmdMidiCCLearn();
  EXPECT_EQ(Plugin->LearnMode(), lmNone);
  EXPECT_EQ(Editor.Infos.back(), "");
  Plugin->CmdMidiCCLearn();
  // Set CC takes over directly from CC learn.
  Plugin->CmdMidiSetCC();
  EXPECT_EQ(Plugin->LearnMode(), lmSetCC);
  Plugin->CancelLearn();
  EXPECT_EQ(Plugin->LearnMode(), lmNone);
  EXPECT_FALSE(Plugin->LearnControlPressed("Transpose"));  // no learning: the control reacts itself
}

TEST_F(LearnFixture, RemoveSubmenuIsSortedByNumberThenName) {
  Plugin->MidiCCList().SetCC("Transpose", 40);
  Plugin->MidiCCList().SetCC("Note2 Start", 5);
  Plugin->MidiCCList().SetCC("Note1 End", 40);
  Plugin->MidiCCList().SetCC("Note1 Start", 120);
  std::vector<std::string> Captions;
  for (const auto& E : Plugin->MidiCCRemoveEntries()) Captions.push_back(E.Caption);
  // Sorted by number, then by name: the two 40s come as Note1 End, then Transpose.
  EXPECT_EQ(Captions, (std::vector<std::string>{"CC# 5 - Note2 Start", "CC# 40 - Note1 End",
                                                 "CC# 40 - Transpose", "CC# 120 - Note1 Start"}));
  Host.Automations.clear();
  Plugin->RemoveMidiCC("Transpose");
  // Removal reaches the host once, as a state change, with no automation.
  EXPECT_EQ(Host.StateChanges, 1);
  EXPECT_TRUE(Host.Automations.empty());
  EXPECT_EQ(Plugin->MidiCCList().Count(), 3);
  Midi(0xB0, 40, 127);
  // Controller 40 now moves only Note1 End.
  EXPECT_EQ(Param("Transpose"), 0);
  EXPECT_EQ(Param("Note1 End"), 1000);
}

TEST_F(LearnFixture, ChordLineAndLearnedOctaveReachTheEditorAtIdle) {
  Midi(0x90, 88, 100);  // switch key: slot 4
  Dispatch(vst::effEditIdle, 0, 0, nullptr, 0);
  EXPECT_EQ(Editor.Infos.back(), "");
  Editor.SetupOpen = true;
  Plugin->SetLearnMode(lmOctaveLearn);
  // Key 40 gives octave 3. With the setup page open it goes to the editor.
  Midi(0x90, 40, 100);
  Dispatch(vst::effEditIdle, 0, 0, nullptr, 0);
  EXPECT_EQ(Editor.Learned, 3);
  EXPECT_EQ(LearnedOctaveOf(*Plugin).load(), -1);
}

TEST_F(LearnFixture, WheelNoticeFocusesTheControlUnderTheMouse) {
  // This value is answered with 0 and focuses the control under the mouse. The neighbouring value
  // does nothing.
  EXPECT_EQ(Dispatch(vst::effVendorSpecific, 0, 0x57686565, nullptr, 0), 0);
  EXPECT_EQ(Editor.Focused, 1);
  Dispatch(vst::effVendorSpecific, 0, 0x57686566, nullptr, 0);
  EXPECT_EQ(Editor.Focused, 1);
  int W = 0, H = 0;
  Plugin->VSTModuleEditGetSize(W, H);
  EXPECT_EQ(W, 656);
  EXPECT_EQ(H, 480);
}

// The learning part alone: a controller is bound only once a control was picked, leaving CC
// learn forgets the pick, and the remove entries sort by the three-digit number, then the name
// without regard to case.
TEST(Learning, BindsOnlyAPickedTargetAndSortsTheRemoveEntries) {
  // Values and bindings without any plug-in instance.
  TVSTParameterValues Values(nullptr);
  for (const char* Name : {"Transpose", "note1 Start", "Note1 End"}) Values.AddValue(Name, 0);
  TMidiCCList Bindings(&Values);
  TLearning L;
  L.SetMode(lmCCLearn);
  // No target is picked yet, so the answer is -1 and nothing is bound.
  EXPECT_EQ(L.LearnController(Bindings, 74), -1);
  EXPECT_TRUE(Bindings.Items().empty());
  L.SetTarget(2);
  // Returns the bound target's index, here 2, "Note1 End" in the order added.
  EXPECT_EQ(L.LearnController(Bindings, 100), 2);
  L.SetMode(lmSetCC);
  // Switching mode forgets the picked target.
  EXPECT_EQ(L.Target(), -1);
  EXPECT_EQ(L.LearnController(Bindings, 5), -1);
  Bindings.SetCC("Transpose", 7);
  Bindings.SetCC("note1 Start", 74);
  Bindings.SetCC("Note1 End", 74);
  std::vector<std::string> Captions;
  for (const TMidiCCRemoveEntry& E : TLearning::RemoveEntries(Bindings)) Captions.push_back(E.Caption);
  // Names compare without regard to case, so "Note1 End" comes before "note1 Start" under the same
  // number.
  EXPECT_EQ(Captions, (std::vector<std::string>{"CC# 7 - Transpose", "CC# 74 - Note1 End", "CC# 74 - note1 Start"}));
}
