// The state as LV2 hosts keep it: saved by lilv with the port values into a folder, reopened in
// a new instance with the very program-chunk bytes and the same port values.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <lv2/presets/presets.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "klLv2TestHost.h"
#include "klTestHost.h"

namespace {

// A value of every parameter inside its range, none of them the default, each an exact eighth
// of its range, so that the VST 2 host's normalised values carry it exactly.
std::vector<float> SomeValues(const TLv2TestHost& Host) {
  std::vector<float> V;
  for (size_t i = 0; i < Host.Controls.size(); ++i) {
    const float Min = i == 30 ? -36 : (i % 6 == 4 ? -100 : 0);
    const float Max = i == 30 ? 36 : (i % 6 == 4 ? 100 : (i % 6 == 5 ? 200 : 1000));
    const float k = static_cast<float>(i % 7 + 1);
    V.push_back(Min + (Max - Min) * k / 8);
  }
  return V;
}

TEST(Lv2State, ReopensWithTheSameBytesAndPortValues) {
  TLv2TempFolder Folder;
  std::vector<uint8_t> Saved;
  std::vector<float> Ports;
  {
    TLv2TestHost Host(HarmoloBundlePath());
    Host.SetControls(SomeValues(Host));
    Host.Run(64, {{0, 0x90, 86, 100}, {1, 0x80, 86, 0}});  // switch key: the Minor slot
    Saved = Host.StateBytes();
    Ports = Host.Controls;
    Host.SaveState(Folder.Bare(), "state.ttl");
  }
  TLv2TestHost Reopened(HarmoloBundlePath());
  Reopened.LoadState(Folder.Bare(), "state.ttl");
  Reopened.Run(64, {});
  EXPECT_EQ(Reopened.Controls, Ports);
  EXPECT_EQ(Reopened.StateBytes(), Saved);
}

TEST(Lv2State, IsTheVst2ProgramChunk) {
  TTestHost Vst(HarmoloLibraryPath());
  TLv2TestHost Lv2(HarmoloBundlePath());
  const std::vector<float> Values = SomeValues(Lv2);
  Lv2.SetControls(Values);
  Lv2.Run(32, {});
  for (int i = 0; i < Vst.Effect()->numParams; ++i) {
    TVstParameterProperties P{};
    Vst.ParamProperties(i, P);
    Vst.SetParam(i, (Values[i] - P.minInteger) / static_cast<float>(P.maxInteger - P.minInteger));
  }
  EXPECT_EQ(Lv2.StateBytes(), Vst.GetChunk(true));
}

// Each port the host moves is taken in the very block, wherever the host keeps its ports: one
// port at a time, so that a move of any single one (the last included) is seen.
TEST(Lv2Ports, EachMoveIsTakenWhereverTheHostKeepsItsPorts) {
  for (const TControlLayout Layout : {TControlLayout::OneArray, TControlLayout::OwnRecords}) {
    SCOPED_TRACE(Layout == TControlLayout::OneArray ? "one array" : "own records");
    TTestHost Vst(HarmoloLibraryPath());
    TLv2TestHost Lv2(HarmoloBundlePath(), 44100, Layout);
    const std::vector<float> Values = SomeValues(Lv2);
    for (int i = 0; i < Vst.Effect()->numParams; ++i) {
      SCOPED_TRACE(Vst.ParamName(i));
      Lv2.Controls[static_cast<size_t>(i)] = Values[static_cast<size_t>(i)];
      Lv2.Run(32, {});
      TVstParameterProperties P{};
      Vst.ParamProperties(i, P);
      Vst.SetParam(i, (Values[static_cast<size_t>(i)] - P.minInteger) / static_cast<float>(P.maxInteger - P.minInteger));
      EXPECT_EQ(Lv2.StateBytes(), Vst.GetChunk(true));
    }
  }
}

// A restore puts the state's values in force even where the host's ports still hold older ones;
// the next move of a port is the host's again.
TEST(Lv2State, RestoreIsNotUndoneByPortsTheHostHasNotMoved) {
  for (const TControlLayout Layout : {TControlLayout::OneArray, TControlLayout::OwnRecords}) {
    SCOPED_TRACE(Layout == TControlLayout::OneArray ? "one array" : "own records");
    TLv2TempFolder Folder;
    std::vector<uint8_t> Stored;
    {
      TLv2TestHost Source(HarmoloBundlePath());
      Source.SetControls(SomeValues(Source));
      Source.Run(32, {});
      Stored = Source.StateBytes();
    }
    TLv2TestHost Host(HarmoloBundlePath(), 44100, Layout);
    Host.Controls[2] = 250;  // the host's own value, not the state's
    Host.Run(32, {});
    TTestHost Reader(HarmoloLibraryPath());
    Reader.SetChunk(Stored, true);
    // Restore through the state interface alone, as a host restoring a plug-in state without ports.
    auto* Iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(Host.Instance(), LV2_STATE__interface));
    ASSERT_NE(Iface, nullptr);
    struct TIn {
      const std::vector<uint8_t>* Bytes;
      uint32_t Chunk;
    } In{&Stored, Host.Map(LV2_ATOM__Chunk)};
    auto Retrieve = [](LV2_State_Handle H, uint32_t, size_t* Size, uint32_t* Type, uint32_t* Flags) -> const void* {
      auto* I = static_cast<TIn*>(H);
      *Size = I->Bytes->size(), *Type = I->Chunk, *Flags = LV2_STATE_IS_POD;
      return I->Bytes->data();
    };
    ASSERT_EQ(Iface->restore(lilv_instance_get_handle(Host.Instance()), Retrieve, &In, 0, nullptr), LV2_STATE_SUCCESS);
    Host.Run(32, {});
    EXPECT_EQ(Host.StateBytes(), Stored);
    Host.Controls[2] = 400;
    Host.Run(32, {});
    Reader.SetParam(2, 0.4f);
    EXPECT_EQ(Host.StateBytes(), Reader.GetChunk(true));
  }
}

// A state that cannot be read (too short, another container, a length beyond the bytes, a damaged
// stream, a stream cut short) is refused, and the instance keeps the state it had.
TEST(Lv2State, AStateThatCannotBeReadIsRefusedAndChangesNothing) {
  TLv2TestHost Host(HarmoloBundlePath());
  Host.SetControls(SomeValues(Host));
  Host.Run(64, {{0, 0x90, 86, 100}, {1, 0x80, 86, 0}});  // switch key: the Minor slot
  const std::vector<uint8_t> Kept = Host.StateBytes();
  std::vector<uint8_t> Other;
  {
    TLv2TestHost Source(HarmoloBundlePath());
    Other = Source.StateBytes();
  }
  ASSERT_GT(Other.size(), 40u);
  auto Damaged = [&](auto Change) {
    std::vector<uint8_t> Bytes = Other;
    Change(Bytes);
    return Bytes;
  };
  auto SetLength = [](std::vector<uint8_t>& B, uint32_t Length) {
    for (int i = 0; i < 4; ++i) B[4 + i] = static_cast<uint8_t>(Length >> (8 * i));
  };
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } Cases[] = {
      {"empty", {}},
      {"eight bytes", std::vector<uint8_t>(Other.begin(), Other.begin() + 8)},
      {"another container", Damaged([](std::vector<uint8_t>& B) { B[0] = 'x'; })},
      {"length beyond the bytes", Damaged([&](std::vector<uint8_t>& B) { SetLength(B, static_cast<uint32_t>(B.size() - 7)); })},
      {"another stream", Damaged([](std::vector<uint8_t>& B) { B[8] = 'X'; })},
      {"cut short", Damaged([&](std::vector<uint8_t>& B) {
         B.resize(B.size() / 2);
         SetLength(B, static_cast<uint32_t>(B.size() - 8));
       })},
      {"a value of no kind", Damaged([](std::vector<uint8_t>& B) { B[13] = 0x7F; })},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_THROW(Host.Restore(C.Bytes), std::runtime_error);
    Host.Run(64, {});
    EXPECT_EQ(Host.StateBytes(), Kept);
  }
  Host.Restore(Other);
  EXPECT_EQ(Host.StateBytes(), Other);
}

// A user's init preset is in force in a new instance from its first block on: the ports at their
// defaults do not undo it; a port the host moves is taken.
TEST(Lv2State, TheFirstBlockKeepsWhatTheInitPresetSet) {
  std::vector<uint8_t> Init, Defaults;
  {
    TLv2TestHost Source(HarmoloBundlePath());
    Defaults = Source.StateBytes();
    Source.SetControls(SomeValues(Source));
    Source.Run(32, {});
    Init = Source.StateBytes();
  }
  TLv2TempFolder Documents;
  std::filesystem::create_directories(Documents.File("Kelvane/Harmolo/Presets"));
  std::ofstream(Documents.File("Kelvane/Harmolo/Presets/init.kelvanep"), std::ios::binary)
      .write(reinterpret_cast<const char*>(Init.data()), static_cast<std::streamsize>(Init.size()));
  const char* Before = std::getenv("XDG_DOCUMENTS_DIR");
  const std::string Kept = Before ? Before : "";
  setenv("XDG_DOCUMENTS_DIR", Documents.Bare().c_str(), 1);
  std::vector<uint8_t> Fresh, Played, Moved, Expected;
  {
    TLv2TestHost Host(HarmoloBundlePath());
    Fresh = Host.StateBytes();
    Host.Run(32, {});
    Played = Host.StateBytes();
    Host.Controls[2] = 400;
    Host.Run(32, {});
    Moved = Host.StateBytes();
    TTestHost Vst(HarmoloLibraryPath());
    Vst.SetParam(2, 0.4f);
    Expected = Vst.GetChunk(true);
  }
  if (Before) setenv("XDG_DOCUMENTS_DIR", Kept.c_str(), 1);
  else unsetenv("XDG_DOCUMENTS_DIR");
  EXPECT_NE(Fresh, Defaults) << "the init preset is in force";
  EXPECT_EQ(Played, Fresh);
  EXPECT_EQ(Moved, Expected);
}

// The bundle unpacked into a host's LV2 folder: the first instance, with a documents folder that
// has no presets folder yet, makes it and puts the presets the bundle carries into it.
TEST(Lv2State, TheFirstInstancePutsTheBundlesPresetsInPlace) {
  TLv2TempFolder Documents;
  const char* Before = std::getenv("XDG_DOCUMENTS_DIR");
  const std::string Kept = Before ? Before : "";
  setenv("XDG_DOCUMENTS_DIR", Documents.Bare().c_str(), 1);
  { TLv2TestHost Host(HarmoloBundlePath()); }
  if (Before) setenv("XDG_DOCUMENTS_DIR", Kept.c_str(), 1);
  else unsetenv("XDG_DOCUMENTS_DIR");

  auto Contents = [](const std::filesystem::path& Folder) {
    std::map<std::string, std::string> Files;
    for (const auto& E : std::filesystem::directory_iterator(Folder)) {
      std::ifstream In(E.path(), std::ios::binary);
      Files[E.path().filename().string()] = {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    }
    return Files;
  };
  const auto Shipped = Contents(HarmoloBundlePath() + "/Presets");
  EXPECT_EQ(Shipped.size(), 15u);  // the factory presets
  EXPECT_EQ(Contents(Documents.File("Kelvane/Harmolo/Presets")), Shipped);
}

// Hosts list the factory presets the bundle carries, one for each preset file in its Presets
// folder; loading one gives the instance the file's very bytes and the ports its values.
TEST(Lv2State, FactoryPresetsAreOfferedAsLv2Presets) {
  TLv2TestHost Host(HarmoloBundlePath());
  std::vector<std::filesystem::path> Files;
  for (const auto& E : std::filesystem::directory_iterator(HarmoloBundlePath() + "/Presets"))
    if (E.path().extension() == ".kelvanep") Files.push_back(E.path());
  ASSERT_GE(Files.size(), 10u);
  LilvNode* PresetClass = lilv_new_uri(Host.World(), LV2_PRESETS__Preset);
  LilvNodes* Presets = lilv_plugin_get_related(Host.Plugin(), PresetClass);
  ASSERT_EQ(lilv_nodes_size(Presets), Files.size());
  LilvNode* Label = lilv_new_uri(Host.World(), "http://www.w3.org/2000/01/rdf-schema#label");
  int Checked = 0;
  LILV_FOREACH(nodes, i, Presets) {
    const LilvNode* Preset = lilv_nodes_get(Presets, i);
    lilv_world_load_resource(Host.World(), Preset);
    LilvNode* Name = lilv_world_get(Host.World(), Preset, Label, nullptr);
    ASSERT_NE(Name, nullptr);
    const std::string File = HarmoloBundlePath() + "/Presets/" + lilv_node_as_string(Name) + ".kelvanep";
    lilv_node_free(Name);
    std::ifstream In(File, std::ios::binary);
    const std::vector<uint8_t> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(Bytes.empty()) << File;
    Host.LoadPreset(Preset);
    Host.Run(32, {});
    // As the VST 2 library holds the same bytes from its host (the preset's name goes, as it
    // names no file in the user's presets folder), and the ports hold the preset's values.
    TTestHost Vst(HarmoloLibraryPath());
    Vst.SetChunk(Bytes, true);
    EXPECT_EQ(Host.StateBytes(), Vst.GetChunk(true)) << File;
    for (size_t p = 0; p < Host.Controls.size(); ++p) {
      TVstParameterProperties P{};
      Vst.ParamProperties(static_cast<int>(p), P);
      EXPECT_EQ(Host.Controls[p], std::round(P.minInteger + Vst.GetParam(static_cast<int>(p)) * (P.maxInteger - P.minInteger)))
          << File << " parameter " << p;
    }
    ++Checked;
  }
  EXPECT_EQ(Checked, static_cast<int>(Files.size()));
  lilv_node_free(Label);
  lilv_nodes_free(Presets);
  lilv_node_free(PresetClass);
}

}  // namespace
