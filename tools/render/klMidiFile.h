// Standard MIDI File: reads format 0 and 1 (tracks merged into one time-ordered list of channel
// messages plus the tempo map), writes format 0.
#pragma once
#include <cstdint>
#include <vector>

#include "klByteReader.h"

struct TMidiFileEvent {
  int64_t Tick = 0;
  uint8_t Status = 0;  // a channel message, 0x80..0xEF
  uint8_t Data1 = 0;
  uint8_t Data2 = 0;   // 0 for program change and channel pressure
};

struct TTempoChange {
  int64_t Tick = 0;
  uint32_t MicrosPerQuarter = 500000;
};

class TMidiFile {
public:
  uint16_t Format = 0;
  uint16_t Division = 480;  // ticks per quarter note
  std::vector<TMidiFileEvent> Events;  // time order; equal ticks keep track order, then file order
  std::vector<TTempoChange> Tempos;    // time order, as in the file

  // Throws EMidiFileError with one sentence for every malformed input.
  static TMidiFile Parse(const std::vector<uint8_t>& Bytes);
  // One track: the tempo changes, the events, end of track.
  std::vector<uint8_t> Serialize() const;

private:
  std::vector<uint8_t> TrackBytes() const;
  static int ReadHeader(TByteReader& R, TMidiFile& File);
  static void ReadTrack(TByteReader& R, TMidiFile& File);
  static void ReadMeta(TByteReader& R, int64_t Tick, TMidiFile& File, bool& EndOfTrack);
  static TMidiFileEvent ReadChannelMessage(TByteReader& R, int64_t Tick, uint8_t Status);
};
