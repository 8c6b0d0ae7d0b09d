// Harmolo's 31 parameters as a host sees them: names, labels, display texts, properties and the
// normalised values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "klTestHost.h"

namespace {

// Sets out the parameter table a host should see, built from six kinds of setting repeated over
// five note rows, followed by Transpose and three choice settings, and checks it against Harmolo
// through the host. Expected() builds the table and Normalised turns a value in units into the 0
// to 1 value a host sends, so cases can be written in units. Each fixture test gets a fresh
// instance, and the display tests run their cases in order on one instance, so earlier cases set
// the state later ones see.
struct TKind {
  const char* Name;
  char Short;
  int Min, Max;
};
// Six kinds per note row, in the order the parameters appear: each with its full name suffix, its
// one-letter short form and its range in units.
const TKind kKinds[] = {{" Start", 'S', 0, 1000},         {" Start Random", 'S', 0, 1000},
                        {" End", 'E', 0, 1000},           {" End Random", 'E', 0, 1000},
                        {" Velocity Scale", 'V', -100, 100}, {" Velocity Random", 'V', 0, 200}};

struct TParameter {
  std::string Name, ShortLabel;
  int Min, Max;
};

// Five note rows of six, then Transpose.
std::vector<TParameter> Expected() {
  std::vector<TParameter> Out;
  for (int Row = 1; Row <= 5; ++Row)
    for (const TKind& K : kKinds) {
      std::string Note = "Note" + std::to_string(Row);
      // Row 1's first entry becomes "Note1 Start" with short label "Note1 S", which fits the seven
      // characters a short label holds.
      Out.push_back({Note + K.Name, Note + " " + K.Short, K.Min, K.Max});
    }
  // "Transpo" is "Transpose" cut to those seven characters.
  Out.push_back({"Transpose", "Transpo", -36, 36});
  // The settings that came after, each a choice.
  Out.push_back({"Delay Unit", "DlyUnit", 0, 1});
  Out.push_back({"Strum", "Strum", 0, 4});
  Out.push_back({"Program Change Slots", "PrgSlot", 0, 1});
  return Out;
}

// Maps a value in units linearly onto 0 to 1: Transpose +12 gives (12 + 36) / 72 = 0.667, and
// Velocity Scale -40 gives 60 / 200 = 0.3.
float Normalised(const TParameter& P, float Value) { return (Value - P.Min) / float(P.Max - P.Min); }

class ParametersTest : public ::testing::Test {
protected:
  TTestHost Host{HarmoloLibraryPath()};
  const std::vector<TParameter> Parameters = Expected();
};

TEST_F(ParametersTest, NamesInFullAndNoLabels) {
  ASSERT_EQ(Host.Effect()->numParams, static_cast<int32_t>(Parameters.size()));
  for (int i = 0; i < static_cast<int>(Parameters.size()); ++i) {
    EXPECT_EQ(Host.ParamName(i), Parameters[i].Name) << i;
    EXPECT_EQ(Host.ParamLabel(i), "") << i;
    // Every parameter, the choice settings included, answers that it can be automated.
    EXPECT_EQ(Host.Dispatch(vst::effCanBeAutomated, i), 1) << i;
  }
  // Index 34 is one past the end, and -1 is below it; both give an empty name.
  EXPECT_EQ(Host.ParamName(34), "");
  EXPECT_EQ(Host.ParamName(-1), "");
}

TEST_F(ParametersTest, PropertiesFollowTheTable) {
  for (int i = 0; i < static_cast<int>(Parameters.size()); ++i) {
    TVstParameterProperties P;
    ASSERT_TRUE(Host.ParamProperties(i, P)) << i;
    EXPECT_STREQ(P.label, Parameters[i].Name.c_str());
    EXPECT_STREQ(P.shortLabel, Parameters[i].ShortLabel.c_str());
    EXPECT_EQ(P.minInteger, Parameters[i].Min) << i;
    EXPECT_EQ(P.maxInteger, Parameters[i].Max) << i;
    EXPECT_EQ(P.stepFloat, 1.0f);
    EXPECT_EQ(P.smallStepFloat, 0.5f);
    EXPECT_EQ(P.largeStepFloat, 1.0f);
    EXPECT_EQ(P.largeStepInteger, 1);
    // Hosts read 0..1 unless the integer range is claimed, so it is not.
    EXPECT_EQ(P.flags, vst::kVstParameterUsesFloatStep);
  }
}

TEST_F(ParametersTest, FreshInstanceShowsZeros) {
  const char* Zero[] = {"0 ms", "0 ms", "0 ms", "0 ms", "0%", "0"};
  // i % 6 picks the kind within a row, so the 30 row parameters cycle through the six zero texts.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(Host.ParamDisplay(i), Zero[i % 6]) << i;
  EXPECT_EQ(Host.ParamDisplay(30), "0");
  // Delay Unit at 0 reads "ms", and the two On/Off settings read "Off".
  EXPECT_EQ(Host.ParamDisplay(31), "ms");
  EXPECT_EQ(Host.ParamDisplay(32), "Off");
  EXPECT_EQ(Host.ParamDisplay(33), "Off");
}

TEST_F(ParametersTest, DisplayTexts) {
  struct {
    int Index;
    float Value;
    const char* Text;
  } const Cases[] = {
      {0, 250, "250 ms"},   {28, -40, "-40%"}, {4, 0, "0%"},       {30, 12, "+12"},    {30, -36, "-36"},
      {10, 100, "+100%"},   {5, 0, "0"},       {29, 200, "200"},   {2, 1000, "1000 ms"}, {27, 1000, "1000 ms"},
      {13, 0, "0 ms"},      {30, 0, "0"},
  };
  for (const auto& C : Cases) {
    Host.SetParam(C.Index, Normalised(Parameters[C.Index], C.Value));
    EXPECT_EQ(Host.ParamDisplay(C.Index), C.Text) << Parameters[C.Index].Name << " " << C.Value;
  }
}

// With delays in note values a delay's number stands for the nearest of 21 note values, 50 apart.
TEST_F(ParametersTest, SettingsAndDelaysInNoteValuesShowTheirNames) {
  struct {
    int Index;
    float Value;
    const char* Text;
  } const Cases[] = {
      {32, 1, "Up"},        {32, 2, "Down"},     {32, 3, "Up/Down"},   {32, 4, "Random"},   {33, 1, "On"},
      {0, 550, "550 ms"},   {31, 1, "Notes"},    {0, 550, "1/8"},      {0, 0, "0"},         {2, 1000, "1/1"},
      {1, 50, "1/64T"},     {3, 574, "1/8"},     {3, 575, "1/4T"},     {27, 700, "1/4"},    {8, 650, "1/8D"},
      {31, 0, "ms"},        {0, 550, "550 ms"},
  };
  for (const auto& C : Cases) {
    Host.SetParam(C.Index, Normalised(Parameters[C.Index], C.Value));
    EXPECT_EQ(Host.ParamDisplay(C.Index), C.Text) << Parameters[C.Index].Name << " " << C.Value;
  }
}

TEST_F(ParametersTest, NormalisedValuesRoundTrip) {
  const float Values[] = {0.0f, 0.125f, 0.3f, 0.5f, 0.75f, 1.0f};
  // The comment's reset reports parameters to the host, so those notices are cleared before the
  // host's own sets are counted.
  Host.Automations.clear();  // creation resets every parameter through the module
  for (int i = 0; i < static_cast<int>(Parameters.size()); ++i)
    for (float V : Values) {
      Host.SetParam(i, V);
      // Even the choice settings hand back the exact normalised value the host set: 0.3 on Strum
      // reads back as 0.3.
      EXPECT_NEAR(Host.GetParam(i), V, 1e-6) << i << " " << V;
    }
  EXPECT_TRUE(Host.Automations.empty()) << "values the host set are not reported back to it";
}

TEST_F(ParametersTest, ParametersAreIndependent) {
  // i / 40 gives each parameter its own value, the largest 33 / 40, all inside 0 to 1.
  for (int i = 0; i < static_cast<int>(Parameters.size()); ++i) Host.SetParam(i, float(i) / 40);
  for (int i = 0; i < static_cast<int>(Parameters.size()); ++i) EXPECT_NEAR(Host.GetParam(i), float(i) / 40, 1e-6) << i;
}

}  // namespace
