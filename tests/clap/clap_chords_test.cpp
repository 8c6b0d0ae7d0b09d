// Chords end to end as a CLAP host sees them, through Harmolo.clap's clap_entry: keys in as CLAP
// notes or as MIDI, chords out as MIDI or (to a host that takes CLAP notes only) as CLAP notes,
// at exact frames, with the transport running, stopping and looping: what the VST 2 library gives.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "klClapHost.h"

namespace {

struct TDialects {
  bool NotesIn;   // keys arrive as CLAP note events, else as MIDI
  bool NotesOut;  // the host takes CLAP notes only
};

using TOut = std::tuple<int, int, int, int>;  // block, status, note, frame
using TOuts = std::vector<TOut>;

class ClapChords : public ::testing::TestWithParam<TDialects> {
protected:
  TClapTestHost Host{HarmoloClapPath(), GetParam().NotesOut ? clap::kNoteDialectClap
                                                            : clap::kNoteDialectClap | clap::kNoteDialectMidi};
  std::vector<TClapTestHost::TOut> All;

  void SetUp() override { Host.Activate(44100, 4096); }
  void Set(uint32_t Id, double Value) { Host.Param(0, Id, Value); }
  void On(int Key, int Velocity, uint32_t Frame = 0) { Key_(true, Key, Velocity, Frame); }
  void Off(int Key, uint32_t Frame = 0) { Key_(false, Key, 0, Frame); }
  void Key_(bool Down, int Key, int Velocity, uint32_t Frame) {
    if (GetParam().NotesIn)
      Host.Note(Frame, Down, 0, Key, Velocity / 127.0);
    else
      Host.Midi(Frame, Down ? 0x90 : 0x80, static_cast<uint8_t>(Key), static_cast<uint8_t>(Velocity));
  }
  void Block(uint32_t Frames = 512) {
    for (const auto& O : Host.Process(Frames)) {
      All.push_back(O);
      const bool Note = O.Type == clap::kEventNoteOn || O.Type == clap::kEventNoteOff;
      EXPECT_EQ(Note, GetParam().NotesOut && (O.Status & 0xE0) == 0x80) << "each event in its dialect";
    }
  }
  TOuts Notes() const {
    TOuts R;
    for (const auto& O : All)
      if ((O.Status & 0xE0) == 0x80) R.push_back({int(O.Block), O.Status, O.Data1, int(O.Time)});
    return R;
  }
  std::vector<int> Velocities() const {
    std::vector<int> R;
    for (const auto& O : All)
      if ((O.Status & 0xF0) == 0x90) R.push_back(O.Data2);
    return R;
  }
};

constexpr uint32_t kNote1Start = 0, kNote2Start = 6, kNote3Start = 12, kNote1End = 2, kNote1Velocity = 4, kTranspose = 30;

TEST_P(ClapChords, AKeyBecomesTheSelectedChordAtItsFrame) {
  Host.Transport.Playing = true;
  Host.Transport.SamplePos = 10000;
  On(60, 100, 32);
  Block();
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 32}, {0, 0x90, 64, 32}, {0, 0x90, 67, 32}}));
  EXPECT_EQ(Velocities(), (std::vector<int>{100, 100, 100}));
  Off(60, 5);
  Block();
  ASSERT_EQ(Notes().size(), 6u);
  EXPECT_EQ(Notes()[3], (TOut{1, 0x80, 60, 5}));
}

TEST_P(ClapChords, StartDelaysCarryIntoLaterBlocks) {
  Set(kNote2Start, 10);  // 441 samples
  Host.Transport.Playing = true;
  Host.Transport.SamplePos = 10000;
  On(60, 100, 100);
  Block(256);  // 10100 + 441 = 10541 lies in the third block
  Block(256);
  Block(256);
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 100}, {0, 0x90, 67, 100}, {2, 0x90, 64, 10541 - 10512}}));
}

// Delays in note values at the tempo of the block's transport, with a strum up; program changes
// pick slots when the setting asks for it.
TEST_P(ClapChords, NoteValuesStrumsAndProgramChangesAsInTheVst2Library) {
  Set(31, 1);    // Delay Unit: note values
  Set(32, 1);    // Strum: up
  Set(33, 1);    // Program Change Slots
  Set(kNote3Start, 550);  // 1/8 for the chord's highest note of three
  Host.Transport.Playing = true;
  Host.Transport.SamplePos = 0;
  Host.Transport.Tempo = 90;
  Host.Midi(0, 0xC0, 2, 0);  // slot 2: Minor
  On(60, 100, 0);
  for (int b = 0; b < 8; ++b) Block(4096);
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 0}, {0, 0x90, 63, 0}, {3, 0x90, 67, 14700 - 3 * 4096}}));
  for (const auto& O : All) EXPECT_NE(O.Status, 0xC0) << "the program change goes no further";
}

TEST_P(ClapChords, VelocityScaleAndTranspose) {
  Set(kNote1Velocity, -50);
  Set(kTranspose, 24);
  Host.Transport.Playing = true;
  On(100, 100);
  Block();
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 124, 0}}));  // 128 and 131 are out of range
  EXPECT_EQ(Velocities(), (std::vector<int>{50}));
}

TEST_P(ClapChords, SwitchKeysSelectSlotsAndTheNoChordSlotPassesKeysOn) {
  Set(kNote1End, 100);
  Host.Transport.Playing = true;
  On(86, 100), Block();  // slot 2, Minor
  On(60, 90), Block();
  Off(60), Block();
  On(95, 100, 3), Block();  // slot 11, No Chord
  On(62, 77, 7), Block();
  Off(62, 9), Block();
  for (int i = 0; i < 8; ++i) Block();
  EXPECT_EQ(Notes(), (TOuts{{1, 0x90, 60, 0}, {1, 0x90, 63, 0}, {1, 0x90, 67, 0}, {2, 0x80, 63, 0},
                            {2, 0x80, 67, 0}, {4, 0x90, 62, 7}, {10, 0x80, 60, 1024 + 4410 - 5120},
                            {13, 0x80, 62, 2569 + 4410 - 6656}}));
  EXPECT_EQ(Velocities().back(), 77);
}

TEST_P(ClapChords, AStoppedOrAbsentTransportKeepsEachKeysFrame) {
  for (const bool Present : {true, false}) {
    TClapTestHost Fresh{HarmoloClapPath()};
    Fresh.Transport.Present = Present;
    Fresh.Midi(300, 0x90, 60, 100);
    const auto Out = Fresh.Process(512);
    ASSERT_EQ(Out.size(), 3u) << Present;
    for (const auto& O : Out) EXPECT_EQ(O.Time, 300u) << Present;
  }
}

TEST_P(ClapChords, AStopSendsEveryWaitingNoteOff) {
  Set(kNote1End, 1000);
  Host.Transport.Playing = true;
  On(60, 100, 0);
  Block(256);
  Off(60, 0);
  Block(256);  // released with a 1 s end delay on the first note
  Host.Transport.Playing = false;
  Block(256);  // the stop block sends every waiting note-off at once
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 0}, {0, 0x90, 64, 0}, {0, 0x90, 67, 0}, {1, 0x80, 64, 0},
                            {1, 0x80, 67, 0}, {2, 0x80, 60, 0}}));
}

TEST_P(ClapChords, ReleasingBeforeADelayedNoteStartsCancelsIt) {
  Set(kNote3Start, 500);
  Host.Transport.Playing = true;
  On(60, 100), Block();
  Off(60, 10), Block();
  for (int i = 0; i < 50; ++i) Block();
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 0}, {0, 0x90, 64, 0}, {1, 0x80, 60, 10}, {1, 0x80, 64, 10}}));
}

TEST_P(ClapChords, EventsWaitThroughALoopInTheHostsTimeLine) {
  Set(kNote1Start, 100);  // 4410 samples
  Host.Transport.Playing = true;
  Host.Transport.SamplePos = 20000;
  On(48, 100), Block();  // 64 and 67 now, 48 due at 24410
  Host.Transport.SamplePos = 1000;  // the host loops back
  for (int i = 0; i < 8; ++i) Block();
  EXPECT_EQ(Notes().size(), 2u);
  Host.Transport.SamplePos = 24000;
  Block();
  EXPECT_EQ(Notes().back(), (TOut{9, 0x90, 48, 410}));
}

// A host's panic for the chord's channel with one chord note sounding and one waiting for its
// start delay: the sounding one ends at the message's frame, before it; the waiting one never sounds.
TEST_P(ClapChords, APanicEndsWhatIsSoundingAndWhatIsQueued) {
  Set(kNote2Start, 500);
  Host.Transport.Playing = true;
  On(60, 100, 8), Block();
  Host.Midi(40, 0xB0, 123, 0);
  Block();
  for (int i = 2; i < 60; ++i) {
    if (i == 50) Off(60);
    Block();
  }
  std::vector<std::tuple<int, int, int, int>> Got;
  for (const auto& O : All) Got.push_back({int(O.Block), O.Status, O.Data1, int(O.Time)});
  EXPECT_EQ(Got, (std::vector<std::tuple<int, int, int, int>>{
                     {0, 0x90, 60, 8}, {0, 0x90, 67, 8}, {1, 0x80, 60, 40}, {1, 0x80, 67, 40}, {1, 0xB0, 123, 40}}));
}

// The host's choke of every voice (Bitwig's double-click on stop) is that panic, for every channel.
TEST_P(ClapChords, AChokeOfEveryVoiceEndsWhatIsSoundingAndWhatIsQueued) {
  Set(kNote2Start, 500);
  Host.Transport.Playing = true;
  On(60, 100, 8), Block();
  Host.Choke(40, -1, -1);
  Block();
  for (int i = 2; i < 60; ++i) Block();
  TOuts Got = Notes();
  EXPECT_EQ(Got, (TOuts{{0, 0x90, 60, 8}, {0, 0x90, 67, 8}, {1, 0x80, 60, 40}, {1, 0x80, 67, 40}}));
  int Panics = 0;
  for (const auto& O : All) Panics += O.Status >= 0xB0 && O.Status <= 0xBF && O.Data1 == 123;
  EXPECT_EQ(Panics, 16) << "All Notes Off passed on, on every channel";
}

// stop_processing with a chord held: nothing of it sounds once processing starts again.
TEST_P(ClapChords, ASuspendWithAChordHeldLeavesNoNoteSounding) {
  Host.Transport.Playing = true;
  On(60, 100, 3), Block();
  ASSERT_EQ(Notes().size(), 3u);
  Host.StopProcessing();
  Host.StartProcessing();
  All.clear();
  Block();
  EXPECT_EQ(Notes(), (TOuts{{1, 0x80, 60, 0}, {1, 0x80, 64, 0}, {1, 0x80, 67, 0}}));
  All.clear();
  Off(60), Block();
  EXPECT_TRUE(Notes().empty()) << "the key's release finds nothing to end";
}

// A parameter value inside the block applies from its frame on: a key after it plays the new
// value, a value after the key does not reach it.
TEST_P(ClapChords, ParameterValuesApplyAtTheirFrame) {
  Host.Transport.Playing = true;
  Host.Param(20, kNote1Velocity, -50);
  On(62, 100, 30);
  Host.Param(40, kNote1Velocity, 0);
  Block();
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 62, 30}, {0, 0x90, 66, 30}, {0, 0x90, 69, 30}}));
  EXPECT_EQ(Velocities(), (std::vector<int>{50, 100, 100}));
  EXPECT_EQ(Host.ParamValue(kNote1Velocity), 0);
}

// A transport event inside the block: the block hears the time line it leaves, counted back to
// the block's first frame.
TEST_P(ClapChords, ATransportEventInsideTheBlockMovesTheTimeLine) {
  Set(kNote1Start, 10);  // 441 frames
  Host.Transport.Playing = false;
  Host.TransportAt(100, true, 50000);  // playing from 50000 at frame 100: the block starts at 49900
  On(60, 100, 200);
  Block();
  Host.Transport.Playing = true;  // and so the host's next block
  Host.Transport.SamplePos = 49900 + 512;
  Block();
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 64, 200}, {0, 0x90, 67, 200}, {1, 0x90, 60, 200 + 441 - 512}}));
}

INSTANTIATE_TEST_SUITE_P(Dialects, ClapChords,
                         ::testing::Values(TDialects{false, false}, TDialects{true, false}, TDialects{false, true},
                                           TDialects{true, true}),
                         [](const auto& Info) {
                           return std::string(Info.param.NotesIn ? "NotesIn" : "MidiIn") +
                                  (Info.param.NotesOut ? "NotesOut" : "MidiOut");
                         });

}  // namespace
