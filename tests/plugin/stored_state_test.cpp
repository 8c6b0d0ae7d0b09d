// The instance's whole state through the host's chunk calls: bytes, round trips, old layouts
// and every failure the reader reports.
#include "PluginFixture.h"
#include "klMemoryStreamChunk.h"
#include "klPluginStateFormat.h"
#include "klStateStream.h"

#include <fstream>
#include <map>

using TBytes = std::vector<uint8_t>;

class StateFixture : public PluginFixture {
protected:
  void SetUp() override {
    PluginFixture::SetUp();
    Create();
  }
  TBytes GetChunk(bool Program = true) {
    void* Data = nullptr;
    intptr_t Size = Dispatch(vst::effGetChunk, Program ? 1 : 0, 0, &Data, 0);
    auto* P = static_cast<uint8_t*>(Data);
    return TBytes(P, P + Size);
  }
  void SetChunk(TBytes Bytes, bool Program = true) {
    Dispatch(vst::effSetChunk, Program ? 1 : 0, static_cast<intptr_t>(Bytes.size()), Bytes.data(), 0);
  }
  static TBytes Container(const TBytes& Body) {
    TMemoryStreamChunk C;
    C.Body = Body;
    return C.SaveToBytes();
  }
  static TBytes BodyOf(const TBytes& Container) { return TBytes(Container.begin() + 8, Container.end()); }

  // A body in the current layout, built value by value; Rows note rows, Slots slots.
  struct TBodyFields {
    std::string Version = "1.15";
    std::string Preset = "";
    int Rows = 5;
    float FirstStart = 0;
    double OctaveSwitch = 7;
    float Transpose = 0;
    int32_t Selected = 0;
    int Slots = 12;
    bool CurrentLayout = true;
    std::vector<std::pair<std::string, int32_t>> Bindings = {};
    bool WithControllers = true;
  };
  static TBytes Body(const TBodyFields& S) {
    TBytes B;
    TStateWriter W(B);
    W.WriteSignature();
    W.WriteListBegin();
    W.WriteString(S.Version);
    W.WriteString(S.Preset);
    W.WriteString("");
    W.WriteString("");
    W.WriteListEnd();
    W.WriteListBegin();
    if (S.CurrentLayout) W.WriteListBegin();
    for (int r = 0; r < S.Rows; ++r) {
      W.WriteListBegin();
      for (int k = 0; k < 6; ++k) W.WriteFloat(r == 0 && k == 0 ? S.FirstStart : 10 * (r + 1) + k);
      W.WriteListEnd();
    }
    W.WriteListEnd();
    W.WriteListBegin();
    W.WriteFloat(S.OctaveSwitch);
    W.WriteFloat(S.Transpose);
    W.WriteListEnd();
    W.WriteListBegin();
    W.WriteInteger(S.Selected);
    W.WriteListEnd();
    W.WriteListBegin();
    for (int s = 0; s < S.Slots; ++s) {
      W.WriteListBegin();
      W.WriteListBegin();
      W.WriteString("Slot " + std::to_string(s));
      W.WriteListEnd();
      W.WriteListBegin();
      for (int n : {0, s, -s}) {
        W.WriteListBegin();
        W.WriteInteger(n);
        W.WriteListEnd();
      }
      W.WriteListEnd();
      W.WriteListEnd();
    }
    W.WriteListEnd();
    if (S.CurrentLayout) W.WriteListEnd();
    if (S.WithControllers) {
      W.WriteListBegin();
      for (auto& [Name, Number] : S.Bindings) {
        W.WriteListBegin();
        W.WriteString(Name);
        W.WriteInteger(Number);
        W.WriteListEnd();
      }
      W.WriteListEnd();
    }
    return B;
  }
  std::string LastBoxText() { return Presenter.Boxes.empty() ? "" : Presenter.Boxes.back().Text; }
};

TEST_F(StateFixture, DefaultStateSavesLoadsAndSavesTheSameBytes) {
  TBytes First = GetChunk();
  ASSERT_GE(First.size(), 9u);
  EXPECT_EQ(TBytes(First.begin(), First.begin() + 4), (TBytes{'m', 'e', 's', 't'}));
  uint32_t Length = First[4] | First[5] << 8 | First[6] << 16 | static_cast<uint32_t>(First[7]) << 24;
  EXPECT_EQ(Length, First.size() - 8);
  SetChunk(First);
  EXPECT_EQ(GetChunk(), First);
  EXPECT_TRUE(Presenter.Boxes.empty());
}

TEST_F(StateFixture, BodyStartsAsWorkedOut) {
  SetParam("Note1 Start", 500);
  TBytes Body = BodyOf(GetChunk());
  const TBytes Expected = {0x54, 0x50, 0x46, 0x30, 0x01, 0x06, 0x04, 0x31, 0x2E, 0x31, 0x35,  // TPF0, version
                           0x12, 0,    0,    0,    0,                                        // preset name
                           0x12, 0,    0,    0,    0,    0x12, 0, 0, 0, 0, 0x00,             // reserved, end
                           0x01, 0x01, 0x01,                                                 // lists
                           0x05, 0,    0,    0,    0,    0,    0, 0, 0xFA, 0x07, 0x40,      // 500
                           0x05, 0,    0,    0,    0,    0,    0, 0, 0,    0,    0};         // 0
  ASSERT_GE(Body.size(), Expected.size());
  EXPECT_EQ(TBytes(Body.begin(), Body.begin() + static_cast<long>(Expected.size())), Expected);
}

TEST_F(StateFixture, EverythingSurvivesTheHostsRoundTrip) {
  Plugin->SetPresetName("Pad");
  TBytes Body = this->Body({.Preset = "Pad", .Rows = 5, .FirstStart = 250, .OctaveSwitch = 3, .Transpose = -12.5f,
                            .Selected = 4, .Bindings = {{"Transpose", 74}, {"Note1 Start", 5}}});
  // The preset file exists, so the restored name stays.
  std::filesystem::create_directories(PresetsFolder());
  { std::ofstream(PresetsFolder() + "Pad.kelvanep") << "x"; }
  SetChunk(Container(Body));
  EXPECT_TRUE(Presenter.Boxes.empty()) << LastBoxText();
  EXPECT_EQ(Param("Note1 Start"), 250);
  EXPECT_EQ(Param("Note1 Start Random"), 11);
  EXPECT_EQ(Param("Note5 Velocity Random"), 55);
  EXPECT_EQ(Param("Transpose"), -12.5f);
  EXPECT_EQ(TransposeValueOf(*Plugin).load(), -13);
  EXPECT_EQ(SlotsOf(*Plugin).OctaveSwitch(), 3);
  EXPECT_EQ(SlotsOf(*Plugin).SelectedIndex(), 4);
  EXPECT_EQ(SlotsOf(*Plugin).Items(7).Name, "Slot 7");
  EXPECT_EQ(SlotsOf(*Plugin).Items(7).GetNotesText(), "0,7,-7");
  EXPECT_EQ(Plugin->PresetName(), "Pad");
  auto Items = Plugin->MidiCCList().Items();
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0].ParameterName, "Transpose");
  EXPECT_EQ(Items[0].CCNumber, 74);
  // And what we write back is what we read.
  EXPECT_EQ(BodyOf(GetChunk()), Body);
}

TEST_F(StateFixture, OlderLayoutLoadsFully) {
  TBytes Body = this->Body({.Version = "1.05", .FirstStart = 42, .Selected = 9, .CurrentLayout = false});
  SetChunk(Container(Body));
  EXPECT_TRUE(Presenter.Boxes.empty()) << LastBoxText();
  EXPECT_EQ(Param("Note1 Start"), 42);
  EXPECT_EQ(Param("Note5 End"), 52);
  EXPECT_EQ(SlotsOf(*Plugin).SelectedIndex(), 9);
  EXPECT_EQ(SlotsOf(*Plugin).Items(11).GetNotesText(), "0,11,-11");
}

TEST_F(StateFixture, VersionsCompareOrdinally) {
  // "1.9" counts as current, "" and "1.0" as older.
  for (const char* V : {"1.9", "1.10", "1.15"}) {
    SetChunk(Container(Body({.Version = V, .FirstStart = 1})));
    EXPECT_EQ(Param("Note1 Start"), 1) << V;
  }
  for (const char* V : {"", "1.0"}) {
    SetChunk(Container(Body({.Version = V, .FirstStart = 2, .CurrentLayout = false})));
    EXPECT_EQ(Param("Note1 Start"), 2) << V;
  }
  EXPECT_TRUE(Presenter.Boxes.empty()) << LastBoxText();
}

TEST_F(StateFixture, MissingRowsAndControllersKeepTheirDefaults) {
  SetChunk(Container(Body({.Rows = 2, .WithControllers = false})));
  // Without a controller section the body ends right after the plug-in list: a read error.
  EXPECT_EQ(LastBoxText(), "Error loading preset.\r\n\r\n\"Stream read error\"");
  Presenter.Boxes.clear();
  TBytes B = Body({.Rows = 2, .WithControllers = false});
  B.push_back(0x00);
  SetChunk(Container(B));
  EXPECT_TRUE(Presenter.Boxes.empty()) << LastBoxText();
  EXPECT_EQ(Param("Note2 Start"), 20);
  EXPECT_EQ(Param("Note3 Start"), 0);
  EXPECT_EQ(Plugin->MidiCCList().Count(), 0);
}

TEST_F(StateFixture, ReaderErrorsAreReportedWithTheirTexts) {
  struct TCase {
    TBytes Body;
    const char* Message;
  };
  TBytes BadSignature = Body({});
  BadSignature[3] = '1';
  TBytes BadTag = Body({});
  BadTag[4] = 0x02;
  TBytes Truncated = Body({});
  Truncated.resize(40);
  std::vector<TCase> Cases = {
      {BadSignature, "Invalid stream format"},
      {BadTag, "Invalid property value"},
      {Truncated, "Stream read error"},
      {Body({.Rows = 6}), "Unknown parameter name: Note6 Start"},
      {Body({.Slots = 13}), "List index out of bounds (12)"},
  };
  for (const auto& C : Cases) {
    Presenter.Boxes.clear();
    SetParam("Note4 End", 77);
    SetChunk(Container(C.Body));
    ASSERT_EQ(Presenter.Boxes.size(), 1u) << C.Message;
    EXPECT_EQ(Presenter.Boxes[0].Caption, "Load Preset");
    EXPECT_EQ(Presenter.Boxes[0].Text, std::string("Error loading preset.\r\n\r\n\"") + C.Message + "\"");
    EXPECT_EQ(Presenter.Boxes[0].Kind, TMsgKind::Warning);
    EXPECT_EQ(Presenter.Boxes[0].Buttons, TMsgButtons::OK);
    EXPECT_EQ(Param("Note4 End"), 0) << "parameters go back to their defaults after a failed load";
  }
}

TEST_F(StateFixture, FailedLoadKeepsSlotsReadBeforeTheError) {
  SetChunk(Container(Body({.Slots = 13, .Bindings = {{"Transpose", 1}}})));
  EXPECT_EQ(SlotsOf(*Plugin).Items(11).Name, "Slot 11");
  EXPECT_EQ(Param("Note1 Start Random"), 0);
}

TEST_F(StateFixture, ShortChunksAreIgnoredAndDamagedContainersNeverFault) {
  SetParam("Note1 End", 300);
  SetChunk(Container({}));  // exactly 8 bytes
  EXPECT_EQ(Param("Note1 End"), 300);
  EXPECT_TRUE(Presenter.Boxes.empty());
  SetChunk(TBytes{'m', 'e', 's', 't', 1, 0, 0, 0, 0x99});  // 9 bytes, bad body
  EXPECT_EQ(Param("Note1 End"), 0);
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  EXPECT_EQ(Presenter.Boxes[0].Text.rfind("Error loading preset.", 0), 0u);
  for (TBytes Bad : {TBytes{'x', 'e', 's', 't', 1, 0, 0, 0, 1}, TBytes{'m', 'e', 's', 't', 0xFF, 0xFF, 0xFF, 0x7F, 1}}) {
    SetParam("Note1 End", 300);
    SetChunk(Bad);
    EXPECT_EQ(Param("Note1 End"), 0);
  }
}

TEST_F(StateFixture, DuplicateBindingsKeepTheLastNumber) {
  SetChunk(Container(Body({.Bindings = {{"Note2 End", 3}, {"Transpose", 9}, {"Note2 End", 40}}})));
  auto Items = Plugin->MidiCCList().Items();
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0].ParameterName, "Note2 End");
  EXPECT_EQ(Items[0].CCNumber, 40);
}

TEST_F(StateFixture, PresetNameWithoutItsFileIsCleared) {
  SetChunk(Container(Body({.Preset = "Gone"})));
  EXPECT_EQ(Plugin->PresetName(), "");
}

TEST_F(StateFixture, BankRestoreLoadsTheContainerOnce) {
  TBytes Bad = Container(TBytes{1, 2, 3});
  TBytes Bank = {static_cast<uint8_t>(Bad.size()), 0, 0, 0};
  Bank.insert(Bank.end(), Bad.begin(), Bad.end());
  SetChunk(Bank, false);
  EXPECT_EQ(Presenter.Boxes.size(), 1u);
  // A bank chunk is four bytes of length and one container.
  TBytes Got = GetChunk(false);
  TBytes Program = GetChunk(true);
  ASSERT_EQ(Got.size(), Program.size() + 4);
  EXPECT_EQ(TBytes(Got.begin() + 4, Got.end()), Program);
}

TEST_F(StateFixture, SelectedSlotOutsideTheRangeIsKeptInside) {
  SetChunk(Container(Body({.Selected = 40})));
  EXPECT_EQ(SlotsOf(*Plugin).SelectedIndex(), 11);
  SetChunk(Container(Body({.Selected = -3})));
  EXPECT_EQ(SlotsOf(*Plugin).SelectedIndex(), 0);
}

TEST_F(StateFixture, UnknownBindingNamesAreKeptButNeverMapped) {
  SetChunk(Container(Body({.Bindings = {{"Nonexistent", 7}, {"Note1 End", 7}}})));
  EXPECT_EQ(Plugin->MidiCCList().Count(), 2);
  Play(0);
  Midi(0xB0, 7, 127);
  EXPECT_EQ(Param("Note1 End"), 1000);
  TBytes Again = BodyOf(GetChunk());
  SetChunk(Container(Again));
  EXPECT_EQ(Plugin->MidiCCList().Items()[0].ParameterName, "Nonexistent");
}

namespace {
// An editor that counts the calls a state load makes of it.
struct TRecordingEditor : IPluginEditor {
  int PresetButtonUpdates = 0;
  int Window = 0;  // its address stands for the native window
  int Width() const override { return 656; }
  int Height() const override { return 480; }
  void Idle() override {}
  void ShowInfo(const std::string&) override {}
  void UpdatePresetButton() override { ++PresetButtonUpdates; }
  void UpdateControls() override {}
  bool ChordSetupPageOpen() const override { return false; }
  void SetLearnedOctave(int) override {}
  void FocusControlUnderMouse() override {}
  void* NativeWindow() const override { return const_cast<int*>(&Window); }
};
}  // namespace

// The host may make its chunk calls on any thread: what a load has for an open editor (its preset
// button, an error box over its window) waits for the editor's own thread, at edit idle.
TEST_F(StateFixture, HostChunkLoadsReachAnOpenEditorAtItsIdle) {
  TRecordingEditor Editor;
  Plugin->SetEditorForm(&Editor);
  TBytes Failing = Container(Body({.Preset = "Song", .Slots = 13}));
  SetChunk(Failing);
  EXPECT_EQ(Plugin->PresetName(), "Song");
  EXPECT_EQ(Editor.PresetButtonUpdates, 0);
  EXPECT_TRUE(Presenter.Boxes.empty());

  Dispatch(vst::effEditIdle, 0, 0, nullptr, 0);
  EXPECT_EQ(Editor.PresetButtonUpdates, 1);
  ASSERT_EQ(Presenter.Boxes.size(), 1u);
  EXPECT_EQ(Presenter.Boxes[0].Caption, "Load Preset");
  EXPECT_EQ(Presenter.Boxes[0].Text, "Error loading preset.\r\n\r\n\"List index out of bounds (12)\"");
  EXPECT_EQ(Presenter.Boxes[0].Owner, Editor.NativeWindow());
  Dispatch(vst::effEditIdle, 0, 0, nullptr, 0);
  EXPECT_EQ(Presenter.Boxes.size(), 1u);  // shown once

  // The editor's own commands still reach it at once.
  Plugin->SetPresetName("Other");
  EXPECT_EQ(Editor.PresetButtonUpdates, 2);
  Plugin->SetEditorForm(nullptr);
}

// ---- the tail: settings an earlier reader never reaches ------------------------------------

namespace {

// The reader every version had before the settings after the stored rows came, kept as it was:
// the header, the plug-in's section, the controller list, and nothing after. It returns the
// parameters it set (by index), the slots and bindings it read, and where it stopped.
struct TEarlierRead {
  std::map<int, float> Parameters;
  TChordSetup Slots = TChordSetup::Defaults();
  std::vector<std::pair<std::string, int32_t>> Bindings;
  size_t StoppedAt = 0;
};
TEarlierRead ReadAsAnEarlierVersion(const TBytes& Body) {
  TEarlierRead Out;
  TStateReader R(Body.data(), Body.size());
  R.ReadSignature();
  R.ReadListBegin();
  const std::string Version = R.ReadString();
  for (int i = 0; i < 3; ++i) R.ReadString();
  R.ReadListEnd();
  R.ReadListBegin();
  TPluginStateFormat::Read(R, Version, Out.Slots, [&](int Index, float Value) { Out.Parameters[Index] = Value; });
  R.ReadListEnd();
  if (R.NextValue() != vaNull) {
    R.ReadListBegin();
    while (!R.EndOfList()) {
      R.ReadListBegin();
      std::string Name = R.ReadString();
      int32_t Number = R.ReadInteger();
      R.ReadListEnd();
      Out.Bindings.push_back({Name, Number});
    }
    R.ReadListEnd();
  }
  Out.StoppedAt = R.Position();
  return Out;
}

}  // namespace

TEST_F(StateFixture, SettingsLiveInATailThatEarlierReadersNeverReach) {
  const TBytes Before = BodyOf(GetChunk());
  SetParam("Note2 Start", 550);
  SetParam("Transpose", 5);
  Plugin->MidiCCList().SetCC("Strum", 20);
  const TBytes WithoutSettings = BodyOf(GetChunk());
  SetParam("Delay Unit", 1);
  SetParam("Strum", 3);
  SetParam("Program Change Slots", 1);
  const TBytes WithSettings = BodyOf(GetChunk());

  // The settings at their defaults write nothing: the bytes are those every version writes.
  ASSERT_GT(WithSettings.size(), WithoutSettings.size());
  EXPECT_TRUE(std::equal(WithoutSettings.begin(), WithoutSettings.end(), WithSettings.begin()));
  EXPECT_NE(Before, WithoutSettings);

  // An earlier version reads everything it knows and stops where the tail begins.
  const TEarlierRead Earlier = ReadAsAnEarlierVersion(WithSettings);
  EXPECT_EQ(Earlier.StoppedAt, WithoutSettings.size());
  EXPECT_EQ(Earlier.Parameters.size(), 31u);
  EXPECT_EQ(Earlier.Parameters.at(6), 550);
  EXPECT_EQ(Earlier.Parameters.at(30), 5);
  EXPECT_EQ(Earlier.Bindings, (std::vector<std::pair<std::string, int32_t>>{{"Strum", 20}}));

  // This version reads it whole, in a fresh instance, and writes the same bytes back.
  Create();
  SetChunk(Container(WithSettings));
  EXPECT_TRUE(Presenter.Boxes.empty()) << LastBoxText();
  EXPECT_EQ(Param("Delay Unit"), 1);
  EXPECT_EQ(Param("Strum"), 3);
  EXPECT_EQ(Param("Program Change Slots"), 1);
  EXPECT_EQ(Param("Note2 Start"), 550);
  EXPECT_EQ(BodyOf(GetChunk()), WithSettings);

  // A state without the tail brings the settings back to their defaults.
  SetChunk(Container(WithoutSettings));
  EXPECT_EQ(Param("Delay Unit"), 0);
  EXPECT_EQ(Param("Strum"), 0);
}

// A later version's settings this one does not know are passed over; a tail that does not fit is
// an error of the state like any other.
TEST_F(StateFixture, TailsWithUnknownOrDamagedEntries) {
  TBytes Body = this->Body({});
  TStateWriter W(Body);
  W.WriteListBegin();
  for (auto [Name, Value] : {std::pair<const char*, float>{"Swing", 3}, {"Strum", 2}}) {
    W.WriteListBegin();
    W.WriteString(Name);
    W.WriteFloat(Value);
    W.WriteListEnd();
  }
  W.WriteListEnd();
  SetChunk(Container(Body));
  EXPECT_TRUE(Presenter.Boxes.empty()) << LastBoxText();
  EXPECT_EQ(Param("Strum"), 2);

  Body.resize(Body.size() - 3);  // the tail cut short
  SetChunk(Container(Body));
  EXPECT_NE(LastBoxText().find("Error loading preset."), std::string::npos);
}
