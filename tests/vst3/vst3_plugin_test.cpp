// Harmolo.vst3 as VST 3 hosts meet it through GetPluginFactory: its class and buses, its
// parameters beside the VST 2 library's, its state the VST 2 program chunk byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "klSlotState.h"
#include "klTestHost.h"
#include "klVersion.h"
#include "klVst3Host.h"

namespace {

std::string Utf8Of(const vst3::TString128 Text) {
  std::string Out;
  for (size_t i = 0; i < 128 && Text[i]; ++i) Out.push_back(static_cast<char>(Text[i]));
  return Out;
}

TEST(Vst3Factory, OneAudioEffectClassAmongNoteEffectsWithAnEventBusEachWay) {
  TVst3TestHost Host(HarmoloVst3Path());
  vst3::TClassInfo2 Info{};
  ASSERT_EQ(Host.Factory()->countClasses(), 1);
  ASSERT_EQ(Host.Factory()->getClassInfo2(0, &Info), vst3::kResultOk);
  EXPECT_EQ(std::string(Info.Category), "Audio Module Class");
  EXPECT_EQ(std::string(Info.Name), "Harmolo");
  EXPECT_EQ(std::string(Info.Vendor), "Kelvane");
  EXPECT_EQ(std::string(Info.Version), HARMOLO_VERSION);
  EXPECT_EQ(std::string(Info.SubCategories), "Fx|Instrument");
  const vst3::TUid Own = vst3::MakeUid(0x045690D1, 0xA7C34D85, 0x8404CFD0, 0xBC67C89A);
  EXPECT_EQ(std::memcmp(Info.Cid, Own.Bytes, 16), 0) << "the class id never changes";

  const struct {
    int32_t Type, Direction, Count, Channels;
  } Buses[] = {{vst3::kEvent, vst3::kInput, 1, 16}, {vst3::kEvent, vst3::kOutput, 1, 16},
               {vst3::kAudio, vst3::kInput, 0, 0}, {vst3::kAudio, vst3::kOutput, 1, 2}};
  for (const auto& B : Buses) {
    SCOPED_TRACE(B.Type * 2 + B.Direction);
    ASSERT_EQ(Host.Component()->getBusCount(B.Type, B.Direction), B.Count);
    if (B.Count == 0) continue;
    vst3::TBusInfo Bus{};
    ASSERT_EQ(Host.Component()->getBusInfo(B.Type, B.Direction, 0, Bus), vst3::kResultOk);
    EXPECT_EQ(Bus.ChannelCount, B.Channels);
    EXPECT_EQ(Bus.BusType, vst3::kMain);
  }
}

TEST(Vst3Params, TheVst2ParametersThenHiddenMidiMappingOnes) {
  TTestHost Vst(HarmoloLibraryPath());
  TVst3TestHost Host(HarmoloVst3Path());
  const int Count = Vst.Effect()->numParams;
  ASSERT_EQ(Host.ParamCount(), Count + 16 * 131);
  for (int i = 0; i < Count; ++i) {
    SCOPED_TRACE(i);
    const vst3::TParameterInfo Info = Host.ParamInfo(i);
    TVstParameterProperties Props{};
    ASSERT_TRUE(Vst.ParamProperties(i, Props));
    EXPECT_EQ(Info.Id, static_cast<vst3::TParamId>(i));
    EXPECT_EQ(Utf8Of(Info.Title), Vst.ParamName(i));
    EXPECT_EQ(Info.StepCount, Props.maxInteger - Props.minInteger);
    EXPECT_EQ(Host.Controller()->normalizedParamToPlain(Info.Id, 0), Props.minInteger);
    EXPECT_EQ(Host.Controller()->normalizedParamToPlain(Info.Id, 1), Props.maxInteger);
    EXPECT_EQ(Info.Flags, vst3::kCanAutomate);
    EXPECT_EQ(Host.Controller()->normalizedParamToPlain(Info.Id, Info.DefaultNormalizedValue), 0);
    EXPECT_EQ(Host.ParamPlain(Info.Id), 0);
  }
  for (int i = Count; i < Host.ParamCount(); i += 130) {
    const vst3::TParameterInfo Info = Host.ParamInfo(i);
    EXPECT_EQ(Info.Flags, vst3::kIsHidden | vst3::kIsReadOnly) << i;
  }
}

// A parameter's text is the VST 2 library's display text of the same value, and reads back.
TEST(Vst3Params, TextsAreTheVst2DisplayTexts) {
  TTestHost Vst(HarmoloLibraryPath());
  TVst3TestHost Host(HarmoloVst3Path());
  const struct {
    uint32_t Id;
    double Plain;
  } Cases[] = {{0, 250}, {28, -40}, {4, 0}, {30, 12}, {30, -36}, {10, 100}, {5, 0}, {29, 200}, {2, 1000}, {13, 0}, {30, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Id);
    const double Normalized = Host.Controller()->plainParamToNormalized(C.Id, C.Plain);
    Vst.SetParam(static_cast<int>(C.Id), static_cast<float>(Normalized));
    const std::string Text = Host.ValueToText(C.Id, Normalized);
    EXPECT_EQ(Text, Vst.ParamDisplay(static_cast<int>(C.Id)));
    double Back = -1;
    ASSERT_TRUE(Host.TextToValue(C.Id, Text, Back)) << Text;
    EXPECT_EQ(Host.Controller()->normalizedParamToPlain(C.Id, Back), C.Plain) << Text;
  }
  double Value = 0;
  EXPECT_FALSE(Host.TextToValue(0, "soon", Value));
}

// Bound controllers move parameters inside a block: the host hears them as the block's output
// parameter changes, not as edits it would record.
TEST(Vst3Params, BoundControllersReachTheHostAsOutputChanges) {
  TVst3TestHost Host(HarmoloVst3Path());
  ASSERT_TRUE(Host.LoadState(StateWithBindings({{"Note1 End", 11}, {"Transpose", 11}})));
  Host.Edits.clear();
  ASSERT_TRUE(Host.Controller(0, 3, 11, 1.0));
  Host.Process(256);
  EXPECT_EQ(Host.OutParams, (std::vector<std::pair<vst3::TParamId, double>>{{2, 1.0}, {30, 1.0}}));
  EXPECT_EQ(Host.ParamPlain(30), 36);
  EXPECT_TRUE(Host.Edits.empty());
}

// A value a host sets on the controller is the processor's at once (one object, one value).
TEST(Vst3Params, TheControllersValueIsTheProcessors) {
  TVst3TestHost Host(HarmoloVst3Path());
  Host.Controller()->setParamNormalized(30, Host.Controller()->plainParamToNormalized(30, -7));
  EXPECT_EQ(Host.ParamPlain(30), -7);
  EXPECT_TRUE(Host.Edits.empty()) << "the host's own change is not told back";
}

// A value of every parameter inside its range, none the default, each an exact eighth of it.
void SetSomeValues(TTestHost& Vst, TVst3TestHost& Host) {
  for (int i = 0; i < Vst.Effect()->numParams; ++i) {
    const double k = static_cast<double>(i % 7 + 1) / 8;
    Vst.SetParam(i, static_cast<float>(k));
    Host.Param(0, static_cast<vst3::TParamId>(i), k);
  }
  Host.Process(32);
}

// Whatever size each stream call takes, the state is the VST 2 program chunk, and it travels.
TEST(Vst3State, IsTheVst2ProgramChunkWhateverTheStreamsStep) {
  TTestHost Vst(HarmoloLibraryPath());
  TVst3TestHost Host(HarmoloVst3Path());
  SetSomeValues(Vst, Host);
  const std::vector<uint8_t> Chunk = Vst.GetChunk(true);
  for (const size_t Step : {size_t{1}, size_t{7}, size_t{4096}, SIZE_MAX}) {
    SCOPED_TRACE(Step);
    EXPECT_EQ(Host.SaveState(Step), Chunk);
    TVst3TestHost Other(HarmoloVst3Path());
    ASSERT_TRUE(Other.LoadState(Chunk, Step));
    EXPECT_EQ(Other.SaveState(), Chunk);
    EXPECT_EQ(Other.ParamPlain(30), Host.ParamPlain(30));
  }
}

// A damaged state is refused and leaves the instance's state as it was, byte for byte.
TEST(Vst3State, ADamagedStateIsRefusedAndChangesNothing) {
  TTestHost Vst(HarmoloLibraryPath());
  TVst3TestHost Host(HarmoloVst3Path());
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
    Host.Component()->setActive(1);
    EXPECT_FALSE(Host.LoadState(Damaged[i], 5));
    EXPECT_EQ(Host.SaveState(), Before);
  }
  EXPECT_TRUE(Host.Edits.empty());
  EXPECT_EQ(Host.DirtyCalls, 0);
}

// A host's load is told as one change of many values, not as edits per value.
TEST(Vst3State, ALoadAsksTheHostToReadTheValuesAgain) {
  TVst3TestHost Host(HarmoloVst3Path());
  TVst3TestHost Source(HarmoloVst3Path());
  Source.Param(0, 4, Source.Controller()->plainParamToNormalized(4, 50));
  Source.Process(32);
  Host.Edits.clear();
  ASSERT_TRUE(Host.LoadState(Source.SaveState()));
  EXPECT_EQ(Host.ParamPlain(4), 50);
  EXPECT_EQ(Host.Restarts, (std::vector<int32_t>{vst3::kParamValuesChanged}));
  EXPECT_TRUE(Host.Edits.empty());
  EXPECT_TRUE(Host.Process(64).empty());
}

}  // namespace
