// The LV2 bundle as LV2 hosts meet it: loaded with lilv, its ports beside the VST 2 library's
// parameters, MIDI and transport through atoms, and renders identical to the VST 2 library's.
#include <gtest/gtest.h>

#include <cmath>

#include <lv2/core/lv2.h>
#include <lv2/atom/atom.h>
#include <lv2/units/units.h>
#include <serd/serd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "klLv2TestHost.h"
#include "klRenderApp.h"
#include "klRenderFiles.h"
#include "klSlotState.h"
#include "klTestHost.h"
#include "klVersion.h"

namespace {

std::string Str(const LilvNode* N) { return N ? lilv_node_as_string(N) : ""; }

// The plug-in's statements in one Turtle file of the bundle: object by predicate, prefixes expanded.
std::map<std::string, std::string> PluginStatements(const std::string& File) {
  struct TRead {
    SerdEnv* Env;
    std::map<std::string, std::string> Found;
  } Read{serd_env_new(nullptr), {}};
  auto Prefix = [](void* Handle, const SerdNode* Name, const SerdNode* Uri) {
    return serd_env_set_prefix(static_cast<TRead*>(Handle)->Env, Name, Uri);
  };
  auto Statement = [](void* Handle, SerdStatementFlags, const SerdNode*, const SerdNode* Subject,
                      const SerdNode* Predicate, const SerdNode* Object, const SerdNode*, const SerdNode*) {
    auto* R = static_cast<TRead*>(Handle);
    SerdNode S = serd_env_expand_node(R->Env, Subject), P = serd_env_expand_node(R->Env, Predicate);
    if (S.buf && P.buf && std::string(reinterpret_cast<const char*>(S.buf)) == "http://kelvane.com/plugins/harmolo")
      R->Found[reinterpret_cast<const char*>(P.buf)] = reinterpret_cast<const char*>(Object->buf);
    serd_node_free(&S), serd_node_free(&P);
    return SERD_SUCCESS;
  };
  SerdReader* Reader = serd_reader_new(SERD_TURTLE, &Read, nullptr, nullptr, Prefix, Statement, nullptr);
  const std::string Base = "file://" + File;
  SerdNode BaseUri = serd_node_from_string(SERD_URI, reinterpret_cast<const uint8_t*>(Base.c_str()));
  serd_env_set_base_uri(Read.Env, &BaseUri);
  EXPECT_EQ(serd_reader_read_file(Reader, reinterpret_cast<const uint8_t*>(File.c_str())), SERD_SUCCESS) << File;
  serd_reader_free(Reader);
  serd_env_free(Read.Env);
  return Read.Found;
}

// Units hosts show, by the parameter's kind (the six of a note row, then Transpose).
const char* UnitOf(int Index) {
  if (Index == 30) return LV2_UNITS__semitone12TET;
  if (Index > 30) return "";  // the settings are choices, without a unit
  return Index % 6 < 4 ? LV2_UNITS__ms : LV2_UNITS__pc;
}

TEST(Lv2Bundle, ControlPortsAreTheVst2ParametersInTheirUnits) {
  TTestHost Vst(HarmoloLibraryPath());
  TLv2TestHost Lv2(HarmoloBundlePath());
  const LilvPlugin* P = Lv2.Plugin();
  EXPECT_EQ(Str(lilv_plugin_get_uri(P)), "http://kelvane.com/plugins/harmolo");
  ASSERT_EQ(static_cast<int>(Lv2.ControlPorts.size()), Vst.Effect()->numParams);
  LilvNode* Unit = lilv_new_uri(Lv2.World(), LV2_UNITS__unit);
  LilvNode* Integer = lilv_new_uri(Lv2.World(), LV2_CORE__integer);
  for (int i = 0; i < Vst.Effect()->numParams; ++i) {
    SCOPED_TRACE(Vst.ParamName(i));
    const LilvPort* Port = lilv_plugin_get_port_by_index(P, Lv2.ControlPorts[i]);
    LilvNode* Name = lilv_port_get_name(P, Port);
    EXPECT_EQ(Str(Name), Vst.ParamName(i));
    lilv_node_free(Name);
    LilvNode *Def = nullptr, *Min = nullptr, *Max = nullptr;
    lilv_port_get_range(P, Port, &Def, &Min, &Max);
    TVstParameterProperties Props{};
    ASSERT_TRUE(Vst.ParamProperties(i, Props));
    EXPECT_EQ(lilv_node_as_float(Min), Props.minInteger);
    EXPECT_EQ(lilv_node_as_float(Max), Props.maxInteger);
    EXPECT_EQ(lilv_node_as_float(Def), 0.0f);
    lilv_node_free(Def), lilv_node_free(Min), lilv_node_free(Max);
    LilvNodes* Units = lilv_port_get_value(P, Port, Unit);
    EXPECT_EQ(Str(Units ? lilv_nodes_get_first(Units) : nullptr), UnitOf(i));
    lilv_nodes_free(Units);
    EXPECT_TRUE(lilv_port_has_property(P, Port, Integer));
  }
  lilv_node_free(Unit), lilv_node_free(Integer);
}

// Hosts choose between two installed copies by the versions in the manifest, which they read before
// any other file of the bundle: the version of this build, read from manifest.ttl as RDF.
TEST(Lv2Bundle, TheManifestCarriesTheBuildsVersion) {
  const std::string Version = HARMOLO_VERSION;  // major.minor[.micro]
  const size_t Dot = Version.find('.'), Second = Version.find('.', Dot + 1);
  const std::string Minor = Version.substr(Dot + 1, Second == std::string::npos ? std::string::npos : Second - Dot - 1);
  const std::string Micro = Second == std::string::npos ? "0" : Version.substr(Second + 1);
  const std::map<std::string, std::string> Found = PluginStatements(HarmoloBundlePath() + "/manifest.ttl");
  EXPECT_EQ(Found.count(LV2_CORE__minorVersion) ? Found.at(LV2_CORE__minorVersion) : "", Minor);
  EXPECT_EQ(Found.count(LV2_CORE__microVersion) ? Found.at(LV2_CORE__microVersion) : "", Micro);
}

// The render cases of the release checks and one with long delays (no random parts: the random
// generator is seeded from the clock), then a preset file, through either edition.
struct TRenderCase {
  const char* Name;
  std::vector<std::string> Options;
};
const std::vector<TRenderCase> kRenderCases = {
    {"default", {}},
    {"shaped", {"--param", "Note2 Start=10", "--param", "Note3 Velocity Scale=-40", "--param", "Note1 End=300",
                "--param", "Transpose=-5", "--slot", "4", "--rate", "48000", "--block", "256"}},
    {"nochord", {"--slot", "No Chord", "--param", "Transpose=12", "--block", "32"}},
    {"delays", {"--param", "Note1 Start=500", "--param", "Note2 End=1000", "--param", "Note4 Start=300",
                "--param", "Note2 Velocity Scale=60", "--block", "64"}},
};

std::vector<uint8_t> Render(const TLv2TempFolder& Folder, const std::string& Tag, const TRenderCase& Case,
                            const std::string& Plugin, const std::string& Preset = "") {
  const std::vector<std::string> Args0 = {HarmoloLibraryPath().substr(0, HarmoloLibraryPath().find_last_of('/') + 1) + "melody.mid",
          Folder.File(Tag + ".mid"), "--save-state", Folder.File(Tag + ".state")};
  std::vector<std::string> Args = Args0;
  Args.insert(Args.end(), Case.Options.begin(), Case.Options.end());
  if (!Plugin.empty()) Args.insert(Args.end(), {"--plugin", Plugin});
  if (!Preset.empty()) Args.insert(Args.end(), {"--preset", Preset});
  std::ostringstream Out, Err;
  EXPECT_EQ(RunHarmoloRender(Args, Out, Err), 0) << Err.str();
  std::vector<uint8_t> Bytes = ReadFileBytes(Folder.File(Tag + ".mid"));
  const std::vector<uint8_t> State = ReadFileBytes(Folder.File(Tag + ".state"));
  Bytes.insert(Bytes.end(), State.begin(), State.end());
  return Bytes;
}

TEST(Lv2Render, SameMidiFileAndStateAsTheVst2Library) {
  TLv2TempFolder Folder;
  for (const TRenderCase& C : kRenderCases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Render(Folder, std::string(C.Name) + "-vst", C, ""),
              Render(Folder, std::string(C.Name) + "-lv2", C, HarmoloBundlePath()));
  }
  // A preset file loads through either edition's state call: the last case's state as one.
  const std::string Preset = Folder.File("delays-vst.state");
  const TRenderCase Plain{"preset", {"--block", "128"}};
  EXPECT_EQ(Render(Folder, "preset-vst", Plain, "", Preset), Render(Folder, "preset-lv2", Plain, HarmoloBundlePath(), Preset));
}

int NoteOns(const std::vector<TLv2Midi>& Out) {
  int N = 0;
  for (const TLv2Midi& M : Out) N += (M.Status & 0xF0) == 0x90 && M.Data2 > 0;
  return N;
}

// Played live into a host whose transport stands: each chord note at its key's own frame plus its
// row's delay, whatever the block size.
TEST(Lv2Midi, PlayedLiveIntoAStoppedHostAChordStartsAtItsKeysFrame) {
  struct TCase {
    uint32_t Frames;
    int64_t KeyFrame;
  } const Cases[] = {{64, 37}, {512, 300}, {2048, 2000}};
  for (const TCase& C : Cases) {
    TLv2TestHost Host(HarmoloBundlePath());
    Host.Controls[6] = 10;   // Note2 Start: 441 frames
    Host.Controls[12] = 20;  // Note3 Start
    std::vector<int64_t> NoteOns;
    int64_t Start = 0;
    for (std::vector<TLv2Midi> In = {{C.KeyFrame, 0x90, 60, 100}}; Start < 4096 + C.Frames; Start += C.Frames, In.clear())
      for (const TLv2Midi& M : Host.Run(C.Frames, In))
        if ((M.Status & 0xF0) == 0x90) NoteOns.push_back(Start + M.Frame);
    EXPECT_EQ(NoteOns, (std::vector<int64_t>{C.KeyFrame, C.KeyFrame + 441, C.KeyFrame + 882})) << C.Frames;
  }
}

// A host's panic with one chord note sounding and one waiting for its start delay: the sounding
// one ends at the message's frame, before the message; the waiting one never sounds. A suspend
// with a chord held leaves nothing sounding once the host runs the plug-in again.
TEST(Lv2Midi, APanicAndASuspendLeaveNoNoteSounding) {
  TLv2TestHost Host(HarmoloBundlePath());
  Host.Controls[6] = 500;  // Note2 Start: 22050 frames
  std::vector<TLv2Midi> Out = Host.Run(256, {{8, 0x90, 60, 100}});
  ASSERT_EQ(NoteOns(Out), 2);
  Out = Host.Run(256, {{40, 0xB0, 123, 0}});
  ASSERT_EQ(Out.size(), 3u);
  EXPECT_EQ(Out[0].Status, 0x80);
  EXPECT_EQ(Out[1].Status, 0x80);
  EXPECT_EQ(Out[2].Status, 0xB0);
  for (const TLv2Midi& M : Out) EXPECT_EQ(M.Frame, 40);
  for (int b = 0; b < 100; ++b) EXPECT_EQ(NoteOns(Host.Run(256, {})), 0) << "block " << b;

  Host.Controls[6] = 0;
  ASSERT_EQ(NoteOns(Host.Run(256, {{0, 0x90, 62, 100}})), 3);
  lilv_instance_deactivate(Host.Instance());
  lilv_instance_activate(Host.Instance());
  Out = Host.Run(256, {});
  ASSERT_EQ(Out.size(), 3u);
  for (const TLv2Midi& M : Out) EXPECT_EQ(M.Status, 0x80);
  EXPECT_TRUE(Host.Run(256, {{5, 0x80, 62, 0}}).empty()) << "the key's release finds nothing to end";
}

TEST(Lv2Midi, ChordsFollowTheHostsTransport) {
  TLv2TestHost Host(HarmoloBundlePath());
  // Stopped, played live: each chord note at its key's own frame.
  std::vector<TLv2Midi> Out = Host.Run(256, {{100, 0x90, 60, 100}});
  ASSERT_EQ(Out.size(), 3u);
  for (const TLv2Midi& M : Out) EXPECT_EQ(M.Frame, 100);
  EXPECT_EQ(Out[0].Data1, 60);
  EXPECT_EQ(Out[1].Data1, 64);
  EXPECT_EQ(Out[2].Data1, 67);
  Host.Run(256, {{5, 0x80, 60, 0}});
  // Rolling from frame 10000: at the event's own frame; a 10 ms start delay lands 441 frames on,
  // in the next block, as the host's frame moves on without further positions.
  Host.Controls[6] = 10;  // Note2 Start
  const TLv2TestHost::TPosition Rolling{10000, true};
  Out = Host.Run(256, {{32, 0x90, 62, 90}}, &Rolling);
  ASSERT_EQ(NoteOns(Out), 2);
  EXPECT_EQ(Out[0].Frame, 32);
  EXPECT_EQ(Out[1].Frame, 32);
  Out = Host.Run(256, {});
  ASSERT_EQ(NoteOns(Out), 1);
  EXPECT_EQ(Out[0].Data1, 66);
  EXPECT_EQ(Out[0].Frame, 32 + 441 - 256);
  // Pass-through messages go on; a stop sends nothing that was not due.
  Out = Host.Run(64, {{3, 0xB1, 7, 99}});
  ASSERT_EQ(Out.size(), 1u);
  EXPECT_EQ(Out[0].Status, 0xB1);
  EXPECT_EQ(Out[0].Frame, 3);
}

// Delays in note values take the tempo of the host's time:Position; a strum up orders the chord.
TEST(Lv2Midi, NoteValueDelaysFollowTheHostsTempo) {
  for (double Bpm : {90.0, 173.5}) {
    SCOPED_TRACE(Bpm);
    TLv2TestHost Host(HarmoloBundlePath());
    Host.Controls[31] = 1;    // Delay Unit: note values
    Host.Controls[32] = 2;    // Strum: down, highest first
    Host.Controls[6] = 550;   // Note2 Start: 1/8
    TLv2TestHost::TPosition Rolling{0, true};
    Rolling.Tempo = Bpm;
    std::vector<std::pair<int64_t, int>> NoteOns;
    for (int64_t Start = 0; Start < 16384; Start += 1024) {
      const std::vector<TLv2Midi> In = Start == 0 ? std::vector<TLv2Midi>{{10, 0x90, 60, 100}} : std::vector<TLv2Midi>{};
      for (const TLv2Midi& M : Host.Run(1024, In, Start == 0 ? &Rolling : nullptr))
        if ((M.Status & 0xF0) == 0x90) NoteOns.push_back({Start + M.Frame, M.Data1});
    }
    const int64_t Eighth = std::llround(0.5 * 60.0 / Bpm * 44100.0);
    EXPECT_EQ(NoteOns, (std::vector<std::pair<int64_t, int>>{{10, 67}, {10, 60}, {10 + Eighth, 64}}));
  }
}

TEST(Lv2Midi, OutputIsInTimeOrderAndNothingDueIsLost) {
  TLv2TestHost Host(HarmoloBundlePath());
  const TLv2TestHost::TPosition Rolling{0, true};
  Host.Controls[0] = 10;   // Note1 Start: 441 frames
  Host.Controls[12] = 1;   // Note3 Start: 44.1 frames, rounds to the same block
  std::vector<TLv2Midi> All;
  for (int b = 0; b < 8; ++b) {
    std::vector<TLv2Midi> In;
    if (b == 0) In = {{0, 0x90, 60, 100}};
    std::vector<TLv2Midi> Out = Host.Run(441, In, b == 0 ? &Rolling : nullptr);
    for (size_t i = 1; i < Out.size(); ++i) EXPECT_LE(Out[i - 1].Frame, Out[i].Frame);
    for (const TLv2Midi& M : Out) {
      EXPECT_GE(M.Frame, 0);
      EXPECT_LT(M.Frame, 441);
      All.push_back({M.Frame + 441 * b, M.Status, M.Data1, M.Data2});
    }
  }
  // Note1 is due at exactly the next block's first frame: it goes out there.
  ASSERT_EQ(NoteOns(All), 3);
  bool Seen = false;
  for (const TLv2Midi& M : All)
    if (M.Data1 == 60 && (M.Status & 0xF0) == 0x90) {
      Seen = true;
      EXPECT_EQ(M.Frame, 441);
    }
  EXPECT_TRUE(Seen);
}

// A block of no frames has no frame to send at: what it brings goes out at the next block's start.
TEST(Lv2Midi, ABlockOfNoFramesSendsNothing) {
  TLv2TestHost Host(HarmoloBundlePath());
  EXPECT_TRUE(Host.Run(0, {{0, 0x90, 60, 100}, {0, 0xB0, 7, 99}}).empty());
  const std::vector<TLv2Midi> Out = Host.Run(64, {});
  ASSERT_EQ(Out.size(), 4u);  // the chord and the controller
  for (const TLv2Midi& M : Out) EXPECT_EQ(M.Frame, 0);
  EXPECT_EQ(NoteOns(Out), 3);
}

// A block with more MIDI than the module takes in one call, and the host's position after all of
// it: every event is heard with the block's transport (rolling: at its own frame, not at 0).
TEST(Lv2Midi, ABlockOfManyEventsHearsTheBlocksTransport) {
  TLv2TestHost Host(HarmoloBundlePath());
  const std::vector<TLv2Midi> In(1100, TLv2Midi{10, 0xB0, 7, 100});  // passed through as they are
  TLv2TestHost::TPosition Rolling{5000, true};
  Rolling.AfterMidi = true;
  const std::vector<TLv2Midi> Out = Host.Run(256, In, &Rolling);
  ASSERT_GE(Out.size(), 1024u);
  for (const TLv2Midi& M : Out) ASSERT_EQ(M.Frame, 10);
}

// A host buffer with room for fewer records than the block brings gets the earliest of them, in
// time order, whether the chord's notes start together or later, in their order or not.
TEST(Lv2Midi, AFullOutputBufferKeepsTheEarliestRecords) {
  const TLv2TestHost::TPosition Rolling{0, true};
  struct TStarts {
    float Note2, Note3;  // ms
  };
  for (const TStarts Starts : {TStarts{0, 0}, TStarts{1, 0}, TStarts{2, 1}}) {
    SCOPED_TRACE(testing::Message() << Starts.Note2 << " " << Starts.Note3);
    TLv2TestHost Roomy(HarmoloBundlePath()), Tight(HarmoloBundlePath());
    Roomy.Controls[6] = Tight.Controls[6] = Starts.Note2;
    Roomy.Controls[12] = Tight.Controls[12] = Starts.Note3;
    Tight.OutputRoom = 64;  // the sequence's header and two MIDI events of 24 bytes
    const std::vector<TLv2Midi> In = {{10, 0x90, 60, 100}};
    const std::vector<TLv2Midi> All = Roomy.Run(256, In, &Rolling);
    const std::vector<TLv2Midi> Kept = Tight.Run(256, In, &Rolling);
    ASSERT_EQ(NoteOns(All), 3);
    for (size_t i = 1; i < All.size(); ++i) EXPECT_LE(All[i - 1].Frame, All[i].Frame);
    ASSERT_EQ(Kept.size(), 2u);
    for (size_t i = 0; i < Kept.size(); ++i) {
      EXPECT_EQ(Kept[i].Frame, All[i].Frame);
      EXPECT_EQ(Kept[i].Status, All[i].Status);
      EXPECT_EQ(Kept[i].Data1, All[i].Data1);
    }
  }
}

// Hosts write a position's speed and frame as any number type; a position without a frame leaves
// the frame where the block's start puts it. Seen in a note queued 441 frames after a key at frame
// 10032, heard in the next block at its distance from that block's frame.
TEST(Lv2Midi, PositionsAreTakenInAnyNumberTypeAndWithoutAFrame) {
  struct TCase {
    const char* Type;
    bool WithFrame;
    int64_t NextFrame;  // the position the next block's host sends, at the block's frame 100
    int64_t Heard;      // the queued note's frame in that block
  };
  const TCase Cases[] = {
      {LV2_ATOM__Float, true, 10400, 10473 - 10300},  {LV2_ATOM__Double, true, 10400, 10473 - 10300},
      {LV2_ATOM__Int, true, 10400, 10473 - 10300},    {LV2_ATOM__Long, true, 10400, 10473 - 10300},
      {LV2_ATOM__Double, false, 99999, 10473 - 10256}, {LV2_ATOM__Long, false, 99999, 10473 - 10256},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Type << (C.WithFrame ? "" : " without a frame"));
    TLv2TestHost Host(HarmoloBundlePath());
    Host.Controls[6] = 10;  // Note2 Start: 441 frames
    TLv2TestHost::TPosition Rolling{10000, true};
    Rolling.NumberType = C.Type;
    std::vector<TLv2Midi> Out = Host.Run(256, {{32, 0x90, 62, 90}}, &Rolling);
    ASSERT_EQ(NoteOns(Out), 2);
    EXPECT_EQ(Out[0].Frame, 32) << "rolling";
    TLv2TestHost::TPosition Next{C.NextFrame, true};
    Next.NumberType = C.Type;
    Next.WithFrame = C.WithFrame;
    Next.At = 100;
    Out = Host.Run(256, {}, &Next);
    ASSERT_EQ(NoteOns(Out), 1);
    EXPECT_EQ(Out[0].Frame, C.Heard);
  }
}

// The MIDI output asks for room for all the module can send in one block: a host that gives just
// that (its whole buffer, the sequence's atom header included) gets 1024 records in one block.
TEST(Lv2Midi, TheOutputsMinimumSizeHoldsAFullBlock) {
  TLv2TestHost Host(HarmoloBundlePath());
  LilvNode* MinimumSize = lilv_new_uri(Host.World(), "http://lv2plug.in/ns/ext/resize-port#minimumSize");
  LilvNodes* Sizes = lilv_port_get_value(Host.Plugin(), lilv_plugin_get_port_by_index(Host.Plugin(), 1), MinimumSize);
  ASSERT_NE(Sizes, nullptr);
  const int Size = lilv_node_as_int(lilv_nodes_get_first(Sizes));
  lilv_nodes_free(Sizes);
  lilv_node_free(MinimumSize);
  Host.OutputRoom = static_cast<uint32_t>(Size) - sizeof(LV2_Atom);
  const std::vector<TLv2Midi> In(1024, TLv2Midi{10, 0xB0, 7, 100});
  EXPECT_EQ(Host.Run(256, In).size(), 1024u);
}

// A host buffer of jalv's default size (4096 bytes: 170 events) and a dense passage: a 13-note
// chord on every key, a key every block, under a stream of controller moves. What does not fit
// goes out in the next blocks: the whole output comes in the order a roomy buffer gets it, every
// event inside its block, and every note-on meets its note-off.
TEST(Lv2Midi, WhatFindsTheBufferFullGoesOutInTheNextBlocks) {
  const std::vector<uint8_t> Chord13 = StateWithSlots({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {});
  const TLv2TestHost::TPosition Rolling{0, true};
  constexpr uint32_t kFrames = 1024;
  constexpr int kPassage = 30;  // blocks
  auto Play = [&](uint32_t Room, bool& Filled) {
    TLv2TestHost Host(HarmoloBundlePath());
    Host.Restore(Chord13);
    Host.OutputRoom = Room;
    std::vector<TLv2Midi> All;
    Filled = false;
    for (int b = 0; b < kPassage + 10; ++b) {
      std::vector<TLv2Midi> In;
      const auto Key = static_cast<uint8_t>(48 + b % 25), Before = static_cast<uint8_t>(48 + (b + 24) % 25);
      if (b > 0 && b <= kPassage) In.push_back({0, 0x80, Before, 0});
      if (b < kPassage) {
        In.push_back({8, 0x90, Key, 100});
        for (int i = 0; i < 165; ++i) In.push_back({16 + 6 * i, 0xB0, 1, static_cast<uint8_t>(i % 128)});
      }
      const std::vector<TLv2Midi> Out = Host.Run(kFrames, In, b == 0 ? &Rolling : nullptr);
      Filled = Filled || (Out.size() + 1) * 24 + 8 > Room;
      for (const TLv2Midi& M : Out) {
        EXPECT_GE(M.Frame, 0);
        EXPECT_LT(M.Frame, static_cast<int64_t>(kFrames));
        All.push_back({M.Frame + b * static_cast<int64_t>(kFrames), M.Status, M.Data1, M.Data2});
      }
    }
    return All;
  };
  bool RoomyFilled = false, TightFilled = false;
  const std::vector<TLv2Midi> Roomy = Play(65536 - 8, RoomyFilled);
  const std::vector<TLv2Midi> Tight = Play(4096, TightFilled);
  EXPECT_FALSE(RoomyFilled);
  EXPECT_TRUE(TightFilled) << "the passage fills jalv's default buffer";
  ASSERT_EQ(Tight.size(), Roomy.size());
  for (size_t i = 0; i < Tight.size(); ++i) {
    ASSERT_EQ(Tight[i].Status, Roomy[i].Status) << i;
    ASSERT_EQ(Tight[i].Data1, Roomy[i].Data1) << i;
    ASSERT_EQ(Tight[i].Data2, Roomy[i].Data2) << i;
    ASSERT_GE(Tight[i].Frame, Roomy[i].Frame) << i;
  }
  std::map<int, int> Sounding;  // by channel and key
  int NoteOns = 0;
  for (const TLv2Midi& M : Tight) {
    const int Key = (M.Status & 0x0F) << 8 | M.Data1;
    if ((M.Status & 0xF0) == 0x90 && M.Data2 > 0) ++Sounding[Key], ++NoteOns;
    else if (((M.Status & 0xF0) == 0x80 || (M.Status & 0xF0) == 0x90) && Sounding[Key] > 0) --Sounding[Key];
  }
  EXPECT_EQ(NoteOns, kPassage * 13);
  for (const auto& [Key, Count] : Sounding) EXPECT_EQ(Count, 0) << "key " << (Key & 0xFF) << " left sounding";
}

// A host that gives no room for blocks on end while a flood of controller moves comes: the records
// waiting fill up, and a chord's note-offs still find a place among them.
TEST(Lv2Midi, NoteOffsFindAPlaceWhenTheWaitingRecordsAreFull) {
  TLv2TestHost Host(HarmoloBundlePath());
  ASSERT_EQ(NoteOns(Host.Run(256, {{0, 0x90, 60, 100}})), 3);
  Host.OutputRoom = 4;  // not even the sequence's header
  const std::vector<TLv2Midi> Flood(1024, TLv2Midi{1, 0xB0, 7, 100});
  for (int b = 0; b < 3; ++b) EXPECT_TRUE(Host.Run(256, Flood).empty());
  EXPECT_TRUE(Host.Run(256, {{0, 0x80, 60, 0}}).empty());
  Host.OutputRoom = UINT32_MAX;
  int NoteOffs = 0;
  for (int b = 0; b < 4; ++b)
    for (const TLv2Midi& M : Host.Run(256, {})) NoteOffs += (M.Status & 0xF0) == 0x80 || ((M.Status & 0xF0) == 0x90 && M.Data2 == 0);
  EXPECT_EQ(NoteOffs, 3);
}

}  // namespace
