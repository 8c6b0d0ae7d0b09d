// Ticks to sample frames and back through the tempo map of harmolo-render.
#include <gtest/gtest.h>

#include <vector>

#include "klTempoMap.h"

namespace {

// One expected conversion: at Division ticks per quarter note under Tempos, Tick at Rate frames
// per second must land on Frame.
struct TFrameRow {
  uint16_t Division;
  std::vector<TTempoChange> Tempos;
  int64_t Tick;
  int64_t Rate;
  int64_t Frame;
};

// From 44100 Hz and 480 ticks per quarter, each tick is 45.9375 frames up to tick 960, then
// 22.96875 up to 1920, then 91.875 after that.
const std::vector<TTempoChange> kChanges = {{0, 500000}, {960, 250000}, {1920, 1000000}};

}  // namespace

TEST(RenderTempoMap, TickToFrameIsExactWithTempoChangesAndDivisions) {
  const TFrameRow Rows[] = {
      {480, {}, 0, 44100, 0},
      {480, {}, 480, 44100, 22050},                  // 120 BPM until told otherwise
      {96, {}, 96, 44100, 22050},
      {3, {}, 1, 44100, 7350},                        // a sixth of a second
      {480, {}, 1, 44100, 45},                        // 45.9375 floors
      {480, {}, 176, 44100, 8085},                    // exactly 8085; seconds x rate in double gives 8084.999...
      {480, {}, 69, 48000, 3450},
      {960, {{0, 600000}}, 1, 48000, 30},             // 625 us
      {480, kChanges, 960, 44100, 44100},
      {480, kChanges, 1440, 44100, 55125},            // 1 s + 0.25 s
      {480, kChanges, 1920, 44100, 66150},
      {480, kChanges, 2400, 44100, 110250},           // + 1 s at 60 BPM
      {480, {{0, 666667}}, 480, 48000, 32000},        // 32000.016 floors
      {480, {{0, 666667}}, 1440, 44100, 88200},       // 2.000001 s
      {24, {{0, 500000}, {0, 1000000}}, 24, 1000, 1000},  // the last change at one tick wins
      {480, {{480, 250000}}, 960, 44100, 33075},      // 0.5 s + 0.25 s
  };
  for (const TFrameRow& Row : Rows) {
    const TTempoMap Map(Row.Division, Row.Tempos);
    // The message names the division and the tick, because rows with the same tick differ only in
    // those.
    EXPECT_EQ(Map.TickToFrame(Row.Tick, Row.Rate), Row.Frame) << "division " << Row.Division << " tick " << Row.Tick;
  }
}

TEST(RenderTempoMap, FrameToTickRoundsToTheNearestTickAndNeverGoesBelowZero) {
  const TTempoMap Map(480, kChanges);
  const struct {
    double Frame;
    int64_t Tick;
  } Rows[] = {{-1000, 0}, {0, 0}, {441, 10} /* 9.6 ticks */, {22050, 480}, {44100, 960},
              {44100 + 11025, 1440}, {66150 + 44100, 2400},
              {66150 + 45, 1920}, {66150 + 46, 1921}};  // there a tick is 91.875 frames
  // The frame is a double and is rounded to the nearest tick. For example, 441 frames is 441 /
  // 45.9375 = 9.6 ticks, which gives 10. A negative frame is held at tick 0.
  for (const auto& Row : Rows) EXPECT_EQ(Map.FrameToTick(Row.Frame, 44100), Row.Tick) << Row.Frame;
}

TEST(RenderTempoMap, EveryTickSurvivesTheRoundTripWhenTicksAreLongerThanTwoFrames) {
  for (uint16_t Division : {24, 96, 120, 384, 480, 960, 1920}) {
    for (int64_t Rate : {22050, 44100, 48000, 96000}) {
      // The shortest tick here comes from division 1920 at 250000 us and 22050 Hz, and is about
      // 2.87 frames, so no two ticks share a frame.
      const std::vector<TTempoChange> Tempos = {
          {0, 500000}, {Division * 2, 333333}, {Division * 5, 750000}, {Division * 7, 250000}};
      const TTempoMap Map(Division, Tempos);
      for (int64_t Tick = 0; Tick < Division * 10; ++Tick) {
        const int64_t Frame = Map.TickToFrame(Tick, Rate);
        // A tick's frame is floored, and rounding it back to the nearest tick must give the same
        // tick.
        ASSERT_EQ(Map.FrameToTick(static_cast<double>(Frame), Rate), Tick)
            << "division " << Division << " rate " << Rate << " tick " << Tick;
      }
    }
  }
}

TEST(RenderTempoMap, FramesNeverGoBackwards) {
  // The division is odd and the changes fall between quarters, with the tempos jumping from long
  // to very short.
  const TTempoMap Map(7, {{3, 123457}, {10, 9999999}, {11, 1}});
  int64_t Last = 0;
  for (int64_t Tick = 0; Tick < 100; ++Tick) {
    const int64_t Frame = Map.TickToFrame(Tick, 44100);
    EXPECT_GE(Frame, Last) << Tick;
    Last = Frame;
  }
}

TEST(RenderTempoMap, RefusesATimeLineTooLongToRender) {
  const TTempoMap Map(1, {{0, 0xFFFFFF}});
  // The largest 24-bit tempo, times 2^45 ticks at a megahertz rate, comes to about 5.9e20 frames,
  // which is past what int64_t holds.
  EXPECT_THROW(Map.TickToFrame(int64_t(1) << 45, 1000000), ETooLongError);
  EXPECT_THROW(TTempoMap(1, {{0, 0xFFFFFF}, {int64_t(1) << 62, 500000}}), ETooLongError);
  // The map still answers tempo queries after a conversion has thrown.
  EXPECT_EQ(Map.MicrosPerQuarterAt(5), 0xFFFFFFu);
}
