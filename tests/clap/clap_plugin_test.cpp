// Harmolo.clap as CLAP hosts meet it through clap_entry: its descriptor and note ports, its
// parameters beside the VST 2 library's, its state the VST 2 program chunk byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "klClapHost.h"
#include "klSlotState.h"
#include "klTestHost.h"
#include "klVersion.h"

namespace {

TEST(ClapEntry, OnePluginThatHostsFileAsANoteEffect) {
  TClapTestHost Host(HarmoloClapPath());
  const TClapPluginDescriptor* D = Host.Descriptor();
  EXPECT_STREQ(D->id, "com.kelvane.harmolo");
  EXPECT_STREQ(D->name, "Harmolo");
  EXPECT_STREQ(D->version, HARMOLO_VERSION);
  std::vector<std::string> Features;
  for (const char* const* F = D->features; *F; ++F) Features.push_back(*F);
  EXPECT_EQ(Features, (std::vector<std::string>{"note-effect", "utility"}));
  const auto* Ports = Host.Extension<TClapPluginNotePorts>(clap::kExtNotePorts);
  ASSERT_TRUE(Ports);
  for (const bool In : {true, false}) {
    ASSERT_EQ(Ports->count(Host.Plugin(), In), 1u);
    TClapNotePortInfo Info{};
    ASSERT_TRUE(Ports->get(Host.Plugin(), 0, In, &Info));
    EXPECT_EQ(Info.supported_dialects, clap::kNoteDialectClap | clap::kNoteDialectMidi);
    EXPECT_EQ(Info.preferred_dialect, In ? clap::kNoteDialectClap : clap::kNoteDialectMidi);
  }
}

TEST(ClapParams, TheVst2ParametersInTheirUnitsGroupedByNoteRow) {
  TTestHost Vst(HarmoloLibraryPath());
  TClapTestHost Host(HarmoloClapPath());
  ASSERT_EQ(Host.ParamCount(), static_cast<uint32_t>(Vst.Effect()->numParams));
  for (uint32_t i = 0; i < Host.ParamCount(); ++i) {
    SCOPED_TRACE(i);
    const TClapParamInfo Info = Host.ParamInfo(i);
    TVstParameterProperties Props{};
    ASSERT_TRUE(Vst.ParamProperties(static_cast<int>(i), Props));
    EXPECT_EQ(Info.id, i);
    EXPECT_EQ(std::string(Info.name), Vst.ParamName(static_cast<int>(i)));
    EXPECT_EQ(std::string(Info.module), i < 30 ? "Note" + std::to_string(i / 6 + 1) : "");
    EXPECT_EQ(Info.min_value, Props.minInteger);
    EXPECT_EQ(Info.max_value, Props.maxInteger);
    EXPECT_EQ(Info.default_value, 0);
    EXPECT_EQ(Info.flags, clap::kParamIsStepped | clap::kParamIsAutomatable);
    EXPECT_EQ(Host.ParamValue(i), 0);
  }
}

// value_to_text gives the VST 2 library's display text of the same value; text_to_value reads it back.
TEST(ClapParams, TextsAreTheVst2DisplayTexts) {
  TTestHost Vst(HarmoloLibraryPath());
  TClapTestHost Host(HarmoloClapPath());
  const struct {
    uint32_t Id;
    double Value;
  } Cases[] = {{0, 250}, {28, -40}, {4, 0},    {30, 12}, {30, -36}, {10, 100}, {5, 0},  {29, 200},
               {2, 1000}, {13, 0}, {30, 0}, {32, 1},  {32, 3},   {31, 1},   {33, 1}, {32, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Id);
    const TClapParamInfo Info = Host.ParamInfo(C.Id);
    Vst.SetParam(static_cast<int>(C.Id), static_cast<float>((C.Value - Info.min_value) / (Info.max_value - Info.min_value)));
    const std::string Text = Host.ValueToText(C.Id, C.Value);
    EXPECT_EQ(Text, Vst.ParamDisplay(static_cast<int>(C.Id)));
    double Back = 1e9;
    ASSERT_TRUE(Host.TextToValue(C.Id, Text, Back)) << Text;
    EXPECT_EQ(Back, C.Value) << Text;
  }
  double Value = 0;
  EXPECT_FALSE(Host.TextToValue(0, "soon", Value));
  EXPECT_EQ(Host.ValueToText(34, 0), "(none)");
}

// Bound controllers move parameters inside a block: the host hears each as a value event it
// should not record (it records the controller itself).
TEST(ClapParams, BoundControllersReachTheHostAsValuesNotToRecord) {
  TClapTestHost Host(HarmoloClapPath());
  ASSERT_TRUE(Host.LoadState(StateWithBindings({{"Note1 End", 11}, {"Transpose", 11}})));
  Host.Midi(0, 0xB3, 11, 127);
  std::vector<std::tuple<uint32_t, double, uint32_t>> Values;
  for (const auto& O : Host.Process(256))
    if (O.Type == clap::kEventParamValue) Values.push_back({O.ParamId, O.Value, O.Flags & clap::kEventDontRecord});
  EXPECT_EQ(Values, (std::vector<std::tuple<uint32_t, double, uint32_t>>{{2, 1000, clap::kEventDontRecord},
                                                                          {30, 36, clap::kEventDontRecord}}));
  EXPECT_EQ(Host.ParamValue(30), 36);
}

// A value from the host's flush outside processing takes effect at once.
TEST(ClapParams, FlushTakesTheHostsValues) {
  TClapTestHost Host(HarmoloClapPath());
  Host.Param(0, 30, -7);
  EXPECT_TRUE(Host.Flush().empty());
  EXPECT_EQ(Host.ParamValue(30), -7);
}

// A value of every parameter inside its range, none the default, each an exact eighth of it.
void SetSomeValues(TTestHost& Vst, TClapTestHost& Clap) {
  for (uint32_t i = 0; i < Clap.ParamCount(); ++i) {
    const TClapParamInfo Info = Clap.ParamInfo(i);
    const double k = static_cast<double>(i % 7 + 1) / 8;
    Vst.SetParam(static_cast<int>(i), static_cast<float>(k));
    Clap.Param(0, i, Info.min_value + (Info.max_value - Info.min_value) * k);
  }
  Clap.Flush();
}

// Whatever size each stream call takes, the state is the VST 2 program chunk, and it travels.
TEST(ClapState, IsTheVst2ProgramChunkWhateverTheStreamsStep) {
  TTestHost Vst(HarmoloLibraryPath());
  TClapTestHost Host(HarmoloClapPath());
  SetSomeValues(Vst, Host);
  const std::vector<uint8_t> Chunk = Vst.GetChunk(true);
  for (const size_t Step : {size_t{1}, size_t{7}, size_t{4096}, SIZE_MAX}) {
    SCOPED_TRACE(Step);
    EXPECT_EQ(Host.SaveState(Step), Chunk);
    TClapTestHost Other(HarmoloClapPath());
    ASSERT_TRUE(Other.LoadState(Chunk, Step));
    EXPECT_EQ(Other.SaveState(), Chunk);
    EXPECT_EQ(Other.ParamValue(30), Host.ParamValue(30));
  }
}

// A damaged state is refused and leaves the instance's state as it was, byte for byte.
TEST(ClapState, ADamagedStateIsRefusedAndChangesNothing) {
  TTestHost Vst(HarmoloLibraryPath());
  TClapTestHost Host(HarmoloClapPath());
  SetSomeValues(Vst, Host);
  const std::vector<uint8_t> Before = Host.SaveState();
  std::vector<std::vector<uint8_t>> Damaged = {{}, {1, 2, 3}, std::vector<uint8_t>(Before.begin(), Before.end() - 9)};
  std::vector<uint8_t> Flipped = Before;
  Flipped[Flipped.size() / 2] ^= 0x5A;
  Damaged.push_back(Flipped);
  std::vector<uint8_t> Longer = Before;
  Longer[4] ^= 0x01;  // the container's length
  Damaged.push_back(Longer);
  for (size_t i = 0; i < Damaged.size(); ++i) {
    SCOPED_TRACE(i);
    if (Damaged[i] == Before) continue;
    EXPECT_FALSE(Host.LoadState(Damaged[i], 5));
    EXPECT_EQ(Host.SaveState(), Before);
  }
  EXPECT_EQ(Host.MarkDirtyCalls, 0);
}

// A host's load tells the host to read the values again, not an automation event per value.
TEST(ClapState, ALoadAsksTheHostToReadTheValuesAgain) {
  TClapTestHost Host(HarmoloClapPath());
  TClapTestHost Source(HarmoloClapPath());
  Source.Param(0, 4, 50);
  Source.Flush();
  ASSERT_TRUE(Host.LoadState(Source.SaveState()));
  EXPECT_EQ(Host.ParamValue(4), 50);
  EXPECT_EQ(Host.RescanCalls, 1);
  EXPECT_TRUE(Host.Process(64).empty());
}

}  // namespace
