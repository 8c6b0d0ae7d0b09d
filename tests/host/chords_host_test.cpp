// Chords end to end as a host sees them: MIDI in through effProcessEvents, MIDI out through
// audioMasterProcessEvents at exact offsets, with the transport running, stopping and looping.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "klTestHost.h"

namespace {

using TOut = std::tuple<int, int, int, int>;  // block, status, note, offset
using TOuts = std::vector<TOut>;

class ChordsHostTest : public ::testing::Test {
protected:
  TTestHost Host{HarmoloLibraryPath()};
  void SetUp() override {
    Host.SetSampleRate(44100);
    Host.SetBlockSize(512);
    Host.Resume();
  }
  // Sets a parameter in its own units through the host's normalised value.
  void Set(int Index, float Value) {
    TVstParameterProperties P;
    ASSERT_TRUE(Host.ParamProperties(Index, P));
    Host.SetParam(Index, (Value - P.minInteger) / float(P.maxInteger - P.minInteger));
  }
  void Block(std::vector<TVstMidiEvent> In = {}, int32_t Frames = 512) { Host.ProcessBlock(In, Frames); }
  static TVstMidiEvent On(int Note, int Velocity, int Delta = 0) {
    return TTestHost::Midi(0x90, uint8_t(Note), uint8_t(Velocity), Delta);
  }
  static TVstMidiEvent Off(int Note, int Delta = 0) { return TTestHost::Midi(0x80, uint8_t(Note), 0, Delta); }
  TOuts Notes() {
    TOuts R;
    for (const auto& E : Host.Received)
      if ((E.Status & 0xE0) == 0x80) R.push_back({int(E.Block), E.Status, E.Data1, E.DeltaFrames});
    return R;
  }
  std::vector<int> Velocities() {
    std::vector<int> R;
    for (const auto& E : Host.Received)
      if ((E.Status & 0xF0) == 0x90) R.push_back(E.Data2);
    return R;
  }
};

constexpr int kNote1Start = 0, kNote2Start = 6, kNote1End = 2, kNote1Velocity = 4, kTranspose = 30;

TEST_F(ChordsHostTest, AKeyBecomesTheSelectedChordAtItsOffset) {
  Host.Transport.Playing = true;
  Host.Transport.SamplePos = 10000;
  Block({On(60, 100, 32)});
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 32}, {0, 0x90, 64, 32}, {0, 0x90, 67, 32}}));
  EXPECT_EQ(Velocities(), (std::vector<int>{100, 100, 100}));
  EXPECT_EQ(Host.ProcessEventsCalls, 1);
  Block({Off(60, 5)});
  EXPECT_EQ(Notes().size(), 6u);
  EXPECT_EQ(Notes()[3], (TOut{1, 0x80, 60, 5}));
}

TEST_F(ChordsHostTest, StartDelaysCarryIntoLaterBlocks) {
  Set(kNote2Start, 10);  // 441 samples
  Host.Transport.Playing = true;
  Host.Transport.SamplePos = 10000;
  Block({On(60, 100, 100)}, 256);  // 10100 + 441 = 10541 lies in the third block
  Block({}, 256);
  Block({}, 256);
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 100}, {0, 0x90, 67, 100}, {2, 0x90, 64, 10541 - 10512}}));
}

TEST_F(ChordsHostTest, VelocityScaleAndTranspose) {
  Set(kNote1Velocity, -50);
  Set(kTranspose, 24);
  Host.Transport.Playing = true;
  Block({On(100, 100)});
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 124, 0}}));  // 128 and 131 are out of range
  EXPECT_EQ(Velocities(), (std::vector<int>{50}));
}

TEST_F(ChordsHostTest, SwitchKeysSelectSlotsAndTheNoChordSlotPassesKeysOn) {
  Set(kNote1End, 100);
  Host.Transport.Playing = true;
  Block({On(86, 100)});  // slot 2, Minor
  Block({On(60, 90)});
  Block({Off(60)});
  Block({On(95, 100, 3)});  // slot 11, No Chord
  Block({On(62, 77, 7)});
  Block({Off(62, 9)});
  for (int i = 0; i < 8; ++i) Block();
  // 60 ends 100 ms after its key at 1024; the passed-on 62 100 ms after its key at 2569.
  EXPECT_EQ(Notes(), (TOuts{{1, 0x90, 60, 0}, {1, 0x90, 63, 0}, {1, 0x90, 67, 0}, {2, 0x80, 63, 0},
                            {2, 0x80, 67, 0}, {4, 0x90, 62, 7}, {10, 0x80, 60, 1024 + 4410 - 5120},
                            {13, 0x80, 62, 2569 + 4410 - 6656}}));
  EXPECT_EQ(Velocities().back(), 77);
}

TEST_F(ChordsHostTest, StoppedTransportUsesTheCounterAndStopFlushesNoteOffs) {
  Set(kNote1End, 1000);
  Set(kNote1Start, 0);
  Block({}, 256);
  Block({On(60, 100, 99), TTestHost::Midi(0xB0, 1, 2, 99)}, 256);
  EXPECT_EQ(Host.Received.size(), 4u);
  EXPECT_EQ(Host.Received[0].Status, 0xB0);  // pass-through first, at its own offset
  EXPECT_EQ(Host.Received[0].DeltaFrames, 99);
  EXPECT_EQ(Notes()[0], (TOut{1, 0x90, 60, 99}));

  Host.Received.clear();
  Host.Transport.Playing = true;
  Host.Transport.SamplePos = 0;
  Block({Off(60, 0)}, 256);  // released with a 1 s end delay on the first note
  Host.Transport.Playing = false;
  Block({}, 256);  // the stop block sends every waiting note-off at once
  EXPECT_EQ(Notes(), (TOuts{{2, 0x80, 64, 0}, {2, 0x80, 67, 0}, {3, 0x80, 60, 0}}));
}

TEST_F(ChordsHostTest, NoTimeInformationIsAStoppedTransport) {
  Host.Transport.ProvidesTimeInfo = false;
  Block({On(60, 100, 300)}, 512);
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 300}, {0, 0x90, 64, 300}, {0, 0x90, 67, 300}}));
}

TEST_F(ChordsHostTest, ReleasingBeforeADelayedNoteStartsCancelsIt) {
  Set(12, 500);  // Note3 Start
  Host.Transport.Playing = true;
  Block({On(60, 100)});
  Block({Off(60, 10)});
  for (int i = 0; i < 50; ++i) Block();
  EXPECT_EQ(Notes(), (TOuts{{0, 0x90, 60, 0}, {0, 0x90, 64, 0}, {1, 0x80, 60, 10}, {1, 0x80, 64, 10}}));
}

TEST_F(ChordsHostTest, EventsWaitThroughALoopInTheHostsTimeLine) {
  Set(kNote1Start, 100);  // 4410 samples
  Host.Transport.Playing = true;
  Host.Transport.SamplePos = 20000;
  Block({On(48, 100)});  // 64 and 67 now, 48 due at 24410
  Host.Transport.SamplePos = 1000;  // the host loops back
  for (int i = 0; i < 8; ++i) Block();
  EXPECT_EQ(Notes().size(), 2u);
  Host.Transport.SamplePos = 24000;
  Block();
  EXPECT_EQ(Notes().back(), (TOut{9, 0x90, 48, 410}));
}


// Every note the plug-in sent on has been sent off (per channel and note, the last word counts).
std::vector<int> StillSounding(const TTestHost& Host) {
  std::vector<int> Sounding(16 * 128, 0);
  for (const auto& E : Host.Received) {
    if ((E.Status & 0xE0) != 0x80) continue;
    Sounding[size_t((E.Status & 0x0F) * 128 + E.Data1)] = (E.Status & 0xF0) == 0x90 && E.Data2 > 0;
  }
  std::vector<int> Notes;
  for (size_t i = 0; i < Sounding.size(); ++i)
    if (Sounding[i]) Notes.push_back(int(i % 128));
  return Notes;
}

// A keyboard held through a stop: the stop sends the chord off, and neither releasing the key
// afterwards nor starting the transport again while it is held sends anything more.
TEST_F(ChordsHostTest, AStopWithAKeyHeldSendsItsChordOffAndTheReleaseSendsNothing) {
  for (bool StartAgain : {false, true}) {
    Host.Received.clear();
    Set(kNote1End, 200);
    Host.Transport.Playing = true;
    Host.Transport.SamplePos = 10000;
    Block({On(60, 100, 7)});
    Block();
    Host.Transport.Playing = false;
    const size_t BeforeStop = Host.Received.size();
    Block();  // the stop
    const TOuts All = Notes();
    const TOuts AtStop(All.begin() + long(BeforeStop), All.end());
    EXPECT_EQ(AtStop.size(), 3u) << StartAgain;
    for (const TOut& O : AtStop) {
      EXPECT_EQ(std::get<1>(O), 0x80) << StartAgain;
      EXPECT_EQ(std::get<3>(O), 0) << StartAgain;
    }
    EXPECT_TRUE(StillSounding(Host).empty()) << StartAgain;
    if (StartAgain) {
      Host.Transport.Playing = true;
      Host.Transport.SamplePos = 0;
      Block();
    }
    const size_t BeforeRelease = Host.Received.size();
    Block({Off(60, 3)});
    for (int i = 0; i < 30; ++i) Block();  // past the end delay
    EXPECT_EQ(Host.Received.size(), BeforeRelease) << StartAgain;
    // The next key plays its chord as ever.
    Block({On(62, 100)});
    EXPECT_EQ(StillSounding(Host), (std::vector<int>{62, 66, 69})) << StartAgain;
    Block({Off(62)});
    for (int i = 0; i < 30; ++i) Block();
    EXPECT_TRUE(StillSounding(Host).empty()) << StartAgain;
    Host.Transport.Playing = false;
    Block();
  }
}

}  // namespace

namespace {

// A host's panic (All Sound Off, All Notes Off) for the chord's channel, with one chord note
// sounding and one waiting for its start delay: the sounding note ends at the message's frame,
// before the message; the waiting one never sounds, and the key's later release sends nothing.
TEST_F(ChordsHostTest, APanicEndsWhatIsSoundingAndWhatIsQueued) {
  for (const int Controller : {120, 123}) {
    SCOPED_TRACE(Controller);
    TTestHost Fresh(HarmoloLibraryPath());
    Fresh.SetSampleRate(44100);
    Fresh.SetBlockSize(512);
    Fresh.Resume();
    TVstParameterProperties P;
    ASSERT_TRUE(Fresh.ParamProperties(kNote2Start, P));
    Fresh.SetParam(kNote2Start, 500.0f / float(P.maxInteger - P.minInteger));  // 500 ms: 22050 frames
    Fresh.Transport.Playing = true;
    Fresh.Transport.SamplePos = 0;
    Fresh.ProcessBlock({On(60, 100, 8)}, 512);
    Fresh.Transport.SamplePos = 512;
    Fresh.ProcessBlock({TTestHost::Midi(0xB0, uint8_t(Controller), 0, 40)}, 512);
    // Blocks well past the second note's start, then the key's release.
    for (int i = 2; i < 60; ++i) {
      Fresh.Transport.SamplePos = 512.0 * i;
      Fresh.ProcessBlock(i == 50 ? std::vector<TVstMidiEvent>{Off(60, 0)} : std::vector<TVstMidiEvent>{}, 512);
    }
    std::vector<std::tuple<int, int, int, int>> Got;
    for (const auto& E : Fresh.Received) Got.push_back({int(E.Block), E.Status, E.Data1, E.DeltaFrames});
    EXPECT_EQ(Got, (std::vector<std::tuple<int, int, int, int>>{{0, 0x90, 60, 8},
                                                                 {0, 0x90, 67, 8},
                                                                 {1, 0x80, 60, 40},
                                                                 {1, 0x80, 67, 40},
                                                                 {1, 0xB0, Controller, 40}}));
  }
}

// The host suspends the plug-in with a chord held: nothing of it sounds once processing resumes.
TEST_F(ChordsHostTest, ASuspendWithAChordHeldLeavesNoNoteSounding) {
  Host.Transport.Playing = true;
  Block({On(60, 100, 3)});
  ASSERT_EQ(Notes().size(), 3u);
  Host.Dispatch(vst::effMainsChanged, 0, 0);
  Host.Dispatch(vst::effMainsChanged, 0, 1);
  Host.Received.clear();
  Block();
  EXPECT_EQ(Notes(), (TOuts{{1, 0x80, 60, 0}, {1, 0x80, 64, 0}, {1, 0x80, 67, 0}}));
  Host.Received.clear();
  Block({Off(60, 0)});
  EXPECT_TRUE(Notes().empty()) << "the key's release finds nothing to end";
}

}  // namespace
