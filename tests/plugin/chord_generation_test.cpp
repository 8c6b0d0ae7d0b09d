// Chords from incoming notes: time bases, velocity arithmetic, transpose, switch keys, release.
#include "PluginFixture.h"

namespace {
// Comparable copy of a queued event. Kind 1 is a note-on and 0 a note-off, as the printer shows.
struct TQueued {
  int32_t Kind;
  int32_t Note, Velocity;
  double Time;
  bool operator==(const TQueued&) const = default;
};
// Lets gtest print the vectors when a comparison fails.
std::ostream& operator<<(std::ostream& S, const TQueued& Q) {
  return S << (Q.Kind ? "on " : "off ") << Q.Note << " v" << Q.Velocity << " @" << Q.Time;
}
}  // namespace

class ChordFixture : public PluginFixture {
protected:
  // At 44100 a millisecond is 44.1 samples, so a 10 ms delay becomes 441.
  void SetUp() override {
    PluginFixture::SetUp();
    Create();
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100);
  }
  std::vector<TQueued> Queued() {
    std::vector<TQueued> Q;
    for (const auto& E : Queue()) Q.push_back({E.Kind, E.Note, E.Velocity, E.Time});
    return Q;
  }
  // The text lists semitone offsets from the key: with "0,4,7,11,14,17,21" on key 48, the fourth
  // note is 59.
  void SetSlot(int Slot, const std::string& Notes) { SlotsOf(*Plugin).SetNotesText(Slot, Notes); }
};

TEST_F(ChordFixture, NoteOnQueuesTheSelectedChordAtTheHostsPosition) {
  Play(10000);
  Midi(0x90, 60, 100, 32);
  // At samplePos 10000 with delta 32 each note is stamped 10032. Slot 0's chord gives offsets 0, 4
  // and 7 on key 60.
  EXPECT_EQ(Queued(), (std::vector<TQueued>{{1, 60, 100, 10032}, {1, 64, 100, 10032}, {1, 67, 100, 10032}}));
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), 60);
}

TEST_F(ChordFixture, StartDelayInSamples) {
  SetParam("Note2 Start", 10);
  Play(10000);
  Midi(0x90, 60, 100, 32);
  ASSERT_EQ(Queued().size(), 3u);
  // The second row's 10 ms start puts the second note 441 samples after 10032.
  EXPECT_EQ(Queued()[1].Time, 10032 + 441);
}

// Each chord reads the rows as they are when its key arrives, however they were set before.
TEST_F(ChordFixture, ChordsFollowRowAndRateChangesMadeBetweenThem) {
  Play(0);
  // Plays and releases one key, then returns the gap between the first and second queued notes, or
  // -1 unless exactly three were queued.
  const auto SecondNoteDelay = [&] {
    Midi(0x90, 60, 100);
    const std::vector<TQueued> Q = Queued();
    Midi(0x80, 60, 0);
    return Q.size() == 3 ? Q[1].Time - Q[0].Time : -1;
  };
  EXPECT_EQ(SecondNoteDelay(), 0);
  SetParam("Note2 Start", 10);
  EXPECT_EQ(SecondNoteDelay(), 441);
  Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000);
  // At 48000 the same 10 ms gives 480 samples.
  EXPECT_EQ(SecondNoteDelay(), 480);
  SetParam("Note2 Start Random", 5);
  const double Drawn = SecondNoteDelay();
  EXPECT_GE(Drawn, 480);
  // A random part of up to 5 ms adds at most 5 × 48 = 240 samples.
  EXPECT_LE(Drawn, 480 + 5 * 48);
  SetParam("Note2 Start Random", 0);
  SetParam("Note2 Start", 0);
  EXPECT_EQ(SecondNoteDelay(), 0);
}

TEST_F(ChordFixture, VelocityScaling) {
  // The table fits this rule: a positive scale raises by that share of the headroom, so +50 on 100
  // gives 100 + 27 × 0.5 = 113.5 → 114. A negative scale cuts by that share of the velocity, so
  // -33 on 3 gives 3 × 0.67 = 2.01 → 2.
  struct TCase {
    float Scale;
    int32_t In, Out;
  } const Cases[] = {{-50, 100, 50}, {50, 100, 114}, {100, 100, 127}, {-100, 100, 0}, {0, 100, 100},
                     {-33, 3, 2},    {1, 126, 126},  {50, 1, 64}};
  Play(0);
  for (const auto& C : Cases) {
    SetParam("Note1 Velocity Scale", C.Scale);
    Midi(0x90, 60, static_cast<uint8_t>(C.In));
    EXPECT_EQ(Queued().front().Velocity, C.Out) << C.Scale << " on " << C.In;
    Midi(0x80, 60, 0);
  }
}

TEST_F(ChordFixture, RandomAdditionsStayWithinTheirCaps) {
  SetParam("Note1 Start", 900);
  SetParam("Note1 Start Random", 1000);
  SetParam("Note1 Velocity Scale", 60);
  SetParam("Note1 Velocity Random", 80);
  SetParam("Note2 End", 500);
  SetParam("Note2 End Random", 1000);
  Play(0);
  // Samples per millisecond at 44100.
  double Rate = 44100 / 1000.0;
  for (int i = 0; i < 200; ++i) {
    Midi(0x90, 60, 1);
    auto Q = Queued();
    // The 900 ms start plus up to 1000 ms at random is capped at 1000 ms, so the note-on lies
    // between 39690 and 44100.
    EXPECT_GE(Q.front().Time, 900 * Rate);
    EXPECT_LE(Q.front().Time, 1000 * Rate);
    // Scale 60..100 on velocity 1 gives 77..127, never more.
    EXPECT_GE(Q.front().Velocity, 77);
    EXPECT_LE(Q.front().Velocity, 127);
    // The first note still waits, so 64 and 67 sound first: 67 is second in the note list and
    // takes the second row's end delay, capped at 1000 ms.
    Block(64);
    Midi(0x80, 60, 0);
    auto Offs = Queued();
    ASSERT_EQ(Offs.size(), 2u);
    EXPECT_EQ(Offs[0].Time, 0);
    EXPECT_GE(Offs[1].Time, 500 * Rate);
    EXPECT_LE(Offs[1].Time, 1000 * Rate);
    // Queue and host position are reset, so every round starts from the same state.
    QueueOf(*Plugin).Clear();
    Host.Time.samplePos = 0;
  }
}

TEST_F(ChordFixture, TransposedNotesOutsideTheRangeAreSkipped) {
  SetParam("Transpose", 24);
  Play(0);
  Midi(0x90, 100, 90);
  // 100 + 24 = 124 is kept. 104 + 24 = 128 and 107 + 24 = 131 are past 127, so they are skipped.
  EXPECT_EQ(Queued(), (std::vector<TQueued>{{1, 124, 90, 0}}));
  // The remembered key is the one played, not the transposed note.
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), 100);
}

TEST_F(ChordFixture, NoChordSlotPassesTheKeyOnTransposed) {
  Play(0);
  Midi(0x90, 95, 1);  // switch key of slot 11
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(SlotsOf(*Plugin).SelectedIndex(), 11);
  SetParam("Note1 Velocity Scale", 100);  // no velocity change for a pass-through slot
  SetParam("Note1 Start", 500);           // nor any delay
  SetParam("Transpose", -2);
  Midi(0x90, 60, 70);
  // 60 − 2 = 58, with velocity 70 and time 0 left untouched.
  EXPECT_EQ(Queued(), (std::vector<TQueued>{{1, 58, 70, 0}}));
  SetParam("Transpose", 36);
  Midi(0x90, 100, 70);  // 136 is outside: nothing, but the key is the chord's now
  EXPECT_EQ(Queued(), std::vector<TQueued>{});
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), 100);
}

TEST_F(ChordFixture, SwitchKeySelectsASlotAndSoundsNothing) {
  Play(0);
  Midi(0x90, 60, 100);
  Midi(0x90, 86, 100);  // octave 7, pitch class 2
  EXPECT_EQ(SlotsOf(*Plugin).SelectedIndex(), 2);
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), 60);  // the sounding chord stays
  EXPECT_EQ(Queued().size(), 3u);
  EXPECT_TRUE(Plugin->EditorNeedsUpdate.load());  // the chord line is refreshed at the next idle
  // With the switch octave moved to 3, key 86 is an ordinary key again.
  SlotsOf(*Plugin).SetOctaveSwitch(3);
  Midi(0x90, 86, 100);  // now an ordinary key
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), 86);
}

TEST_F(ChordFixture, OctaveLearningCatchesOneKeyAndEnds) {
  Plugin->SetLearnMode(lmOctaveLearn);
  Plugin->EditorNeedsUpdate.store(false);
  Play(0);
  Midi(0x90, 50, 100);
  // The octave is the key divided by 12: 50 / 12 gives 4, just as 86 gives octave 7 with pitch
  // class 2.
  EXPECT_EQ(LearnedOctaveOf(*Plugin).load(), 4);
  EXPECT_TRUE(Plugin->EditorNeedsUpdate.load());
  EXPECT_EQ(Plugin->LearnMode(), lmNone);
  EXPECT_TRUE(Queued().empty());
  // The learning key sounds nothing and sets no chord.
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), -1);
  Midi(0x90, 50, 100);  // learning is over: this one sounds
  EXPECT_EQ(Queued().size(), 3u);
}

TEST_F(ChordFixture, StoppedTransportStampsEventsOnTheSampleCounterAtTheirOffsets) {
  Stop();
  // 5000 on the counter plus the event's offset of 100 gives 5100.
  SampleCounterOf(*Plugin) = 5000;
  Midi(0x90, 60, 100, 100);
  // A controller on channel 2 goes straight to MIDI out and keeps its block offset rather than a
  // time stamp.
  Midi(0xB1, 7, 99, 100);
  EXPECT_EQ(Queued().front().Time, 5100);
  ASSERT_EQ(Plugin->MidiOutCount(), 1);
  EXPECT_EQ(Plugin->MidiOutEvent(0).Offset, 100);
  EXPECT_EQ(Plugin->MidiOutEvent(0).Status, 0xB1);
}

TEST_F(ChordFixture, MissingTimeInformationCountsAsAStoppedTransport) {
  // Without time information the sample counter is used, so 700 + 50 = 750.
  Host.ProvidesTime = false;
  SampleCounterOf(*Plugin) = 700;
  Midi(0x90, 60, 100, 50);
  EXPECT_EQ(Queued().front().Time, 750);
}

TEST_F(ChordFixture, OnlyTheChordsKeyReleasesIt) {
  SetParam("Note1 End", 100);
  Play(0);
  Midi(0x90, 60, 100);
  Block(64);  // the chord sounds
  ASSERT_EQ(SoundingOf(*Plugin).Count(), 3);
  // Releasing a key that did not start the chord queues nothing.
  Midi(0x80, 62, 0);
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), 60);
  Host.Time.samplePos = 1000;
  Midi(0x90, 60, 0, 10);  // velocity 0 is a note-off
  // Only the first row has an end delay, so only note 60's off is 100 ms = 4410 samples later.
  EXPECT_EQ(Queued(), (std::vector<TQueued>{{0, 60, 100, 1010 + 4410}, {0, 64, 100, 1010}, {0, 67, 100, 1010}}));
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), -1);
  EXPECT_EQ(SoundingOf(*Plugin).Count(), 0);
}

TEST_F(ChordFixture, ANewKeyCutsTheSoundingChordWithoutEndDelays) {
  SetParam("Note1 End", 300);
  Play(0);
  Midi(0x90, 60, 100);
  Block(64);
  Host.Time.samplePos = 64;
  // The new key at 64 + 5 = 69 ends all three old notes at 69 and ignores the 300 ms end delay.
  Midi(0x90, 62, 100, 5);
  auto Q = Queued();
  ASSERT_EQ(Q.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Q[static_cast<size_t>(i)], (TQueued{0, std::vector<int>{60, 64, 67}[i], 100, 69}));
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), 62);
  Midi(0x80, 60, 0);  // the old key's release does nothing now
  EXPECT_EQ(Queued().size(), 6u);
}

TEST_F(ChordFixture, ReleaseCancelsNoteOnsStillWaiting) {
  SetParam("Note3 Start", 500);
  Play(0);
  Midi(0x90, 60, 100);
  Block(64);
  // The third note's 500 ms start is still waiting after one block, so only two notes sound.
  ASSERT_EQ(SoundingOf(*Plugin).Count(), 2);
  Midi(0x80, 60, 0, 10);
  auto Q = Queued();
  // Only the two sounding notes get note-offs. The waiting note-on is dropped, not answered with
  // an off.
  ASSERT_EQ(Q.size(), 2u);
  EXPECT_EQ(Q[0].Kind, 0);
  EXPECT_EQ(Q[1].Kind, 0);
}

TEST_F(ChordFixture, OffsetsBeyondTheFifthUseTheFifthRow) {
  SetSlot(0, "0,4,7,11,14,17,21");
  // Notes five to seven all read the fifth row.
  SetParam("Note5 Start", 100);
  SetParam("Note5 Velocity Scale", -50);
  SetParam("Note4 Start", 20);
  Play(0);
  Midi(0x90, 48, 100);
  auto Q = Queued();
  ASSERT_EQ(Q.size(), 7u);
  // The fourth note, 48 + 11 = 59, starts at 20 ms = 882 samples.
  EXPECT_EQ(Q[3], (TQueued{1, 59, 100, 882}));
  for (int i = 4; i < 7; ++i) {
    // 100 ms = 4410 samples, and -50 halves velocity 100 to 50.
    EXPECT_EQ(Q[static_cast<size_t>(i)].Time, 4410);
    EXPECT_EQ(Q[static_cast<size_t>(i)].Velocity, 50);
  }
}

TEST_F(ChordFixture, DuplicateOffsetsSoundOnceInTheNoteList) {
  SetSlot(0, "0,0,7");
  Play(0);
  Midi(0x90, 60, 100);
  EXPECT_EQ(Queued().size(), 3u);
  Block(64);
  // Both 0 offsets are queued, but the sounding list holds note 60 once, beside 67.
  EXPECT_EQ(SoundingOf(*Plugin).Count(), 2);
}

TEST_F(ChordFixture, OtherChannelMessagesPassThroughAndSystemMessagesAreDropped) {
  Play(0);
  struct TCase {
    uint8_t S, D1, D2, OutD2;
  } const Cases[] = {{0xB3, 1, 2, 2}, {0xA4, 60, 30, 30}, {0xC5, 7, 9, 0}, {0xD6, 50, 9, 0}, {0xE7, 1, 64, 64}};
  for (const auto& C : Cases) Midi(C.S, C.D1, C.D2, 17);
  // System messages are dropped, so only the five channel messages reach MIDI out.
  Midi(0xF8, 0, 0, 3);
  Midi(0xF0, 1, 2, 3);
  ASSERT_EQ(Plugin->MidiOutCount(), 5);
  for (int i = 0; i < 5; ++i) {
    const auto& E = Plugin->MidiOutEvent(i);
    EXPECT_EQ(E.Status, Cases[i].S);
    EXPECT_EQ(E.Data1, Cases[i].D1);
    EXPECT_EQ(E.Data2, Cases[i].OutD2);
    EXPECT_EQ(E.Offset, 17);
  }
}

TEST_F(ChordFixture, AStateLoadedWhileAKeyIsHeldLeavesNoHangingNotes) {
  Play(0);
  Midi(0x90, 60, 100);
  Block(64);
  void* Data = nullptr;
  // Round-trips the current program chunk while the chord sounds.
  intptr_t Size = Dispatch(vst::effGetChunk, 1, 0, &Data, 0);
  std::vector<uint8_t> State(static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size);
  Dispatch(vst::effSetChunk, 1, Size, State.data(), 0);
  Midi(0x80, 60, 0);
  EXPECT_EQ(Queued().size(), 3u);  // the held key still releases its chord
  for (const auto& E : Queued()) EXPECT_EQ(E.Kind, 0);
}
