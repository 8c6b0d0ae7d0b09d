// Chords end to end as a VST 3 host sees them, through Harmolo.vst3's GetPluginFactory: keys in
// as note events, chords out as note events at exact frames, with the transport running,
// stopping, looping or absent: what the VST 2 library gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "klVst3Host.h"

namespace {

using TOut = std::tuple<int, int, int, int>;  // block, status, note, frame
using TOuts = std::vector<TOut>;

class Vst3Chords : public ::testing::Test {
protected:
  TVst3TestHost Host{HarmoloVst3Path()};
  std::vector<TVst3TestHost::TOut> All;

  void SetUp() override { Host.Activate(44100, 4096); }
  // A parameter in its own units, as a host's automation point at Frame.
  void Set(uint32_t Id, double Plain, int32_t Frame = 0) {
    Host.Param(Frame, Id, Host.Controller()->plainParamToNormalized(Id, Plain));
  }
  void On(int Key, int Velocity, int32_t Frame = 0) { Host.Note(Frame, true, 0, Key, Velocity / 127.0f); }
  void Off(int Key, int32_t Frame = 0) { Host.Note(Frame, false, 0, Key, 0); }
  void Block(int32_t Frames = 512) {
    for (const auto& O : Host.Process(Frames)) All.push_back(O);
  }
  TOuts Notes() const {
    TOuts R;
    for (const auto& O : All)
      if ((O.Status & 0xE0) == 0x80) R.push_back({int(O.Block), O.Status, O.Data1, O.Offset});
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

TEST_F(Vst3Chords, AKeyBecomesTheSelectedChordAtItsFrame) {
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

TEST_F(Vst3Chords, StartDelaysCarryIntoLaterBlocks) {
  Set(kNote2Start, 10);  // 441 samples
  Host.Transport.Playing = true;
  Host.Transport.SamplePos = 10000;
  On(60, 100, 100);
  Block(256);  // 10100 + 441 = 10541 lies in the third block
  Block(256);
  Block(256);
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 100}, {0, 0x90, 67, 100}, {2, 0x90, 64, 10541 - 10512}}));
}

// Delays in note values at the process context's tempo, with a strum up; a program change comes
// in through the MIDI mapping (the format's only way for one) and picks a slot when asked to.
TEST_F(Vst3Chords, NoteValuesStrumsAndProgramChangesAsInTheVst2Library) {
  Set(31, 1);    // Delay Unit: note values
  Set(32, 1);    // Strum: up
  Set(33, 1);    // Program Change Slots
  Set(kNote3Start, 550);  // 1/8 for the chord's highest note of three
  Host.Transport.Playing = true;
  Host.Transport.SamplePos = 0;
  Host.Transport.Tempo = 90;
  ASSERT_TRUE(Host.Controller(0, 0, vst3::kCtrlProgramChange, 2 / 127.0));  // slot 2: Minor
  On(60, 100, 0);
  for (int b = 0; b < 8; ++b) Block(4096);
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 0}, {0, 0x90, 63, 0}, {3, 0x90, 67, 14700 - 3 * 4096}}));
  for (const auto& O : All) EXPECT_NE(O.Status & 0xF0, 0xB0) << "the program change goes no further";
}

TEST_F(Vst3Chords, VelocityScaleAndTranspose) {
  Set(kNote1Velocity, -50);
  Set(kTranspose, 24);
  Host.Transport.Playing = true;
  On(100, 100);
  Block();
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 124, 0}}));  // 128 and 131 are out of range
  EXPECT_EQ(Velocities(), (std::vector<int>{50}));
}

TEST_F(Vst3Chords, SwitchKeysSelectSlotsAndTheNoChordSlotPassesKeysOn) {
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

TEST_F(Vst3Chords, AStoppedOrAbsentTransportKeepsEachKeysFrame) {
  for (const bool Present : {true, false}) {
    TVst3TestHost Fresh{HarmoloVst3Path()};
    Fresh.Transport.Present = Present;
    Fresh.Note(300, true, 0, 60, 100 / 127.0f);
    const auto Out = Fresh.Process(512);
    ASSERT_EQ(Out.size(), 3u) << Present;
    for (const auto& O : Out) EXPECT_EQ(O.Offset, 300) << Present;
  }
}

TEST_F(Vst3Chords, AStopSendsEveryWaitingNoteOff) {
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

TEST_F(Vst3Chords, ReleasingBeforeADelayedNoteStartsCancelsIt) {
  Set(kNote3Start, 500);
  Host.Transport.Playing = true;
  On(60, 100), Block();
  Off(60, 10), Block();
  for (int i = 0; i < 50; ++i) Block();
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 0}, {0, 0x90, 64, 0}, {1, 0x80, 60, 10}, {1, 0x80, 64, 10}}));
}

TEST_F(Vst3Chords, EventsWaitThroughALoopInTheHostsTimeLine) {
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

// A host's panic (All Notes Off through the MIDI mapping) with one chord note sounding and one
// waiting for its start delay: the sounding one ends at the message's frame, before it; the
// waiting one never sounds; the message goes on as a controller event.
TEST_F(Vst3Chords, APanicEndsWhatIsSoundingAndWhatIsQueued) {
  Set(kNote2Start, 500);
  Host.Transport.Playing = true;
  On(60, 100, 8), Block();
  ASSERT_TRUE(Host.Controller(40, 0, 123, 0));
  Block();
  for (int i = 2; i < 60; ++i) {
    if (i == 50) Off(60);
    Block();
  }
  TOuts Got;
  for (const auto& O : All) Got.push_back({int(O.Block), O.Status, O.Data1, O.Offset});
  EXPECT_EQ(Got, (TOuts{{0, 0x90, 60, 8}, {0, 0x90, 67, 8}, {1, 0x80, 60, 40}, {1, 0x80, 67, 40}, {1, 0xB0, 123, 40}}));
}

// setProcessing(false) with a chord held: nothing of it sounds once processing starts again.
TEST_F(Vst3Chords, ASuspendWithAChordHeldLeavesNoNoteSounding) {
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

// A parameter change inside the block applies from its frame on: a key after it plays the new
// value, a change after the key does not reach it.
TEST_F(Vst3Chords, ParameterChangesApplyAtTheirFrame) {
  Host.Transport.Playing = true;
  Set(kNote1Velocity, -50, 20);
  Set(kNote1Velocity, 0, 40);
  On(62, 100, 30);
  Block();
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 62, 30}, {0, 0x90, 66, 30}, {0, 0x90, 69, 30}}));
  EXPECT_EQ(Velocities(), (std::vector<int>{50, 100, 100}));
  EXPECT_EQ(Host.ParamPlain(kNote1Velocity), 0);
}

// Controllers, channel pressure, pitch bend and program change come through the host's MIDI
// mapping, key pressure as an event; each passes through as a legacy controller event at its frame.
TEST_F(Vst3Chords, MappedControllersPassThrough) {
  ASSERT_TRUE(Host.Controller(5, 3, 7, 100 / 127.0));
  ASSERT_TRUE(Host.Controller(6, 3, 128, 64 / 127.0));
  ASSERT_TRUE(Host.Controller(7, 3, 129, 0.5));
  ASSERT_TRUE(Host.Controller(8, 3, 130, 9 / 127.0));
  Host.KeyPressure(9, 3, 61, 33 / 127.0f);
  EXPECT_FALSE(Host.Controller(10, 3, 131, 0)) << "nothing past program change";
  Block();
  std::vector<std::tuple<int, int, int, int>> Got;
  for (const auto& O : All) Got.push_back({O.Offset, O.Status, O.Data1, O.Data2});
  EXPECT_EQ(Got, (std::vector<std::tuple<int, int, int, int>>{{5, 0xB3, 7, 100},
                                                               {6, 0xD3, 64, 0},
                                                               {7, 0xE3, 8192 & 0x7F, 8192 >> 7},
                                                               {8, 0xC3, 9, 0},
                                                               {9, 0xA3, 61, 33}}));
}

// Every MIDI velocity goes in as n / 127 and comes out as the same n, whether the host reading
// the plug-in's float rounds it or truncates it.
TEST_F(Vst3Chords, VelocitiesKeepEveryMidiStep) {
  Host.Transport.Playing = true;
  for (int v = 1; v <= 127; ++v) On(60, v), Block(64), Off(60), Block(64);
  std::vector<int> Rounded, Truncated;
  for (const auto& O : All)
    if ((O.Status & 0xF0) == 0x90 && O.Data1 == 60) {
      Rounded.push_back(O.Data2);
      Truncated.push_back(static_cast<int>(O.Velocity * 127.0f));
    }
  std::vector<int> Expected;
  for (int v = 1; v <= 127; ++v) Expected.push_back(v);
  EXPECT_EQ(Rounded, Expected);
  EXPECT_EQ(Truncated, Expected);
}

// What a careless host sends is kept inside the block or left out: offsets before or past the
// block, keys and channels out of MIDI's range, velocities and parameter values out of 0..1 or
// not numbers.
TEST_F(Vst3Chords, OddInputStaysInsideTheBlock) {
  const struct {
    int32_t Frame;
    int Channel, Key;
    float Velocity;
    size_t Notes;
    int32_t Offset;
    int Velocity127;
  } Cases[] = {{-40, 0, 60, 0.8f, 3, 0, 102},  {9999, 0, 62, 0.5f, 3, 255, 64}, {3, 16, 64, 0.5f, 0, 0, 0},
               {4, -1, 65, 0.5f, 0, 0, 0},     {5, 0, 128, 0.5f, 0, 0, 0},      {6, 0, -3, 0.5f, 0, 0, 0},
               {7, 0, 67, 7.0f, 3, 7, 127},    {8, 0, 69, -1.0f, 0, 0, 0},      {9, 0, 70, std::nanf(""), 0, 0, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Key);
    TVst3TestHost Fresh{HarmoloVst3Path()};
    Fresh.Transport.Playing = true;
    Fresh.Note(C.Frame, true, C.Channel, C.Key, C.Velocity);
    const auto Out = Fresh.Process(256);
    ASSERT_EQ(Out.size(), C.Notes);
    for (const auto& O : Out) {
      EXPECT_EQ(O.Offset, C.Offset);
      EXPECT_EQ(O.Data2, C.Velocity127);
    }
  }
  Host.Param(-5, kTranspose, std::nan(""));
  Host.Param(20000, kNote1Velocity, 3.0);
  Block(256);
  EXPECT_EQ(Host.ParamPlain(kTranspose), 0) << "not a number: no change";
  EXPECT_EQ(Host.ParamPlain(kNote1Velocity), 100) << "past 1: the top of the range";
}

}  // namespace
