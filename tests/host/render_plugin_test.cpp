// harmolo-render end to end: real files in a temporary folder, the real plug-in library loaded
// by path through its entry point.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "klExampleMelody.h"
#include "klMidiFile.h"
#include "klRenderApp.h"
#include "klRenderFiles.h"
#include "klTestHost.h"

namespace fs = std::filesystem;

namespace {

// In C++20 u8string returns char8_t text, so its bytes are copied into a plain std::string,
// keeping them as UTF-8.
std::string Utf8(const fs::path& P) {
  const std::u8string S = P.u8string();
  return std::string(S.begin(), S.end());
}

std::string BinFile(const std::string& Name) { return Utf8(Utf8Path(HarmoloLibraryPath()).parent_path() / Name); }

std::string MelodyPath() { return BinFile("melody.mid"); }

struct TRun {
  int Code;
  std::string Out, Err;
};

// Runs the program in-process with string streams, so the exit code, stdout and stderr can all be
// checked directly.
TRun RunRender(const std::vector<std::string>& Args) {
  std::ostringstream Out, Err;
  const int Code = RunHarmoloRender(Args, Out, Err);
  return {Code, Out.str(), Err.str()};
}

void WriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) { WriteFileAtomically(Path, Bytes); }
void WriteText(const std::string& Path, const std::string& Text) {
  WriteBytes(Path, std::vector<uint8_t>(Text.begin(), Text.end()));
}

// (tick, key, velocity) of every note-on that sounds, in time order.
using TNote = std::tuple<int64_t, int, int>;

// Keeps note-ons with velocity above 0 and ticks in [From, Before). Sorting by tick, then key,
// then velocity makes the comparison ignore the order of simultaneous notes in the file.
std::vector<TNote> NoteOns(const TMidiFile& F, int64_t From, int64_t Before) {
  std::vector<TNote> Notes;
  for (const TMidiFileEvent& E : F.Events)
    if ((E.Status & 0xF0) == 0x90 && E.Data2 > 0 && E.Tick >= From && E.Tick < Before)
      Notes.emplace_back(E.Tick, E.Data1, E.Data2);
  std::sort(Notes.begin(), Notes.end());
  return Notes;
}

// Collects keys at exactly Tick; note-offs include 0x80 and velocity-0 0x90. A multiset keeps
// duplicates, so a doubled key would fail an equality check.
std::multiset<int> KeysAt(const TMidiFile& F, int64_t Tick, bool NoteOn) {
  std::multiset<int> Keys;
  for (const TMidiFileEvent& E : F.Events) {
    const bool IsOn = (E.Status & 0xF0) == 0x90 && E.Data2 > 0;
    const bool IsOff = (E.Status & 0xF0) == 0x80 || ((E.Status & 0xF0) == 0x90 && E.Data2 == 0);
    if (E.Tick == Tick && (NoteOn ? IsOn : IsOff)) Keys.insert(E.Data1);
  }
  return Keys;
}

class RenderTest : public ::testing::Test {
protected:
  // Each test gets its own folder, named after the test plus a random number, so runs do not see
  // each other's files.
  void SetUp() override {
    std::random_device Random;
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    FFolder = fs::temp_directory_path() / Utf8Path(std::string("harmolo-render-") + Info->name() + "-" +
                                                   std::to_string(Random()));
    fs::create_directories(FFolder);
  }
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  void TearDown() override {
    std::error_code Ec;
    fs::remove_all(FFolder, Ec);
  }

  std::string PathOf(const std::string& Name) const { return Utf8(FFolder / Utf8Path(Name)); }

  // Lists only the top-level file names; tests use it to prove nothing extra was left in the
  // folder.
  std::set<std::string> FolderContents() const {
    std::set<std::string> Names;
    for (const fs::directory_entry& E : fs::directory_iterator(FFolder)) Names.insert(Utf8(E.path().filename()));
    return Names;
  }

  // Renders the example with extra arguments and reads the result back.
  TMidiFile RenderMelody(std::vector<std::string> Args) {
    // Input and output go last, after any options the caller passed.
    Args.push_back(MelodyPath());
    Args.push_back(PathOf("out.mid"));
    const TRun R = RunRender(Args);
    EXPECT_EQ(R.Code, 0) << R.Err;
    // A successful render writes nothing to stderr.
    EXPECT_EQ(R.Err, "");
    return TMidiFile::Parse(ReadFileBytes(PathOf("out.mid")));
  }

  fs::path FFolder;
};

}  // namespace

// The committed melody.mid must match BuildExampleMelody byte for byte, so tests using either one
// see the same input.
TEST(RenderExample, CommittedMelodyIsWhatItsGeneratorWrites) {
  EXPECT_EQ(ReadFileBytes(MelodyPath()), BuildExampleMelody());
}

TEST_F(RenderTest, ExampleBecomesMajorChordsOnTheBeatWithTheTempoMapKept) {
  const TMidiFile In = TMidiFile::Parse(ReadFileBytes(MelodyPath()));
  const TMidiFile Out = RenderMelody({});
  EXPECT_EQ(Out.Format, 0);
  EXPECT_EQ(Out.Division, 480);
  ASSERT_EQ(Out.Tempos.size(), 2u);
  EXPECT_EQ(Out.Tempos[1].Tick, 3840);
  EXPECT_EQ(Out.Tempos[1].MicrosPerQuarter, 666667u);
  int Chords = 0;
  for (const TMidiFileEvent& E : In.Events) {
    if ((E.Status & 0xF0) != 0x90) continue;
    const bool On = E.Data2 > 0;
    Chords += On;
    // With default settings, each melody note-on or note-off at tick t must produce exactly key,
    // key+4 and key+7 at that same tick.
    EXPECT_EQ(KeysAt(Out, E.Tick, On), (std::multiset<int>{E.Data1, E.Data1 + 4, E.Data1 + 7}))
        << (On ? "note-on " : "note-off ") << int(E.Data1) << " at tick " << E.Tick;
  }
  EXPECT_EQ(Chords, 13);
  // Program change and volume pass through; three notes on and off per melody note.
  ASSERT_EQ(Out.Events.size(), 2u + 13 * 6);
  EXPECT_EQ(Out.Events[0].Status, 0xC0);
  EXPECT_EQ(Out.Events[1].Status, 0xB0);
}

TEST_F(RenderTest, SummaryNamesEveryChord) {
  const TRun R = RunRender({MelodyPath(), PathOf("out.mid")});
  ASSERT_EQ(R.Code, 0) << R.Err;
  // 28 in is 2 + 13*2; 80 out is 2 + 13*6.
  EXPECT_NE(R.Out.find("Events in: 28, out: 80"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("Chords played: 13"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("C4    Major           C4 E4 G4"), std::string::npos) << R.Out;
  // The line for the chord after the tempo change starts with its tick, 3840; key 69 is A4.
  EXPECT_NE(R.Out.find("3840  A4    Major           A4 C#5 E5"), std::string::npos) << R.Out;
}

TEST_F(RenderTest, ParametersActInTheirOwnUnits) {
  const struct {
    std::vector<std::string> Args;
    std::vector<TNote> FirstChord;  // note-ons before the second melody note
  } Rows[] = {
      {{}, {{0, 60, 100}, {0, 64, 100}, {0, 67, 100}}},
      {{"--param", "Note2 Start=10"}, {{0, 60, 100}, {0, 67, 100}, {10, 64, 100}}},  // 9.6 ticks
      {{"--param", "Note2 Start=10", "--rate", "48000", "--block", "64"}, {{0, 60, 100}, {0, 67, 100}, {10, 64, 100}}},
      {{"--param", "Note2 Start=10", "--block", "100"}, {{0, 60, 100}, {0, 67, 100}, {10, 64, 100}}},
      {{"--param", "Note3 Start=250"}, {{0, 60, 100}, {0, 64, 100}, {240, 67, 100}}},
      {{"--param", "Note3 Start=600"}, {{0, 60, 100}, {0, 64, 100}}},  // the next note drops it
      {{"--param", "Transpose=+12"}, {{0, 72, 100}, {0, 76, 100}, {0, 79, 100}}},
      {{"--param", "Note1 Velocity Scale=-50", "--param", "Note2 Velocity Scale = 50"},
       {{0, 60, 50}, {0, 64, 114}, {0, 67, 100}}},
      {{"--param", "Note2 Start=10", "--param", "Note2 Start=0"}, {{0, 60, 100}, {0, 64, 100}, {0, 67, 100}}},
  };
  // Times are in milliseconds. At 120 BPM and 480 ticks a quarter, 1 ms is 0.96 ticks. So 10 ms
  // lands at tick 10 (9.6) whatever the rate or block size, and 250 ms lands at 240. 600 ms would
  // be 576, after the next key at 480, which drops it. The last --param given for a name wins.
  for (const auto& Row : Rows) {
    std::string Line;
    for (const std::string& A : Row.Args) Line += A + " ";
    EXPECT_EQ(NoteOns(RenderMelody(Row.Args), 0, 480), Row.FirstChord) << Line;
  }
}

TEST_F(RenderTest, SlotIsChosenByItsSwitchKeyBeforeTheMelody) {
  const struct {
    const char* Slot;
    std::multiset<int> FirstChord;
  } Rows[] = {{"0", {60, 64, 67}}, {"2", {60, 63, 67}}, {"Major 7", {60, 64, 67, 71}}, {"no chord", {60}}};
  for (const auto& Row : Rows) {
    const TMidiFile Out = RenderMelody({"--slot", Row.Slot});
    EXPECT_EQ(KeysAt(Out, 0, true), Row.FirstChord) << Row.Slot;
    for (const TMidiFileEvent& E : Out.Events)
      EXPECT_TRUE(E.Data1 < 84 || E.Data1 > 95 || E.Status >= 0xA0) << Row.Slot;
  }
}

TEST_F(RenderTest, EndDelaysReachPastTheLastNoteOff) {
  // At 90 BPM, 1.5 quarters a second × 480 = 720 ticks per second. Note3 End 500 ms adds 360 ticks
  // to the fifth, 79, and Note1 End 1000 ms adds 720 to the root, 72. The third, 76, ends on time.
  const TMidiFile Out = RenderMelody({"--param", "Note1 End=1000", "--param", "Note3 End=500"});
  // The last note-off comes at tick 7620 under 90 BPM, where one second is 720 ticks.
  EXPECT_EQ(KeysAt(Out, 7620, false), (std::multiset<int>{76}));
  EXPECT_EQ(KeysAt(Out, 7620 + 360, false), (std::multiset<int>{79}));
  EXPECT_EQ(KeysAt(Out, 7620 + 720, false), (std::multiset<int>{72}));
}

TEST_F(RenderTest, AnHourOfSilenceKeepsEveryTime) {
  // 960 ticks per second × 3600 = 3456000 ticks.
  const int64_t Later = 480 * 2 * 3600;  // one hour at 120 BPM
  TMidiFile Sparse;
  // The file has no tempo events, so 120 BPM applies. Note3 End 1000 ms therefore becomes 960
  // ticks after the second note's release.
  Sparse.Events = {{0, 0x90, 60, 100}, {240, 0x80, 60, 0}, {Later, 0x91, 62, 100}, {Later + 240, 0x81, 62, 0}};
  WriteBytes(PathOf("sparse.mid"), Sparse.Serialize());
  ASSERT_EQ(RunRender({"--param", "Note3 End=1000", PathOf("sparse.mid"), PathOf("out.mid")}).Code, 0);
  const TMidiFile Out = TMidiFile::Parse(ReadFileBytes(PathOf("out.mid")));
  EXPECT_EQ(KeysAt(Out, Later, true), (std::multiset<int>{62, 66, 69}));
  EXPECT_EQ(KeysAt(Out, Later + 240, false), (std::multiset<int>{62, 66}));
  EXPECT_EQ(KeysAt(Out, Later + 240 + 960, false), (std::multiset<int>{69}));
  // Two melody notes × three chord notes × on and off.
  EXPECT_EQ(Out.Events.size(), 12u);
}

TEST_F(RenderTest, PathsMayBeAnyUnicodeText) {
  // The names hold multi-byte UTF-8 sequences, for the input and the output alike.
  WriteBytes(PathOf("m\xC3\xA9lodie \xE2\x99\xAA.mid"), BuildExampleMelody());
  const TRun R = RunRender({PathOf("m\xC3\xA9lodie \xE2\x99\xAA.mid"), PathOf("Ausgabe \xC3\xBC.mid")});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(TMidiFile::Parse(ReadFileBytes(PathOf("Ausgabe \xC3\xBC.mid"))).Events.size(), 80u);
}

TEST_F(RenderTest, ReplacesAnExistingOutputWholeAndLeavesNothingElse) {
  WriteText(PathOf("out.mid"), "old contents");
  const TRun R = RunRender({MelodyPath(), PathOf("out.mid")});
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_EQ(TMidiFile::Parse(ReadFileBytes(PathOf("out.mid"))).Events.size(), 80u);
  // Only out.mid remains, so the replacement left no temporary file behind.
  EXPECT_EQ(FolderContents(), (std::set<std::string>{"out.mid"}));
}

TEST_F(RenderTest, EveryFailureIsOneLineWithNoOutputLeftBehind) {
  const std::vector<uint8_t> Melody = BuildExampleMelody();
  WriteText(PathOf("text.mid"), "This is not MIDI.\n");
  // The first 40 bytes hold the header and a track chunk header whose length claims more than
  // follows.
  WriteBytes(PathOf("cut.mid"), std::vector<uint8_t>(Melody.begin(), Melody.begin() + 40));
  std::vector<uint8_t> Smpte = Melody;
  // Bytes 12 and 13 are the header's division field: the 8-byte chunk header comes first, then
  // format and track count. 0xE728 sets the top bit, which marks SMPTE division.
  Smpte[12] = 0xE7, Smpte[13] = 0x28;
  WriteBytes(PathOf("smpte.mid"), Smpte);
  const std::set<std::string> Inputs = {"text.mid", "cut.mid", "smpte.mid"};
  const std::string Out = PathOf("out.mid");
  const struct {
    std::vector<std::string> Args;
    int Code;
    const char* Message;
  } Rows[] = {
      {{"--param", "Note6 Start=1", MelodyPath(), Out}, 1, "no parameter named \"Note6 Start\""},
      {{"--param", "note2 start=1", MelodyPath(), Out}, 1, "no parameter named \"note2 start\""},
      {{"--param", "Note2 Start=1001", MelodyPath(), Out}, 1, "outside its range 0 to 1000"},
      {{"--param", "Note1 Velocity Scale=-101", MelodyPath(), Out}, 1, "outside its range -100 to 100"},
      {{"--param", "Transpose=twelve", MelodyPath(), Out}, 1, "is not a number"},
      {{"--param", "Transpose=", MelodyPath(), Out}, 1, "is not a number"},
      {{"--param", "Transpose=nan", MelodyPath(), Out}, 1, "is not a number"},
      {{PathOf("missing.mid"), Out}, 1, "cannot open"},
      {{PathOf("text.mid"), Out}, 1, "not a Standard MIDI File"},
      {{PathOf("cut.mid"), Out}, 1, "claims"},
      {{PathOf("smpte.mid"), Out}, 1, "SMPTE"},
      {{"--plugin", PathOf("nothing.so"), MelodyPath(), Out}, 1, "nothing.so"},
      {{"--plugin", PathOf("text.mid"), MelodyPath(), Out}, 1, "text.mid"},
      {{"--preset", PathOf("text.mid"), MelodyPath(), Out}, 1, "is not a Harmolo preset"},
      {{"--preset", PathOf("missing.kelvanep"), MelodyPath(), Out}, 1, "cannot open"},
      {{MelodyPath(), PathOf("no such folder/out.mid")}, 1, "cannot write"},
      {{"--rate", "0", MelodyPath(), Out}, 2, "--rate takes a whole number"},
      {{MelodyPath()}, 2, "no output file"},
  };
  for (const auto& Row : Rows) {
    const TRun R = RunRender(Row.Args);
    const std::string What = Row.Message;
    // Code 1 is used for failures while running, 2 for command-line mistakes.
    EXPECT_EQ(R.Code, Row.Code) << What << ": " << R.Err;
    // rfind with position 0 checks that stderr starts with the program prefix.
    EXPECT_EQ(R.Err.rfind("harmolo-render: ", 0), 0u) << What << ": " << R.Err;
    EXPECT_NE(R.Err.find(Row.Message), std::string::npos) << R.Err;
    // Exactly one newline means the error fits on one line.
    EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
    EXPECT_EQ(R.Out, "") << What;
    // Only the three inputs may remain: no out.mid and no temporary file.
    EXPECT_EQ(FolderContents(), Inputs) << What;
  }
}

TEST_F(RenderTest, AFullOutputBufferIsAnErrorNotASilentLoss) {
  // Every event is at tick 0, so all of them fall in one block. Counts either side of 1024 must
  // either come through whole or fail with an error, never lose events silently.
  for (int Count : {1000, 1100}) {
    TMidiFile Busy;
    for (int i = 0; i < Count; ++i) Busy.Events.push_back({0, 0xB0, 1, uint8_t(i & 0x7F)});
    WriteBytes(PathOf("busy.mid"), Busy.Serialize());
    const TRun R = RunRender({PathOf("busy.mid"), PathOf("out.mid")});
    if (Count < 1024) {
      EXPECT_EQ(R.Code, 0) << R.Err;
      EXPECT_EQ(TMidiFile::Parse(ReadFileBytes(PathOf("out.mid"))).Events.size(), size_t(Count));
    } else {
      EXPECT_EQ(R.Code, 1);
      EXPECT_NE(R.Err.find("may have lost some; try a smaller --block"), std::string::npos) << R.Err;
    }
  }
}

TEST_F(RenderTest, AFailedRenderKeepsTheOldOutput) {
  WriteText(PathOf("out.mid"), "old contents");
  // 5000 ms is outside the 0..1000 range of Note2 Start, so the render fails.
  const TRun R = RunRender({"--param", "Note2 Start=5000", MelodyPath(), PathOf("out.mid")});
  EXPECT_EQ(R.Code, 1);
  const std::vector<uint8_t> Kept = ReadFileBytes(PathOf("out.mid"));
  EXPECT_EQ(std::string(Kept.begin(), Kept.end()), "old contents");
}

TEST_F(RenderTest, InfoShowsIdentityAndParameterTable) {
  const TRun R = RunRender({"--info"});
  ASSERT_EQ(R.Code, 0) << R.Err;
  // Each line of the identity block and the parameter table must appear verbatim. A table row
  // gives index, name, range and the default shown in its units.
  for (const char* Want : {"Effect name: Harmolo\n", "Vendor:      Kelvane\n", "Product:     Harmolo\n",
                           "Unique ID:   kl05\n", "Version:     1000\n", "Parameters:  34\n",
                           "   0  Note1 Start               0..1000     0 ms\n",
                           "   4  Note1 Velocity Scale      -100..100   0%\n",
                           "  29  Note5 Velocity Random     0..200      0\n",
                           "  30  Transpose                 -36..36     0\n",
                           "  32  Strum                     0..4        Off\n"})
    EXPECT_NE(R.Out.find(Want), std::string::npos) << Want << R.Out;
  EXPECT_EQ(R.Err, "");
}

TEST_F(RenderTest, HelpPrintsUsage) {
  const TRun R = RunRender({"--help"});
  EXPECT_EQ(R.Code, 0);
  EXPECT_EQ(R.Out.rfind("Usage: harmolo-render", 0), 0u);
}

TEST_F(RenderTest, SavedStateLoadsBackAsAPreset) {
  const std::string State = PathOf("state.kelvanep");
  // Saves the state after a render with the third of the chord delayed and the Minor slot chosen.
  RenderMelody({"--param", "Note2 Start=10", "--slot", "Minor", "--save-state", State});
  const std::vector<uint8_t> Saved = ReadFileBytes(State);
  ASSERT_GE(Saved.size(), 12u);
  // The saved file must be at least 12 bytes and start with the tag "mest".
  EXPECT_EQ(std::string(Saved.begin(), Saved.begin() + 4), "mest");
  // The preset carries the parameter and the selected slot; a parameter given as well wins.
  EXPECT_EQ(NoteOns(RenderMelody({"--preset", State}), 0, 480),
            (std::vector<TNote>{{0, 60, 100}, {0, 67, 100}, {10, 63, 100}}));
  EXPECT_EQ(NoteOns(RenderMelody({"--preset", State, "--param", "Note2 Start=20"}), 0, 480),
            (std::vector<TNote>{{0, 60, 100}, {0, 67, 100}, {19, 63, 100}}));
  // Loading a preset creates no files; only the output and the saved state exist.
  EXPECT_EQ(FolderContents(), (std::set<std::string>{"out.mid", "state.kelvanep"}));
}

// Played live into a host whose transport stands, each chord note starts at its key's own frame
// plus its row's delay: the same output as with the transport playing, whatever the block size.
TEST_F(RenderTest, PlayedLiveTheChordsComeAsWithTheTransportPlaying) {
  // SCOPED_TRACE adds the block size to every failure inside this iteration.
  for (const char* Block : {"64", "512", "2048"}) {
    SCOPED_TRACE(Block);
    const std::vector<std::string> Args = {"--block", Block, "--param", "Note2 Start=10", "--param", "Note3 Start=20"};
    const std::vector<uint8_t> Playing = RenderMelody(Args).Serialize();
    std::vector<std::string> Live = Args;
    Live.push_back("--live");
    // The live render must serialize to exactly the same bytes as the render with the transport
    // playing.
    EXPECT_EQ(RenderMelody(Live).Serialize(), Playing);
  }
}

// A strum down in note values, through a tempo change: every chord's notes come highest first, a
// 1/32 and a 1/16 note after its key, whatever the tempo (60 and 120 ticks at 480 a quarter).
TEST_F(RenderTest, AStrumInNoteValuesPlaysAsWrittenThroughATempoChange) {
  const TMidiFile In = TMidiFile::Parse(ReadFileBytes(MelodyPath()));
  const TMidiFile Out = RenderMelody({"--param", "Delay Unit=1", "--param", "Strum=2", "--param",
                                      "Note2 Start=250", "--param", "Note3 Start=400"});
  int Chords = 0;
  for (const TMidiFileEvent& E : In.Events) {
    if ((E.Status & 0xF0) != 0x90 || E.Data2 == 0) continue;
    ++Chords;
    const int Key = E.Data1;
    // The window runs from the key's tick to 120 ticks after it, inclusive. Inside it, the fifth
    // comes at the key's tick, the third 60 ticks later and the root 120 ticks later, all with the
    // key's velocity.
    EXPECT_EQ(NoteOns(Out, E.Tick, E.Tick + 121), (std::vector<TNote>{{E.Tick, Key + 7, E.Data2},
                                                                       {E.Tick + 60, Key + 4, E.Data2},
                                                                       {E.Tick + 120, Key, E.Data2}}))
        << "key " << Key << " at tick " << E.Tick;
  }
  EXPECT_EQ(Chords, 13);
}
