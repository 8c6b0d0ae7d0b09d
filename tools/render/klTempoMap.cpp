/*
 * Converts MIDI ticks to sample frames and back by splitting the file into tempo segments, each
 * holding its start tick, its tempo, and its start time in microseconds times the division. The
 * constructor builds the segments in tick order, and lookups find a segment by binary search.
 * Forward conversion stays in 64-bit integers and throws ETooLongError on overflow or past the
 * largest frame.
 */
#include "klTempoMap.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
// Frames are carried as doubles in the host's time line: keep them exactly representable.
constexpr int64_t kMaxFrame = int64_t(1) << 52;

int64_t CheckedMul(int64_t A, int64_t B) {
  int64_t R;
  if (__builtin_mul_overflow(A, B, &R)) throw ETooLongError("the MIDI file is too long to render");
  return R;
}

int64_t CheckedAdd(int64_t A, int64_t B) {
  int64_t R;
  if (__builtin_add_overflow(A, B, &R)) throw ETooLongError("the MIDI file is too long to render");
  return R;
}

}  // namespace

TTempoMap::TTempoMap(uint16_t Division, const std::vector<TTempoChange>& Tempos) : FDivision(Division) {
  // The default segment: 500000 microseconds per quarter, 120 beats per minute, from tick 0.
  FSegments.push_back({0, 500000, 0});
  for (const TTempoChange& T : Tempos) {
    TSegment& Last = FSegments.back();
    const int64_t Tick = std::max<int64_t>(0, T.Tick);
    const uint32_t Micros = std::max<uint32_t>(1, T.MicrosPerQuarter);
    // Negative ticks were moved to 0 above, so a change at tick 0 replaces the default tempo
    // instead of adding a segment.
    if (Tick <= Last.Tick) {  // the last of several changes at one tick wins
      Last.Micros = Micros;
      continue;
    }
    // E.g. division 480, default tempo, change at tick 960: Start = 0 + 960 x 500000 = 480000000.
    const int64_t Start = CheckedAdd(Last.StartUnits, CheckedMul(Tick - Last.Tick, Last.Micros));
    FSegments.push_back({Tick, Micros, Start});
  }
}

const TTempoMap::TSegment& TTempoMap::SegmentAtTick(int64_t Tick) const {
  auto After = std::upper_bound(FSegments.begin(), FSegments.end(), Tick,
                                [](int64_t T, const TSegment& S) { return T < S.Tick; });
  return After == FSegments.begin() ? FSegments.front() : *(After - 1);
}

int64_t TTempoMap::UnitsAt(int64_t Tick) const {
  const TSegment& S = SegmentAtTick(Tick);
  return CheckedAdd(S.StartUnits, CheckedMul(Tick - S.Tick, S.Micros));
}

int64_t TTempoMap::TickToFrame(int64_t Tick, int64_t SampleRate) const {
  const int64_t Units = UnitsAt(std::max<int64_t>(0, Tick));
  // E.g. division 480, 120 bpm, tick 480 at 44100 Hz: Units 240000000 and PerSecond 480000000 give
  // 0 whole seconds and 240000000 x 44100 / 480000000 = 22050 frames.
  const int64_t PerSecond = kMicrosPerSecond * FDivision;
  // Whole seconds and the remainder apart, so that neither product overflows.
  const int64_t Frame = CheckedAdd(CheckedMul(Units / PerSecond, SampleRate),
                                   CheckedMul(Units % PerSecond, SampleRate) / PerSecond);
  if (Frame > kMaxFrame) throw ETooLongError("the MIDI file is too long to render");
  return Frame;
}

int64_t TTempoMap::FrameToTick(double Frame, int64_t SampleRate) const {
  if (Frame <= 0) return 0;
  const double Units = Frame * static_cast<double>(kMicrosPerSecond * FDivision) / static_cast<double>(SampleRate);
  auto After = std::upper_bound(FSegments.begin(), FSegments.end(), Units,
                                [](double U, const TSegment& S) { return U < static_cast<double>(S.StartUnits); });
  // Units is above 0 here and the first segment starts at 0, so After is never the first element.
  const TSegment& S = *(After - 1);
  const double Tick = static_cast<double>(S.Tick) + (Units - static_cast<double>(S.StartUnits)) / S.Micros;
  return std::max<int64_t>(0, std::llround(Tick));
}

uint32_t TTempoMap::MicrosPerQuarterAt(int64_t Tick) const { return SegmentAtTick(Tick).Micros; }
