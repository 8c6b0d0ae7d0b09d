// The block scheduler: due events at their offsets, the note list, transport start and stop.
#include "PluginFixture.h"

class SchedulerFixture : public PluginFixture {
protected:
  void SetUp() override {
    PluginFixture::SetUp();
    Create();
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100);
  }
  void Queue(uint8_t Kind, int32_t Note, double Time) { QueueOf(*Plugin).AddEvent(Kind, 0, Note, 90, Time); }
  // (status, note, offset) of what reached the host
  std::vector<std::tuple<int, int, int>> Sent() {
    std::vector<std::tuple<int, int, int>> R;
    for (const auto& S : Host.Sent) R.push_back({S.Status, S.Data1, S.Delta});
    return R;
  }
  using TSent = std::vector<std::tuple<int, int, int>>;
};

// Played live into a host whose transport stands: each chord note starts at its key's own frame
// plus its row's delay, whatever the block size, and not at the start of the key's block.
TEST_F(SchedulerFixture, PlayedLiveIntoAStoppedHostAChordStartsAtItsKeysOffset) {
  struct TCase {
    int32_t Frames, KeyOffset;
  } const Cases[] = {{64, 37}, {512, 300}, {2048, 2000}};
  for (const TCase& C : Cases) {
    Create();
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100);
    SetParam("Note2 Start", 10);  // 441 frames
    SetParam("Note3 Start", 20);
    Stop();
    Block(C.Frames);  // the host has been running
    Midi(0x90, 60, 100, C.KeyOffset);
    std::vector<int64_t> NoteOns;  // frames from the key's block's start
    for (int64_t Start = 0; Start < 4096 + C.Frames; Start += C.Frames) {
      Host.Sent.clear();
      Block(C.Frames);
      for (const auto& S : Host.Sent)
        if ((S.Status & 0xF0) == 0x90) NoteOns.push_back(Start + S.Delta);
    }
    EXPECT_EQ(NoteOns, (std::vector<int64_t>{C.KeyOffset, C.KeyOffset + 441, C.KeyOffset + 882})) << C.Frames;
  }
}

TEST_F(SchedulerFixture, DueEventsGoOutAtRoundedOffsetsAndTheRestWait) {
  Play(1000);
  Block(16);  // the transport has been playing
  Host.Sent.clear();
  Play(1000);
  Queue(1, 60, 1200.4);
  Queue(0, 61, 2000);
  Queue(1, 62, 1512);     // exactly the next block's first sample: offset n
  Queue(1, 63, 1511.5);   // rounds up to n as well
  Queue(0, 64, 1000.49);  // rounds down to 0
  Queue(0, 65, 997.5);    // late: half a sample rounds away from zero
  Block(512);
  EXPECT_EQ(Sent(), (TSent{{0x90, 60, 200}, {0x90, 62, 512}, {0x90, 63, 512}, {0x80, 64, 0}, {0x80, 65, -3}}));
  ASSERT_EQ(QueueOf(*Plugin).Count(), 1);
  EXPECT_EQ(QueueOf(*Plugin).Items(0).Note, 61);
  ASSERT_EQ(SoundingOf(*Plugin).Count(), 3);
  EXPECT_EQ(SoundingOf(*Plugin).Items(0).Note, 60);
  EXPECT_EQ(Host.ProcessEventsCalls, 1);
}

// A block's events and its processing call share one answer; the next block asks afresh.
TEST_F(SchedulerFixture, TheHostIsAskedTheTimeOncePerBlock) {
  auto Send = [&](uint8_t Status, int32_t Delta) {
    TVstMidiEvent E{};
    E.type = vst::kVstMidiType;
    E.byteSize = 24;
    E.deltaFrames = Delta;
    E.midiData[0] = Status;
    E.midiData[1] = 60;
    E.midiData[2] = 100;
    struct {
      int32_t numEvents;
      intptr_t reserved;
      TVstEvent* events[1];
    } List{1, 0, {reinterpret_cast<TVstEvent*>(&E)}};
    Dispatch(vst::effProcessEvents, 0, 0, &List, 0);
  };
  Play(1000);
  Block(16);
  Host.TimeQuestions = 0;
  Play(2000);
  Send(0x90, 10);
  Block(512);
  EXPECT_EQ(Host.TimeQuestions, 1);
  EXPECT_EQ(Sent(), (TSent{{0x90, 60, 10}, {0x90, 64, 10}, {0x90, 67, 10}}));
  Host.Sent.clear();
  Play(2512);
  Send(0x80, 5);
  Block(512);
  EXPECT_EQ(Host.TimeQuestions, 2);
  EXPECT_EQ(Sent(), (TSent{{0x80, 60, 5}, {0x80, 64, 5}, {0x80, 67, 5}}));
}

TEST_F(SchedulerFixture, OutputIsSilenceAndNothingIsSentWhenNothingIsDue) {
  Play(0);
  std::vector<float> L(64, 1.0f), R(64, 1.0f);
  float* Out[2] = {L.data(), R.data()};
  Vst2->ProcessReplacing(Out, 64);
  for (float V : L) EXPECT_EQ(V, 0.0f);
  for (float V : R) EXPECT_EQ(V, 0.0f);
  EXPECT_EQ(Host.ProcessEventsCalls, 0);
}

TEST_F(SchedulerFixture, StoppedTransportCountsItsOwnSamples) {
  Stop();
  Block(256);
  EXPECT_EQ(SampleCounterOf(*Plugin), 256u);
  Midi(0x90, 60, 100, 99);  // stamped on the counter, at its offset: 256 + 99
  EXPECT_EQ(QueueOf(*Plugin).Items(0).Time, 355);
  Block(256);
  EXPECT_EQ(SampleCounterOf(*Plugin), 512u);
  EXPECT_EQ(Sent(), (TSent{{0x90, 60, 99}, {0x90, 64, 99}, {0x90, 67, 99}}));
}

TEST_F(SchedulerFixture, SampleCounterWraps) {
  Stop();
  SampleCounterOf(*Plugin) = 0xFFFFFF00u;
  Block(512);
  EXPECT_EQ(SampleCounterOf(*Plugin), 0x100u);
}

TEST_F(SchedulerFixture, StopSendsPendingNoteOffsAtOnceAndDropsTheRest) {
  SetParam("Note1 End", 500);
  SetParam("Note3 Start", 800);
  Play(0);
  Midi(0x90, 60, 100);
  Block(512);
  Host.Time.samplePos = 512;
  Midi(0x80, 60, 0, 10);  // 60 ends 500 ms later, 64 at once, 67 never started
  Block(512);
  Host.Sent.clear();
  Queue(1, 70, 90000);  // a note-on still waiting
  Stop();
  Block(512);
  EXPECT_EQ(Sent(), (TSent{{0x80, 60, 0}}));
  EXPECT_EQ(QueueOf(*Plugin).Count(), 0);
  EXPECT_EQ(SoundingOf(*Plugin).Count(), 0);
  EXPECT_EQ(SampleCounterOf(*Plugin), 0u);
  EXPECT_FALSE(TransportPlayingOf(*Plugin));
}

TEST_F(SchedulerFixture, StopWithKeysHeldSendsTheSoundingNotesOffAfterTheQueuedOnes) {
  SetParam("Note1 End", 500);
  Play(0);
  Midi(0x90, 48, 100);
  Block(64);
  Host.Time.samplePos = 64;
  Midi(0x90, 60, 100);  // 48's chord goes at once; 60's sounds, its key held
  Block(64);
  Host.Sent.clear();
  Queue(0, 50, 90000);  // a note-off still waiting
  Stop();
  Block(64);
  EXPECT_EQ(Sent(), (TSent{{0x80, 50, 0}, {0x80, 60, 0}, {0x80, 64, 0}, {0x80, 67, 0}}));
  EXPECT_EQ(SoundingOf(*Plugin).Count(), 0);
  EXPECT_EQ(QueueOf(*Plugin).Count(), 0);
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), 60);
  Host.Sent.clear();
  Midi(0x80, 60, 0);  // releases an empty chord
  Block(64);
  EXPECT_TRUE(Host.Sent.empty());
  EXPECT_EQ(SlotsOf(*Plugin).LastNote(), -1);
}

TEST_F(SchedulerFixture, StartingTheTransportReleasesWaitingEventsAgainstTheHostsPosition) {
  Stop();
  Queue(1, 60, 50000);
  Queue(0, 61, 50100);
  Play(441000);
  Block(512);
  EXPECT_EQ(Sent(), (TSent{{0x90, 60, 50000 - 441000}, {0x80, 61, 50100 - 441000}}));

  Host.Sent.clear();
  Stop();
  Block(64);
  EXPECT_EQ(Sent(), (TSent{{0x80, 60, 0}}));  // the stop ends the note still sounding
  Host.Sent.clear();
  Queue(1, 62, 50000);
  Play(0);
  Block(512);
  EXPECT_TRUE(Host.Sent.empty());
  Play(49900);
  Block(512);
  EXPECT_EQ(Sent(), (TSent{{0x90, 62, 100}}));
}

TEST_F(SchedulerFixture, ALoopInTheHostsTimeLineKeepsEventsWaiting) {
  Play(10000);
  Block(512);
  Queue(1, 60, 20000);
  Play(5000);  // jumped back
  Block(512);
  EXPECT_EQ(QueueOf(*Plugin).Count(), 1);
  Play(19800);
  Block(512);
  EXPECT_EQ(Sent(), (TSent{{0x90, 60, 200}}));
}

TEST_F(SchedulerFixture, TransportStartEndsLearning) {
  Stop();
  Block(64);
  Plugin->SetLearnMode(lmSetCC);
  Block(64);
  EXPECT_EQ(Plugin->LearnMode(), lmSetCC);
  Play(0);
  Block(64);
  EXPECT_EQ(Plugin->LearnMode(), lmNone);
  Plugin->SetLearnMode(lmCCLearn);
  Block(64);  // still playing: no start, learning goes on
  EXPECT_EQ(Plugin->LearnMode(), lmCCLearn);
}

TEST_F(SchedulerFixture, PassThroughComesBeforeNoteEventsInTheBlock) {
  Play(0);
  Midi(0x90, 60, 100, 5);
  Midi(0xB0, 1, 2, 7);
  Block(64);
  EXPECT_EQ(Sent(), (TSent{{0xB0, 1, 7}, {0x90, 60, 5}, {0x90, 64, 5}, {0x90, 67, 5}}));
}

TEST_F(SchedulerFixture, AFullOutputBufferOverwritesItsLastRecord) {
  Play(0);
  for (int i = 0; i < 1100; ++i) Midi(0xB0, static_cast<uint8_t>(i % 128), 0, i % 64);
  Block(64);
  ASSERT_EQ(Host.Sent.size(), 1024u);
  EXPECT_EQ(Host.Sent.back().Data1, 1099 % 128);
}

// Queued notes that find the output nearly full: what fits goes out and is listed; the rest wait
// for the next block (late, so with a negative offset) instead of writing over the last record,
// and the chord can still be released whole.
TEST_F(SchedulerFixture, ChordNotesBeyondAFullOutputWaitForTheNextBlock) {
  Play(0);
  for (int i = 0; i < 1023; ++i) Midi(0xB0, 1, 0, 0);
  Midi(0x90, 60, 100, 5);
  Block(64);
  ASSERT_EQ(Host.Sent.size(), 1024u);
  EXPECT_EQ(Host.Sent.back().Status, 0x90);
  EXPECT_EQ(Host.Sent.back().Data1, 60);
  EXPECT_EQ(SoundingOf(*Plugin).Count(), 1);
  ASSERT_EQ(QueueOf(*Plugin).Count(), 2);
  Host.Sent.clear();
  Play(64);
  Block(64);
  ASSERT_EQ(Host.Sent.size(), 2u);
  EXPECT_EQ(Host.Sent[0].Data1, 64);
  EXPECT_EQ(Host.Sent[0].Delta, 5 - 64);
  EXPECT_EQ(Host.Sent[1].Data1, 67);
  EXPECT_EQ(SoundingOf(*Plugin).Count(), 3);
  Host.Sent.clear();
  Midi(0x80, 60, 0, 0);
  Block(64);
  EXPECT_EQ(Sent(), (TSent{{0x80, 60, 0}, {0x80, 64, 0}, {0x80, 67, 0}}));
}

// The stop's note-offs for held keys share the block's output with what came in: those that do
// not fit go out at the start of the next block.
TEST_F(SchedulerFixture, StopNoteOffsBeyondAFullOutputGoOutInTheNextBlock) {
  Play(0);
  Midi(0x90, 60, 100);
  Block(64);
  Host.Sent.clear();
  Stop();
  for (int i = 0; i < 1022; ++i) Midi(0xB0, 1, 0, 0);
  Block(64);
  ASSERT_EQ(Host.Sent.size(), 1024u);
  EXPECT_EQ(Sent().back(), (std::tuple<int, int, int>{0x80, 64, 0}));
  EXPECT_EQ(SoundingOf(*Plugin).Count(), 0);
  Host.Sent.clear();
  Block(64);
  EXPECT_EQ(Sent(), (TSent{{0x80, 67, 0}}));
}
