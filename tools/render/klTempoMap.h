// Ticks to sample frames and back through a file's tempo map. Forward conversion is exact
// (integer arithmetic on microsecond-ticks), so a tick on a frame boundary never lands one short.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "klMidiFile.h"

class ETooLongError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TTempoMap {
public:
  // Tempo changes in time order; 120 beats per minute until the first one.
  TTempoMap(uint16_t Division, const std::vector<TTempoChange>& Tempos);

  // floor(seconds x rate); throws ETooLongError where the frame would not fit the time line.
  int64_t TickToFrame(int64_t Tick, int64_t SampleRate) const;
  // Nearest tick, never before tick 0.
  int64_t FrameToTick(double Frame, int64_t SampleRate) const;
  uint32_t MicrosPerQuarterAt(int64_t Tick) const;

private:
  struct TSegment {
    int64_t Tick;
    uint32_t Micros;     // microseconds per quarter note from Tick on
    int64_t StartUnits;  // time at Tick in microseconds x division
  };
  const TSegment& SegmentAtTick(int64_t Tick) const;
  int64_t UnitsAt(int64_t Tick) const;

  int64_t FDivision;
  std::vector<TSegment> FSegments;  // the first starts at tick 0
};
