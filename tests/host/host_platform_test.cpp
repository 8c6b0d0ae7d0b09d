// The VST module platform as a host drives it: a small module of our own, created through the
// entry function and talked to only through its effect record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TVSTModule.h"
#include "klVst2Effect.h"
#include "klCommon.h"
#include "klTestHost.h"
#include "klVSTEntry.h"
#include "klWinampDsp.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Tests the VST 2 module platform with a small probe module instead of Harmolo: TProbeModule
// derives from TVSTModule, the entry functions wrap it with TVst2Effect::Create, and TTestHost
// reaches it only through the effect record's dispatcher and process calls. What the module's
// handlers see goes into the global GProbe, which each test resets before creating a host, because
// the handlers are captureless lambdas and overrides that cannot hold a test's state. Further
// entries create a module that sets parameters during creation and one whose creation throws, and
// the last test drives the same factory through the Winamp DSP header.
TBytes BytesOf(const std::string& Text) { return TBytes(Text.begin(), Text.end()); }

TBytes Framed(const std::vector<TBytes>& Programs) {
  TBytes Out;
  for (const TBytes& P : Programs) {
    // Each program is framed by its size as four bytes, lowest first: "P0#1" becomes 04 00 00 00
    // followed by its four bytes.
    for (int Shift = 0; Shift < 32; Shift += 8) Out.push_back(static_cast<uint8_t>(P.size() >> Shift));
    Out.insert(Out.end(), P.begin(), P.end());
  }
  return Out;
}

// What the module saw; it lives on after the module is freed.
struct TProbe {
  // Parameter index and value in units as they reached the Gain handler.
  std::vector<std::pair<int, float>> Changes;
  // Program index and the chunk bytes each successful program load saw.
  std::vector<std::pair<int, TBytes>> Loads;
  // Counts chunk stores, which also makes each stored chunk different from the last.
  int Stores = 0;
  int EditIdles = 0;
  int Destroyed = 0;
  // Read by VSTModuleEditGetSize; a negative width leaves the sizes the platform passed in
  // untouched.
  int EditorWidth = -1, EditorHeight = -1;  // what VSTModuleEditGetSize answers; -1 leaves it
  TEngineTransport Transport;  // as the last MIDI event found it
};
TProbe GProbe;

class TProbeModule : public TVSTModule {
public:
  TProbeModule() {
    // Both names are longer than the room the host gives them, so the tests can see them cut: 40
    // and 70 characters.
    EffectName = std::string(40, 'E');
    VendorName = std::string(70, 'V');
    ProductName = "Probe";
    UniqueID = vst::FourCC('t', 'e', 's', 't');
    VersionMajor = 1, VersionMinor = 2, VersionRelease = 3;
    PlugCategory = vst::kPlugCategSynth;
    // Double-precision processing is asked for here, but the record test expects it dropped from
    // the flags.
    Flags = vst::effFlagsCanReplacing | vst::effFlagsProgramChunks | vst::effFlagsCanDoubleReplacing;
    CanDos = {"receiveVstMidiEvent", "sendVstMidiEvent"};
    ParameterProperties.resize(3);
    TVSTParameterProperty& Gain = ParameterProperties[0];
    Gain.DisplayName = "Gain";
    Gain.ShortLabel = "Gain and more";
    Gain.Units = "decibels";
    Gain.Min = -100, Gain.Max = 100, Gain.MinInteger = -100, Gain.MaxInteger = 100;
    Gain.OnParameterChange = [](int Index, float& Value) {
      // A host value of 0.25 maps to -50 units, which this handler refuses by throwing.
      if (Value == -50) throw EklError("refused");
      GProbe.Changes.emplace_back(Index, Value);
    };
    // Always gives a long text, which the host's display string must cut short.
    Gain.OnCustomParameterDisplay = [](int, std::string& Text) { Text = "Display that is long"; };
    ParameterProperties[1].DisplayName = "A parameter name longer than thirty-one characters";
    ParameterProperties[2].DisplayName = "Plain";
    // Two programs, so program choice, indexed names and two-program banks can be tested.
    Programs = {{"Default", {}}, {"Second", {}}};
  }
  void VSTModuleDestroy() override { ++GProbe.Destroyed; }
  void VSTModuleProcessMidi(const TEngineMidi& E) override {
    // Keeps the transport the block was given, then echoes each incoming event as one outgoing
    // MIDI event at the same offset.
    GProbe.Transport = BlockTransport();
    MidiOut(E.Status, E.Data1, E.Data2, E.Offset);
  }
  void VSTModuleEditIdle() override { ++GProbe.EditIdles; }
  // Returns the sum so the test can see both arguments arrive unchanged: index 5 plus the value.
  intptr_t VSTModuleVendorSpecific(int32_t Index, intptr_t Value, void*, float) override { return Index + Value; }
  void VSTModuleEditGetSize(int& Width, int& Height) override {
    if (GProbe.EditorWidth >= 0) Width = GProbe.EditorWidth, Height = GProbe.EditorHeight;
  }
  void ProgramStoreChunk(int i) override {
    ++GProbe.Stores;
    // The stored chunk names the program and the store count: the first store of program 1 gives
    // "P1#1".
    Programs[i].Chunk = BytesOf("P" + std::to_string(i) + "#" + std::to_string(GProbe.Stores));
  }
  bool ProgramLoadChunk(int i) override {
    // A chunk reading "throw" makes the load fail, for the containment test.
    if (Programs[i].Chunk == BytesOf("throw")) throw EklError("bad chunk");
    GProbe.Loads.emplace_back(i, Programs[i].Chunk);
    return true;
  }
};

TVSTModule* MakeProbe() { return new TProbeModule(); }

class TFailingModule : public TProbeModule {
public:
  using TProbeModule::TProbeModule;
  // Throws during creation, so no effect should come out of the entry.
  void VSTModuleCreate() override { throw EklError("cannot create"); }
};
TVSTModule* MakeFailing() { return new TFailingModule(); }

// Sets parameters while it is being created, as a module's init preset does.
class TPresettingModule : public TProbeModule {
public:
  using TProbeModule::TProbeModule;
  void VSTModuleCreate() override {
    // 25 units is 0.625 normalised on Gain's -100 to 100 range; "Plain" has no change handler, so
    // only the Gain call shows in GProbe.Changes.
    SetParameterAutomated(0, 25);
    SetParameterByName("Plain", 0.5f);
  }
};
TVSTModule* MakePresetting() { return new TPresettingModule(); }

IEngine* ProbeEngine(IEngineHost* Host) { return CreateVSTModule(Host, &MakeProbe); }

TVstEffect* KLVST_CALL ProbeEntry(TVstHostCallback Host) { return TVst2Effect::Create(Host, &ProbeEngine); }
TVstEffect* KLVST_CALL PresettingEntry(TVstHostCallback Host) {
  // The captureless lambda converts to the engine factory pointer Create takes.
  return TVst2Effect::Create(Host, [](IEngineHost* H) -> IEngine* { return CreateVSTModule(H, &MakePresetting); });
}
TVstEffect* KLVST_CALL FailingEntry(TVstHostCallback Host) {
  return TVst2Effect::Create(Host, [](IEngineHost* H) -> IEngine* { return CreateVSTModule(H, &MakeFailing); });
}

class PlatformTest : public ::testing::Test {
protected:
  void SetUp() override {
    // GProbe is cleared before the host exists, since creation itself can record into it.
    GProbe = TProbe{};
    Host = std::make_unique<TTestHost>(&ProbeEntry);
  }
  // EngineOf hands back the engine interface, so it is cast to TVSTModule first and then down to
  // the probe type.
  TProbeModule& Module() { return *static_cast<TProbeModule*>(static_cast<TVSTModule*>(TVst2Effect::EngineOf(Host->Effect()))); }
  std::unique_ptr<TTestHost> Host;
};

// ---- the effect record and the fixed answers -----------------------------------------

TEST_F(PlatformTest, EffectRecordCarriesTheModuleSettings) {
  TVstEffect* E = Host->Effect();
  EXPECT_EQ(E->magic, 0x56737450);
  EXPECT_EQ(E->numPrograms, 2);
  EXPECT_EQ(E->numParams, 3);
  EXPECT_EQ(E->numInputs, 0);
  EXPECT_EQ(E->numOutputs, 2);
  EXPECT_EQ(E->flags, vst::effFlagsCanReplacing | vst::effFlagsProgramChunks);  // no double process to offer
  EXPECT_EQ(E->uniqueID, 0x74657374);
  // Version parts 1, 2 and 3 read as 1203.
  EXPECT_EQ(E->version, 1203);
  EXPECT_EQ(E->ioRatio, 1.0f);
  EXPECT_NE(E->object, nullptr);
  EXPECT_EQ(TVst2Effect::EngineOf(E), static_cast<IEngine*>(&Module()));
  EXPECT_NE(E->process, nullptr);
  EXPECT_NE(E->processReplacing, nullptr);
  // process and processReplacing are different entry points; the accumulating one is tested below.
  EXPECT_NE(reinterpret_cast<void*>(E->process), reinterpret_cast<void*>(E->processReplacing));
  EXPECT_EQ(E->processDoubleReplacing, nullptr);
  EXPECT_EQ(E->initialDelay, 0);
  EXPECT_EQ(E->user, nullptr);
}

TEST_F(PlatformTest, FixedAnswers) {
  struct {
    int32_t Opcode;
    int32_t Index;
    intptr_t Value;
    intptr_t Expected;
  } const Cases[] = {
      {vst::effGetVstVersion, 0, 0, 2400},
      {vst::effGetVendorVersion, 0, 0, 1203},
      {vst::effGetPlugCategory, 0, 0, vst::kPlugCategSynth},
      {vst::effGetNumMidiInputChannels, 0, 0, 16},
      {vst::effGetNumMidiOutputChannels, 0, 0, 16},
      {vst::effCanBeAutomated, 0, 0, 1},
      {vst::effCanBeAutomated, 3, 0, 0},
      {vst::effVendorSpecific, 5, 0x57686565, 5 + 0x57686565},
      {vst::effGetProgram, 0, 0, 0},
      {vst::effGetTailSize, 0, 0, 0},
      {vst::effGetMidiKeyName, 0, 0, 0},
      {9999, 0, 0, 0},
  };
  for (const auto& C : Cases) EXPECT_EQ(Host->Dispatch(C.Opcode, C.Index, C.Value), C.Expected) << C.Opcode;
}

TEST_F(PlatformTest, CanDoAnswersYesOnlyForTheListedStrings) {
  EXPECT_EQ(Host->CanDo("receiveVstMidiEvent"), 1);
  EXPECT_EQ(Host->CanDo("sendVstMidiEvent"), 1);
  // Matching is exact and case-sensitive: a longer string or an upper-case one gets 0.
  for (const char* What : {"receiveVstEvents", "bypass", "", "sendVstMidiEventX", "SENDVSTMIDIEVENT"})
    EXPECT_EQ(Host->CanDo(What), 0) << What;
  // A null canDo string answers 0.
  EXPECT_EQ(Host->Dispatch(vst::effCanDo, 0, 0, nullptr), 0);
}

// Each string stays within its declared room, terminator included; names may use 32 bytes.
TEST_F(PlatformTest, StringsStayWithinTheirLimits) {
  Host->Dispatch(vst::effSetProgramName, 0, 0, const_cast<char*>("A program name longer than the room"));
  struct {
    std::string Got;
    std::string Expected;
  } const Cases[] = {
      {Host->EffectName(), std::string(31, 'E')},
      {Host->VendorString(), std::string(63, 'V')},
      {Host->ProductString(), "Probe"},
      {Host->ParamName(0), "Gain"},
      {Host->ParamName(1), "A parameter name longer than th"},
      {Host->ParamLabel(0), "decibel"},
      {Host->ParamDisplay(0), "Display"},
      {Host->ProgramName(), "A program name longer t"},
  };
  for (const auto& C : Cases) EXPECT_EQ(C.Got, C.Expected);
  // Null buffers are refused, not written.
  for (int32_t Opcode : {vst::effGetEffectName, vst::effGetParamName, vst::effGetParamDisplay, vst::effGetProgramName})
    EXPECT_EQ(Host->Dispatch(Opcode, 0, 0, nullptr), 0) << Opcode;
}

// ---- parameters ----------------------------------------------------------------------

TEST_F(PlatformTest, HostValuesAreNormalisedOntoTheRange) {
  struct {
    float Normalised;
    float Units;
    float ReadBack;
  } const Cases[] = {{0.0f, -100, 0.0f}, {0.75f, 50, 0.75f}, {1.0f, 100, 1.0f}, {1.5f, 100, 1.0f}, {-2.0f, -100, 0.0f}};
  for (const auto& C : Cases) {
    GProbe.Changes.clear();
    Host->SetParam(0, C.Normalised);
    // Each host set reaches the handler exactly once.
    ASSERT_EQ(GProbe.Changes.size(), 1u) << C.Normalised;
    EXPECT_EQ(GProbe.Changes[0], std::make_pair(0, C.Units));
    EXPECT_FLOAT_EQ(Host->GetParam(0), C.ReadBack);
  }
  EXPECT_TRUE(Host->Automations.empty()) << "the host set it, the host needs no notice";
}

TEST_F(PlatformTest, BadParameterCallsNeverReachTheHandlers) {
  // Below zero, at the count 3, far past it and at the lowest int: none may reach a handler or the
  // parameter list.
  for (int Index : {-1, 3, 1000, std::numeric_limits<int>::min()}) {
    Host->SetParam(Index, 0.5f);
    EXPECT_EQ(Host->GetParam(Index), 0.0f);
    EXPECT_EQ(Host->ParamName(Index), "");
    EXPECT_EQ(Host->ParamDisplay(Index), "");
    TVstParameterProperties P;
    EXPECT_FALSE(Host->ParamProperties(Index, P));
  }
  // A NaN value is dropped before the handler sees it.
  Host->SetParam(0, std::nanf(""));
  EXPECT_TRUE(GProbe.Changes.empty());
  Host->SetParam(0, 0.25f);  // the handler refuses -50
  // 0.5 is what parameter 0 held before the refused change.
  EXPECT_FLOAT_EQ(Host->GetParam(0), 0.5f) << "a failed change keeps the old value";
}

TEST_F(PlatformTest, ParameterSettersMarkTheEditorAndInformTheHost) {
  TProbeModule& M = Module();
  M.EditorNeedsUpdate = false;
  // SetParameter marks the editor but sends the host no automation notice.
  M.SetParameter(2, 0.25f);
  EXPECT_TRUE(M.EditorNeedsUpdate);
  EXPECT_TRUE(Host->Automations.empty());
  EXPECT_EQ(Host->ParamDisplay(2), "0.25") << "a plain number without a display handler";

  // 50 units reach the host as 0.75, and setting "Plain" by name to 1 as index 2 at 1.0, in that
  // order.
  M.SetParameterAutomated(0, 50);
  M.SetParameterByName("Plain", 1);
  ASSERT_EQ(Host->Automations.size(), 2u);
  EXPECT_EQ(Host->Automations[0], std::make_pair(0, 0.75f));
  EXPECT_EQ(Host->Automations[1], std::make_pair(2, 1.0f));
  // "gain" in lower case does not find "Gain" and gives -1.
  EXPECT_EQ(M.ParameterIndexOf("gain"), -1) << "names compare exactly";
  try {
    // An unknown name throws instead of being ignored.
    M.SetParameterByName("Nope", 1);
    FAIL() << "no error";
  } catch (const EklError& E) {
    EXPECT_STREQ(E.what(), "Unknown parameter name: Nope");
  }
}

TEST_F(PlatformTest, ParameterPropertiesComeFromTheParameterList) {
  TVstParameterProperties P;
  ASSERT_TRUE(Host->ParamProperties(0, P));
  EXPECT_EQ(P.stepFloat, 1.0f);
  EXPECT_EQ(P.smallStepFloat, 0.5f);
  EXPECT_EQ(P.largeStepFloat, 1.0f);
  EXPECT_STREQ(P.label, "Gain");
  // The short label is cut to seven characters like the other short strings.
  EXPECT_STREQ(P.shortLabel, "Gain an");
  EXPECT_EQ(P.flags, vst::kVstParameterUsesFloatStep);
  EXPECT_EQ(P.minInteger, -100);
  EXPECT_EQ(P.maxInteger, 100);
  EXPECT_EQ(P.largeStepInteger, 1);
  EXPECT_EQ(P.category, 0);
}

// ---- programs and chunks -------------------------------------------------------------

TEST_F(PlatformTest, ProgramsAreChosenAndNamedWithinRange) {
  Host->Dispatch(vst::effSetProgram, 0, 1);
  EXPECT_EQ(Host->Dispatch(vst::effGetProgram), 1);
  EXPECT_EQ(Host->ProgramName(), "Second");
  // Out-of-range program numbers leave the current program at 1.
  for (intptr_t Bad : {-1, 2, 100}) Host->Dispatch(vst::effSetProgram, 0, Bad);
  EXPECT_EQ(Host->Dispatch(vst::effGetProgram), 1);
  char Name[64] = {};
  EXPECT_EQ(Host->Dispatch(vst::effGetProgramNameIndexed, 0, 0, Name), 1);
  EXPECT_STREQ(Name, "Default");
  // Index 2 is past the two programs, so no name is written and the answer is 0.
  EXPECT_EQ(Host->Dispatch(vst::effGetProgramNameIndexed, 2, 0, Name), 0);
}

TEST_F(PlatformTest, ProgramChunkIsTheCurrentProgramsStoredBytes) {
  Host->Dispatch(vst::effSetProgram, 0, 1);
  // Asking for the program chunk stores the current program first, so program 1's first store
  // gives "P1#1".
  EXPECT_EQ(Host->GetChunk(true), BytesOf("P1#1"));
  Host->SetChunk(BytesOf("state"), true);
  ASSERT_EQ(GProbe.Loads.size(), 1u);
  EXPECT_EQ(GProbe.Loads[0], std::make_pair(1, BytesOf("state")));
}

TEST_F(PlatformTest, BankChunkFramesEveryProgram) {
  // A bank asks each program to store in turn: program 0 first (store 1), then program 1 (store
  // 2).
  EXPECT_EQ(Host->GetChunk(false), Framed({BytesOf("P0#1"), BytesOf("P1#2")}));
}

TEST_F(PlatformTest, BankRestoreLoadsEachProgramOnceTheCurrentOneLast) {
  const std::vector<std::pair<int, TBytes>> Expected[] = {
      {{1, BytesOf("second")}, {0, BytesOf("first")}},
      {{0, BytesOf("first")}, {1, BytesOf("second")}},
  };
  for (int Current : {0, 1}) {
    Host->Dispatch(vst::effSetProgram, 0, Current);
    GProbe.Loads.clear();
    Host->SetChunk(Framed({BytesOf("first"), BytesOf("second")}), false);
    EXPECT_EQ(GProbe.Loads, Expected[Current]) << Current;
  }
}

TEST_F(PlatformTest, DamagedBanksChangeNothing) {
  const TBytes Whole = Framed({BytesOf("first"), BytesOf("second")});
  const TBytes Cases[] = {
      {},
      {1, 0, 0},
      Framed({BytesOf("only one")}),
      TBytes(Whole.begin(), Whole.end() - 1),
      {0xFF, 0xFF, 0xFF, 0xFF, 'x'},
      {5, 0, 0, 0, 'a', 'b'},
  };
  for (const TBytes& Bank : Cases) {
    EXPECT_EQ(Host->Dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(Bank.size()), const_cast<uint8_t*>(Bank.data())),
              0);
    // The whole bank is checked before any program is loaded, so even a bank whose first frame is
    // whole loads nothing.
    EXPECT_TRUE(GProbe.Loads.empty()) << Bank.size();
  }
  // A program chunk with a null pointer, one with a negative size, and a chunk request with no
  // place to put the pointer all answer 0.
  EXPECT_EQ(Host->Dispatch(vst::effSetChunk, 1, 0, nullptr), 0);
  EXPECT_EQ(Host->Dispatch(vst::effSetChunk, 1, -5, const_cast<uint8_t*>(Whole.data())), 0);
  EXPECT_EQ(Host->Dispatch(vst::effGetChunk, 0, 0, nullptr), 0);
  EXPECT_TRUE(GProbe.Loads.empty());
}

TEST_F(PlatformTest, FailingChunkLoadIsContainedInTheCall) {
  // The throwing load answers 0, and the next program load still goes through.
  EXPECT_EQ(Host->Dispatch(vst::effSetChunk, 1, 5, const_cast<char*>("throw")), 0);
  Host->SetChunk(BytesOf("fine"), true);
  ASSERT_EQ(GProbe.Loads.size(), 1u);
  EXPECT_EQ(GProbe.Loads[0].second, BytesOf("fine"));
}

// ---- blocks and MIDI -----------------------------------------------------------------

TEST_F(PlatformTest, QuietBlockWritesSilenceAndCallsNobody) {
  Host->ProcessBlock({}, 64);
  ASSERT_EQ(Host->Outputs.size(), 2u);
  for (const std::vector<float>& Channel : Host->Outputs) EXPECT_EQ(Channel, std::vector<float>(64, 0.0f));
  // With nothing to send, the host's event callback is never called.
  EXPECT_EQ(Host->ProcessEventsCalls, 0);
}

TEST_F(PlatformTest, AccumulatingProcessAddsNothingAndNullArraysAreSafe) {
  std::vector<float> Left(16, 0.5f), Right(16, 0.5f);
  float* Outputs[] = {Left.data(), Right.data()};
  TVstEffect* E = Host->Effect();
  // The accumulating call adds the block to the outputs; a silent block adds nothing, so the 0.5s
  // stay.
  E->process(E, nullptr, Outputs, 16);
  EXPECT_EQ(Left, std::vector<float>(16, 0.5f));
  EXPECT_EQ(Right, std::vector<float>(16, 0.5f));
  // A null output array is taken without writing anything.
  E->processReplacing(E, nullptr, nullptr, 16);
  float* Missing[] = {nullptr, Right.data()};
  // With one channel pointer missing, the other channel is still cleared to silence.
  E->processReplacing(E, nullptr, Missing, 16);
  EXPECT_EQ(Right, std::vector<float>(16, 0.0f));
  // A negative frame count writes nothing, so Left keeps its 0.5s.
  E->processReplacing(E, nullptr, Outputs, -1);
  EXPECT_EQ(Left, std::vector<float>(16, 0.5f));
}

TEST_F(PlatformTest, BlockOutputReachesTheHostInOneCallAndEmptiesTheBuffer) {
  TVstMidiEvent SysEx = TTestHost::Midi(0xF0, 1, 2, 0);
  SysEx.type = vst::kVstSysExType;
  // The SysEx record is not handed to the module as MIDI, so only the note and the controller come
  // back out.
  Host->ProcessBlock({TTestHost::Midi(0x90, 60, 100, 3), SysEx, TTestHost::Midi(0xB1, 7, 99, 10)}, 64);
  Host->ProcessBlock({}, 64);
  // Both echoed events reach the host in a single call, and the empty second block adds no call.
  EXPECT_EQ(Host->ProcessEventsCalls, 1);
  ASSERT_EQ(Host->Received.size(), 2u);
  EXPECT_EQ(Host->Received[0].Block, 0);
  EXPECT_EQ(Host->Received[0].DeltaFrames, 3);
  EXPECT_EQ(Host->Received[0].Status, 0x90);
  EXPECT_EQ(Host->Received[1].DeltaFrames, 10);
  EXPECT_EQ(Host->Received[1].Status, 0xB1);
  EXPECT_EQ(Host->Received[1].Data1, 7);
  EXPECT_EQ(Host->Received[1].Data2, 99);
}

TEST_F(PlatformTest, FullOutputBufferOverwritesItsLastRecord) {
  std::vector<TVstMidiEvent> In;
  // Six more events than the output buffer holds, each at its own offset i.
  for (int i = 0; i < TVSTModule::kMaxMidiOut + 6; ++i) In.push_back(TTestHost::Midi(0x90, i % 128, 1, i));
  Host->ProcessBlock(In, 4096);
  ASSERT_EQ(Host->Received.size(), static_cast<std::size_t>(TVSTModule::kMaxMidiOut));
  EXPECT_EQ(Host->Received[TVSTModule::kMaxMidiOut - 2].DeltaFrames, TVSTModule::kMaxMidiOut - 2);
  // Records up to the second-to-last keep their events; every extra event overwrites the last
  // slot, so it ends with the final event's offset.
  EXPECT_EQ(Host->Received.back().DeltaFrames, TVSTModule::kMaxMidiOut + 5);
}

TEST_F(PlatformTest, MidiSendersBuildTheirMessages) {
  TProbeModule& M = Module();
  M.MidiNoteOn(1, 60, 100, 5);
  M.MidiNoteOff(2, 61, 0, 6);
  M.MidiCC(15, 7, 127, 7);
  M.MidiPolyAftertouch(3, 62, 30, 8);
  M.MidiProgramChange(4, 9, 9);
  M.MidiChannelAftertouch(5, 40, 10);
  M.MidiPitchBend(6, 0, 64, 11);
  // Each status is the message kind combined with the channel: note on channel 1 is 0x91, and
  // control change channel 15 is 0xBF. Program change and channel aftertouch have one data byte,
  // so Data2 is 0; the pitch bend carries lsb 0 and msb 64.
  const uint8_t Expected[][3] = {{0x91, 60, 100}, {0x82, 61, 0}, {0xBF, 7, 127}, {0xA3, 62, 30},
                                 {0xC4, 9, 0},    {0xD5, 40, 0}, {0xE6, 0, 64}};
  ASSERT_EQ(M.MidiOutCount(), 7);
  for (int i = 0; i < 7; ++i) {
    const TEngineMidi& E = M.MidiOutEvent(i);
    // Offsets were passed as 5 to 11, one per message.
    EXPECT_EQ(E.Offset, 5 + i);
    EXPECT_EQ(E.Status, Expected[i][0]) << i;
    EXPECT_EQ(E.Data1, Expected[i][1]) << i;
    EXPECT_EQ(E.Data2, Expected[i][2]) << i;
    EXPECT_EQ(E.Reserved, 0);
  }
  // And as the host gets them: VST 2 MIDI records, in the order they were made.
  Host->ProcessBlock({}, 64);
  ASSERT_EQ(Host->Received.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Host->Received[i].DeltaFrames, 5 + i);
    EXPECT_EQ(Host->Received[i].Status, Expected[i][0]);
    EXPECT_EQ(Host->Received[i].Data2, Expected[i][2]);
  }
}

// ---- host services -------------------------------------------------------------------

TEST_F(PlatformTest, TimeInfoComesFromTheHostOrIsAbsent) {
  Host->Transport.Playing = true;
  Host->Transport.SamplePos = 1000;
  Host->ProcessBlock({TTestHost::Midi(0x90, 60, 100, 3)}, 64);
  // The transport seen during the block is marked known, and carries the host's play state and
  // sample position.
  EXPECT_TRUE(GProbe.Transport.Known);
  EXPECT_TRUE(GProbe.Transport.Playing);
  EXPECT_EQ(GProbe.Transport.Position, 1000);
  // Outside a block the module has no transport at all.
  EXPECT_FALSE(Module().BlockTransport().Known) << "outside a block: none";
  Host->Transport.ProvidesTimeInfo = false;
  Host->ProcessBlock({TTestHost::Midi(0x90, 60, 100, 3)}, 64);
  // When the host offers no time info, the transport is unknown and reads as not playing.
  EXPECT_FALSE(GProbe.Transport.Known);
  EXPECT_FALSE(GProbe.Transport.Playing);
}

TEST_F(PlatformTest, HostProductIsAskedOnce) {
  EXPECT_EQ(Module().HostProduct(), "Harmolo Test Host");
  Host->HostProductString = "Live";
  // The product string is asked once and kept, so a later change in the host is not seen.
  EXPECT_EQ(Module().HostProduct(), "Harmolo Test Host");
}

TEST(PlatformHostProduct, SilentHostCountsAsUnknown) {
  GProbe = TProbe{};
  TTestHost Host(&ProbeEntry);
  Host.HostProductString = "";
  // An empty product string from the host reads as "Unknown".
  EXPECT_EQ(static_cast<TVSTModule*>(TVst2Effect::EngineOf(Host.Effect()))->HostProduct(), "Unknown");
}

TEST_F(PlatformTest, SampleRateAndBlockSizeAreKept) {
  // 44100 is the rate before any host sets one.
  EXPECT_EQ(Module().SampleRate(), 44100.0f);
  Host->SetSampleRate(48000);
  Host->SetBlockSize(256);
  EXPECT_EQ(Module().SampleRate(), 48000.0f);
  EXPECT_EQ(Module().BlockSize(), 256);
  // The combined opcode takes the block size in the value and the rate in the float argument.
  Host->Dispatch(vst::effSetBlockSizeAndSampleRate, 0, 128, nullptr, 96000);
  EXPECT_EQ(Module().SampleRate(), 96000.0f);
  EXPECT_EQ(Module().BlockSize(), 128);
  Host->SetSampleRate(0);
  Host->SetBlockSize(-1);
  // A zero rate and a negative block size are ignored and the previous values kept.
  EXPECT_EQ(Module().SampleRate(), 96000.0f);
  EXPECT_EQ(Module().BlockSize(), 128);
}

// ---- editor opcodes ------------------------------------------------------------------

TEST_F(PlatformTest, EditIdleReachesTheModuleOnlyAfterAChange) {
  Module().EditorNeedsUpdate = false;
  Host->Dispatch(vst::effEditIdle);
  // Nothing has changed since the flag was cleared, so the idle does not reach the module.
  EXPECT_EQ(GProbe.EditIdles, 0);
  Host->SetParam(2, 1);
  Host->Dispatch(vst::effEditIdle);
  Host->Dispatch(vst::effEditIdle);
  // The two idles after one change reach the module once, since the first clears the flag.
  EXPECT_EQ(GProbe.EditIdles, 1);
  EXPECT_FALSE(Module().EditorNeedsUpdate);
}

TEST_F(PlatformTest, EditorRectangleIsTheModulesAnswer) {
  struct {
    int Width, Height;
    int16_t Right, Bottom;
  } const Cases[] = {{640, 480, 640, 480}, {100000, -5, 32767, 0}};
  for (const auto& C : Cases) {
    GProbe.EditorWidth = C.Width, GProbe.EditorHeight = C.Height;
    TVstRect* Rect = nullptr;
    ASSERT_EQ(Host->Dispatch(vst::effEditGetRect, 0, 0, &Rect), 1);
    ASSERT_NE(Rect, nullptr);
    EXPECT_EQ(Rect->top, 0);
    EXPECT_EQ(Rect->left, 0);
    EXPECT_EQ(Rect->right, C.Right);
    EXPECT_EQ(Rect->bottom, C.Bottom);
  }
  // A null place for the rectangle pointer answers 0.
  EXPECT_EQ(Host->Dispatch(vst::effEditGetRect, 0, 0, nullptr), 0);
  // A module with no editor size and no answer of its own: none, rather than a made-up one.
  GProbe.EditorWidth = -1, GProbe.EditorHeight = -1;
  TVstRect Stale{};
  TVstRect* Rect = &Stale;
  EXPECT_EQ(Host->Dispatch(vst::effEditGetRect, 0, 0, &Rect), 0);
  // With no size from anywhere, the pointer is cleared rather than left on the stale rectangle.
  EXPECT_EQ(Rect, nullptr);
  EXPECT_EQ(Host->Dispatch(vst::effEditOpen), 0) << "no editor to open";
  EXPECT_EQ(Host->Effect()->flags & vst::effFlagsHasEditor, 0);
}

TEST_F(PlatformTest, DesignedEditorSizeBeforeTheEditorOpens) {
  // Created with no host callback and no TTestHost around it, so the effect is closed by hand at
  // the end.
  TVstEffect* Effect = TVst2Effect::Create(nullptr, [](IEngineHost* Host) -> IEngine* {
    return CreateVSTModule(Host, []() -> TVSTModule* {
      auto* M = new TProbeModule();
      M->Flags |= vst::effFlagsHasEditor;
      M->EditorWidth = 300, M->EditorHeight = 200;
      return M;
    });
  });
  ASSERT_NE(Effect, nullptr);
  EXPECT_NE(Effect->flags & vst::effFlagsHasEditor, 0);
  TVstRect* Rect = nullptr;
  // The designed size is answered from the module's fields before any editor has opened.
  ASSERT_EQ(Effect->dispatcher(Effect, vst::effEditGetRect, 0, 0, &Rect, 0), 1);
  EXPECT_EQ(Rect->right, 300);
  EXPECT_EQ(Rect->bottom, 200);
  Effect->dispatcher(Effect, vst::effClose, 0, 0, nullptr, 0);
}

// ---- life cycle ----------------------------------------------------------------------

TEST(PlatformLife, CloseDestroysOnceAndUnrecords) {
  GProbe = TProbe{};
  // VSTModuleCount counts live modules; comparing against the count before keeps the test
  // independent of other tests.
  const std::size_t Before = VSTModuleCount();
  {
    TTestHost Host(&ProbeEntry);
    EXPECT_EQ(VSTModuleCount(), Before + 1);
  }
  EXPECT_EQ(GProbe.Destroyed, 1);
  // Closing the host destroys the module once and takes it off the count.
  EXPECT_EQ(VSTModuleCount(), Before);
}

TEST(PlatformLife, ParametersSetDuringCreationAreKeptButNotReported) {
  GProbe = TProbe{};
  TTestHost Host(&PresettingEntry);
  // The module set two parameters while the entry was running, yet the host was asked nothing.
  EXPECT_TRUE(Host.EntryCallbacks.empty()) << "first callback: " << Host.EntryCallbacks.front();
  EXPECT_TRUE(Host.Automations.empty());
  EXPECT_EQ(GProbe.Changes, (std::vector<std::pair<int, float>>{{0, 25.0f}}));
  // The Gain value of 25 is kept as 0.625 and "Plain" reads 0.5, though neither was reported.
  EXPECT_FLOAT_EQ(Host.GetParam(0), 0.625f);
  EXPECT_FLOAT_EQ(Host.GetParam(2), 0.5f);
  // Once the host has the record, it hears of every change again.
  static_cast<TVSTModule*>(TVst2Effect::EngineOf(Host.Effect()))->SetParameterAutomated(0, 50);
  EXPECT_EQ(Host.Automations, (std::vector<std::pair<int32_t, float>>{{0, 0.75f}}));
}

TEST(PlatformLife, FailedCreationReturnsNoEffectAndLeavesNothing) {
  const std::size_t Before = VSTModuleCount();
  try {
    // The entry returns null, and the test host reports that by throwing.
    TTestHost Host(&FailingEntry);
    FAIL() << "the host got an effect";
  } catch (const std::runtime_error& E) {
    EXPECT_STREQ(E.what(), "The plug-in's entry point returned no effect.");
  }
  EXPECT_EQ(VSTModuleCount(), Before);
  // A null engine factory gives no effect.
  EXPECT_EQ(TVst2Effect::Create(nullptr, nullptr), nullptr);
}

TEST(PlatformLife, ModuleWithoutHostStillWorks) {
  // A module made with no engine host at all.
  TVSTModule* Module = CreateVSTModule(nullptr, &MakeProbe);
  ASSERT_NE(Module, nullptr);
  EXPECT_EQ(Module->EngineHost(), nullptr);
  EXPECT_FALSE(Module->BlockTransport().Known);
  EXPECT_EQ(Module->HostProduct(), "Unknown");
  Module->SetParameterAutomated(0, 25);  // nobody to tell
  Module->MidiNoteOn(0, 60, 1, 0);
  Module->ProcessBlock(32, TEngineTransport{}, nullptr);
  // With no host to hand it to, the echoed note stays in the output buffer after the block.
  EXPECT_EQ(Module->MidiOutCount(), 1) << "the block's output waits for whoever hands it on";
  Module->ClearMidiOut();
  EXPECT_EQ(Module->MidiOutCount(), 0);
  // Frees the module that CreateVSTModule returned.
  CloseVSTModule(Module);
}

// ---- the Winamp DSP side -------------------------------------------------------------

TEST(PlatformWinamp, ModuleInitCreatesOneInstanceAndQuitFreesIt) {
  GProbe = TProbe{};
  TWinampDSPHeader* Header = WinampDSPHeader(&ProbeEngine);
  ASSERT_NE(Header, nullptr);
  // A second request for the same factory returns the same header.
  EXPECT_EQ(WinampDSPHeader(&ProbeEngine), Header);
  TWinampDSPModule* Module = Header->getModule(0);
  ASSERT_NE(Module, nullptr);
  const std::size_t Before = VSTModuleCount();
  EXPECT_EQ(Module->Init(Module), 0);
  EXPECT_EQ(Module->Init(Module), 0);
  // Init on a module that is already running keeps that instance and adds none.
  EXPECT_EQ(VSTModuleCount(), Before + 1) << "a second Init keeps the running instance";
  Module->Config(Module);
  Module->Quit(Module);
  Module->Quit(Module);
  EXPECT_EQ(VSTModuleCount(), Before);
  // The second Quit finds nothing left to free, so the module is destroyed once.
  EXPECT_EQ(GProbe.Destroyed, 1);
  // A null factory gives no header.
  EXPECT_EQ(WinampDSPHeader(nullptr), nullptr);
}

}  // namespace
