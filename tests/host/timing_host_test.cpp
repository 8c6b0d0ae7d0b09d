// Delays in note values at the host's tempo, strums, and slots picked by program changes, as a host
// meets them: MIDI in through effProcessEvents, the tempo in the time information, the notes out
// at exact frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "klSlotState.h"
#include "klTestHost.h"

namespace {

constexpr int kBlock = 4096;
constexpr int kNote1Start = 0, kNote2Start = 6, kNote2End = 8;
constexpr int kDelayUnit = 31, kStrum = 32, kProgramSlots = 33;
constexpr float kEighth = 550, kQuarter = 700;  // the delays' note values 1/8 and 1/4

struct TNote {
  int Status, Note;
  int64_t Frame;  // on the block's time line, from the first block
};

class TimingHostTest : public ::testing::Test {
protected:
  TTestHost Host{HarmoloLibraryPath()};
  int FBlocks = 0;

  void SetUp() override {
    Host.SetSampleRate(44100);
    Host.SetBlockSize(kBlock);
    Host.Resume();
    Host.Transport.Playing = true;
  }
  void Set(int Index, float Value) {
    TVstParameterProperties P;
    ASSERT_TRUE(Host.ParamProperties(Index, P));
    Host.SetParam(Index, (Value - P.minInteger) / float(P.maxInteger - P.minInteger));
  }
  void Block(std::vector<TVstMidiEvent> In = {}) {  // the host moves its transport on by the block
    Host.ProcessBlock(In, kBlock);
    ++FBlocks;
  }
  void Blocks(int Count) {
    for (int i = 0; i < Count; ++i) Block();
  }
  static TVstMidiEvent On(int Note, int Delta = 0) { return TTestHost::Midi(0x90, uint8_t(Note), 100, Delta); }
  static TVstMidiEvent Off(int Note, int Delta = 0) { return TTestHost::Midi(0x80, uint8_t(Note), 0, Delta); }
  std::vector<TNote> Notes(int Status) const {
    std::vector<TNote> R;
    for (const auto& E : Host.Received)
      if ((E.Status & 0xF0) == Status) R.push_back({E.Status, E.Data1, int64_t(E.Block) * kBlock + E.DeltaFrames});
    return R;
  }
  // The chord's notes in the order they sound.
  std::vector<int> SoundingOrder() const {
    std::vector<TNote> On = Notes(0x90);
    std::stable_sort(On.begin(), On.end(), [](const TNote& A, const TNote& B) { return A.Frame < B.Frame; });
    std::vector<int> R;
    for (const TNote& N : On) R.push_back(N.Note);
    return R;
  }
};

// The frame a delay of Beats quarter notes gives at Bpm and 44100 Hz, rounded as every delay is.
int64_t FrameOf(double Beats, double Bpm) { return std::llround(Beats * 60.0 / Bpm * 44100.0); }

TEST_F(TimingHostTest, ADelayInNoteValuesIsTheTempoItsKeyCameAt) {
  Set(kDelayUnit, 1);
  Set(kNote2Start, kEighth);
  for (double Bpm : {90.0, 120.0, 173.5}) {
    SCOPED_TRACE(Bpm);
    Host.Received.clear();
    Host.Transport.Tempo = Bpm;
    const int64_t Key = int64_t(FBlocks) * kBlock + 100;
    Block({On(60, 100)});
    Blocks(4);
    const std::vector<TNote> On = Notes(0x90);
    ASSERT_EQ(On.size(), 3u);
    EXPECT_EQ(On[0].Frame, Key);  // the first row has no delay
    EXPECT_EQ(On[2].Note, 64);
    EXPECT_EQ(On[2].Frame, Key + FrameOf(0.5, Bpm));
    Block({Off(60)}), Blocks(2);
  }
}

// A tempo change reaches the chords that start after it: a chord queued before keeps its frames,
// and a release counts its end delays at the tempo of its key-up.
TEST_F(TimingHostTest, ATempoChangeBetweenTwoKeysChangesTheSecondChordOnly) {
  Set(kDelayUnit, 1);
  Set(kNote2Start, kQuarter);
  Set(kNote2End, kEighth);
  Host.Transport.Tempo = 120;
  Block({On(60)});            // 60 and 67 at once, 64 a quarter note later, at 120
  Host.Transport.Tempo = 90;  // while 64 still waits
  Blocks(5);
  const int64_t KeyUp = int64_t(FBlocks) * kBlock;
  Block({Off(60)});  // the second note sent (67) takes the second row's end delay
  Blocks(5);
  const int64_t Second = int64_t(FBlocks) * kBlock;
  Block({On(62)});
  Blocks(8);
  const std::vector<TNote> On = Notes(0x90), Off = Notes(0x80);
  ASSERT_EQ(On.size(), 6u);
  EXPECT_EQ(On[2].Note, 64);
  EXPECT_EQ(On[2].Frame, FrameOf(1, 120));
  EXPECT_EQ(On[5].Note, 66);
  EXPECT_EQ(On[5].Frame, Second + FrameOf(1, 90));
  ASSERT_EQ(Off.size(), 3u);
  EXPECT_EQ(Off[2].Note, 67);
  EXPECT_EQ(Off[2].Frame, KeyUp + FrameOf(0.5, 90));
}

TEST_F(TimingHostTest, WithoutATempoFromTheHostNoteValuesCountAt120) {
  Host.Transport.ProvidesTimeInfo = false;
  Set(kDelayUnit, 1);
  Set(kNote2Start, kEighth);
  Block({On(60, 300)});
  Blocks(4);
  const std::vector<TNote> On = Notes(0x90);
  ASSERT_EQ(On.size(), 3u);
  EXPECT_EQ(On[2].Frame, 300 + FrameOf(0.5, 120));
}

// A five-note chord stored out of pitch order, its rows' start delays rising: the order in which
// its notes sound is the order in which they took the rows.
TEST_F(TimingHostTest, StrumsGiveTheOrdersTheyName) {
  Host.SetChunk(StateWithSlots({{7, 0, 14, 4, 11}}, {}), true);
  for (int Row = 1; Row < 5; ++Row) Set(6 * Row, 10.0f * Row);
  const std::vector<int> Slot = {67, 60, 74, 64, 71}, Up = {60, 64, 67, 71, 74}, Down = {74, 71, 67, 64, 60};
  struct {
    int Strum;
    std::vector<std::vector<int>> Chords;  // three keys in turn
  } const Cases[] = {
      {0, {Slot, Slot, Slot}}, {1, {Up, Up, Up}}, {2, {Down, Down, Down}}, {3, {Up, Down, Up}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Strum);
    Set(kStrum, float(C.Strum));
    for (const auto& Want : C.Chords) {
      Host.Received.clear();
      Block({On(60)}), Block({Off(60)}), Blocks(2);
      EXPECT_EQ(SoundingOrder(), Want);
    }
  }
  // Random: every note once per chord, in orders that change from chord to chord.
  Set(kStrum, 4);
  std::set<std::vector<int>> Orders;
  for (int Key = 0; Key < 24; ++Key) {
    Host.Received.clear();
    Block({On(60)}), Block({Off(60)}), Blocks(2);
    std::vector<int> Order = SoundingOrder();
    Orders.insert(Order);
    std::sort(Order.begin(), Order.end());
    EXPECT_EQ(Order, Up);
  }
  EXPECT_GE(Orders.size(), 4u);
}

// Program changes 0..11 pick a slot as a switch key does and go no further; 12..127 do nothing.
// Without the setting they pass through and pick nothing.
TEST_F(TimingHostTest, ProgramChangesSelectTheSlotsWhenAsked) {
  auto Program = [](int N) { return TTestHost::Midi(0xC0, uint8_t(N), 0, 0); };
  auto ChordAfter = [&](int ProgramNumber) {
    Host.Received.clear();
    Block({Program(ProgramNumber)}), Block({On(60)}), Block({Off(60)});
    std::vector<int> R;
    for (const auto& E : Host.Received) {
      if (E.Status == 0xC0) R.push_back(-E.Data1 - 1);  // a program change passed on
      if ((E.Status & 0xF0) == 0x90) R.push_back(E.Data1);
    }
    return R;
  };
  EXPECT_EQ(ChordAfter(2), (std::vector<int>{-3, 60, 64, 67})) << "passed on, the slot unchanged";
  Set(kProgramSlots, 1);
  struct {
    int Program;
    std::vector<int> Chord;
  } const Cases[] = {
      {2, {60, 63, 67}},      // Minor
      {12, {60, 63, 67}},     // no slot 12: nothing changes
      {127, {60, 63, 67}},
      {11, {60}},             // No Chord
      {0, {60, 64, 67}},      // Major
      {4, {60, 64, 67, 71}},  // Major 7
  };
  for (const auto& C : Cases) EXPECT_EQ(ChordAfter(C.Program), C.Chord) << C.Program;
}

}  // namespace
