// The module's creation, its parameter value table and the parameter handlers.
#include "PluginFixture.h"
#include "klCommon.h"

TEST_F(PluginFixture, FreshInstanceStartsFromDefaults) {
  TVSTPlugin& P = Create();
  ASSERT_EQ(P.ParameterValues().Count(), 34);
  for (int i = 0; i < 34; ++i) {
    EXPECT_EQ(P.ParameterValues().Items(i).Value(), 0.0f) << i;
    EXPECT_EQ(P.ParameterValues().Items(i).Name, P.ParameterProperties[static_cast<size_t>(i)].DisplayName);
  }
  EXPECT_EQ(P.ParameterValues().Items(30).Name, "Transpose");
  EXPECT_EQ(P.ParameterValues().Items(30).Group, 0);
  EXPECT_EQ(P.ParameterValues().Items(31).Name, "Delay Unit");
  EXPECT_EQ(P.ParameterValues().Items(32).Name, "Strum");
  EXPECT_EQ(P.ParameterValues().Items(33).Name, "Program Change Slots");
  EXPECT_EQ(P.ParameterValues().Items("Note4 End Random").Group, 3);
  EXPECT_EQ(TransposeValueOf(P).load(), 0);
  EXPECT_EQ(SlotsOf(P).SelectedIndex(), 0);
  EXPECT_EQ(SlotsOf(P).OctaveSwitch(), 7);
  EXPECT_EQ(SlotsOf(P).Items(11).Name, "No Chord");
  EXPECT_EQ(P.PluginVersion(), "1.15");
  EXPECT_EQ(P.UserGuideFile(), "Harmolo User Guide.pdf");
  EXPECT_EQ(P.PresetName(), "");
  EXPECT_EQ(LearnedOctaveOf(P).load(), -1);
  EXPECT_EQ(QueueOf(P).Count(), 0);
  EXPECT_EQ(SoundingOf(P).Count(), 0);
  EXPECT_FALSE(TransportPlayingOf(P));
  // Start-up creates no folder.
  EXPECT_FALSE(std::filesystem::exists(PathOf(Documents.Path()) / "Kelvane"));
}

TEST_F(PluginFixture, TransposeRoundsHalfAwayFromZero) {
  Create();
  const std::pair<float, int32_t> Cases[] = {{12.5f, 13}, {-12.5f, -13}, {12.4f, 12}, {-0.5f, -1}, {36, 36}};
  for (auto [Value, Rounded] : Cases) {
    SetParam("Transpose", Value);
    EXPECT_EQ(Param("Transpose"), Value);
    EXPECT_EQ(TransposeValueOf(*Plugin).load(), Rounded) << Value;
  }
}

TEST_F(PluginFixture, FindByNameFailsWithItsMessage) {
  Create();
  try {
    Plugin->ParameterValues().FindByName("Note6 Start");
    FAIL();
  } catch (const EklError& E) {
    EXPECT_STREQ(E.what(), "TVSTParameterValues.FindByName - No match: Note6 Start");
  }
  EXPECT_EQ(Plugin->ParameterValues().IndexOfName("note1 start"), -1);  // case-sensitive
  EXPECT_EQ(Plugin->ParameterValues().FindByName("Note2 End"), 8);
}

TEST_F(PluginFixture, ResetAllRunsTheChangeHandlerAndTellsTheHost) {
  Create();
  // The host sends 0.3 for this entry (index 8) and the module reads it back as 300, so the change
  // goes through the host's own path.
  Vst2->SetParameter(8, 0.3f);  // the host moves "Note2 End" to 300
  EXPECT_FLOAT_EQ(Param("Note2 End"), 300);
  // exchange(false) checks the flag and clears it, so the check after ResetAll sees only what the
  // reset itself sets.
  EXPECT_TRUE(Plugin->EditorNeedsUpdate.exchange(false));
  Host.Automations.clear();
  Plugin->ParameterValues().ResetAll();
  EXPECT_EQ(Param("Note2 End"), 0);
  // ResetAll pushes every one of the 34 entries to the host, even entries already at their
  // default. Reset(false) on a single entry does not.
  ASSERT_EQ(Host.Automations.size(), 34u);  // forced: every entry is pushed through the module
  EXPECT_EQ(Host.Automations[8], (std::pair<int32_t, float>{8, 0.0f}));
  EXPECT_TRUE(Plugin->EditorNeedsUpdate.load());
}

TEST_F(PluginFixture, ResetOfOneEntryOnlyWhenItDiffers) {
  Create();
  Host.Automations.clear();
  // The entry is already at its default, so this reset sends nothing to the host.
  Plugin->ParameterValues().Items("Note1 Start").Reset(false);
  EXPECT_TRUE(Host.Automations.empty());
  SetParam("Note1 Start", 20);
  Host.Automations.clear();
  // The entry now differs (20 against 0), so exactly one automation goes out and the value returns
  // to 0.
  Plugin->ParameterValues().Items("Note1 Start").Reset(false);
  ASSERT_EQ(Host.Automations.size(), 1u);
  EXPECT_EQ(Param("Note1 Start"), 0);
}

// Positive scales get a '+' but zero does not, Transpose is always signed, and the random times
// are rounded to whole ms (2.5 gives 3, 999.4 gives 999).
TEST_F(PluginFixture, DisplayTextsAsTheHostGetsThem) {
  Create();
  struct TCase {
    const char* Name;
    float Value;
    const char* Text;
  } const Cases[] = {
      {"Note1 Start", 250, "250 ms"},          {"Note3 Velocity Scale", -40, "-40%"},
      {"Note3 Velocity Scale", 0, "0%"},       {"Transpose", 12, "+12"},
      {"Note2 Velocity Scale", 100, "+100%"}, {"Note2 Velocity Random", 0, "0"},
      {"Note5 End", 1000, "1000 ms"},          {"Transpose", -36, "-36"},
      {"Note4 Start Random", 2.5f, "3 ms"},    {"Note4 End Random", 999.4f, "999 ms"},
  };
  for (const auto& C : Cases) {
    SetParam(C.Name, C.Value);
    int Index = Plugin->ParameterValues().FindByName(C.Name);
    std::string Text;
    // The display handler takes the entry's index and fills Text with what a host would show for
    // the current value.
    Plugin->ParameterProperties[static_cast<size_t>(Index)].OnCustomParameterDisplay(Index, Text);
    EXPECT_EQ(Text, C.Text) << C.Name;
  }
}

TEST_F(PluginFixture, LearnedOctaveIsDroppedWithoutAChordSetupPage) {
  Create();
  Plugin->EditorNeedsUpdate.store(false);
  Plugin->VSTModuleEditIdle();
  EXPECT_EQ(LearnedOctaveOf(*Plugin).load(), -1);
  // Even a learned octave set by hand is dropped back to -1 by the next idle call, since no chord
  // setup page exists.
  LearnedOctaveOf(*Plugin).store(5);
  Plugin->VSTModuleEditIdle();
  EXPECT_EQ(LearnedOctaveOf(*Plugin).load(), -1);
}
