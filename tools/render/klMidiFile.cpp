/*
 * Reads a Standard MIDI File into one tick-sorted list of channel messages plus a tempo list, and
 * writes such a list back as a single-track format 0 file. Parse reads the header, then hands each
 * track chunk to ReadTrack through a reader bounded to that chunk. ReadTrack splits each track
 * into meta events (ReadMeta), skipped system-exclusive data and channel messages
 * (ReadChannelMessage). Ticks restart at 0 in every track, and the final stable sort merges the
 * tracks. Serialize goes the other way through TrackBytes, which interleaves tempo changes and
 * events as delta-timed bytes.
 */
#include "klMidiFile.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The largest value four 7-bit groups can carry, which is all PutVarLen writes.
constexpr uint32_t kMaxVarLen = 0x0FFFFFFF;

std::string Hex(uint8_t B) {
  char S[8];
  // Eight bytes hold "0x", two hex digits and the terminator.
  std::snprintf(S, sizeof S, "0x%02X", B);
  return S;
}

// Channel messages carry one data byte for program change and channel pressure, two otherwise.
int DataBytes(uint8_t Status) {
  const uint8_t Kind = Status & 0xF0;
  return (Kind == 0xC0 || Kind == 0xD0) ? 1 : 2;
}

template <class T>
void SortByTick(std::vector<T>& Items) {
  // A stable sort keeps events of equal tick in the order they were added: earlier tracks first,
  // then file order within a track.
  std::stable_sort(Items.begin(), Items.end(), [](const T& A, const T& B) { return A.Tick < B.Tick; });
}

// Writes V in 7-bit groups, most significant first, with 0x80 set on every group but the last. For
// example, 200 becomes 0x81 0x48. At most four groups are written, so callers keep V at or below
// kMaxVarLen.
void PutVarLen(std::vector<uint8_t>& Out, uint32_t V) {
  uint8_t Groups[4];
  int n = 0;
  do {
    Groups[n++] = static_cast<uint8_t>(V & 0x7F);
    V >>= 7;
  } while (V != 0 && n < 4);
  while (n > 1) Out.push_back(static_cast<uint8_t>(Groups[--n] | 0x80));
  Out.push_back(Groups[0]);
}

void PutBigEndian(std::vector<uint8_t>& Out, uint32_t V, int Bytes) {
  for (int i = Bytes - 1; i >= 0; --i) Out.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

// A gap wider than one delta can hold is bridged with empty text events.
void PutDelta(std::vector<uint8_t>& Out, int64_t& LastTick, int64_t Tick) {
  // A tick earlier than LastTick is written as delta 0, and LastTick never moves back. For
  // example, a gap of kMaxVarLen + 5 becomes one empty text event at delta kMaxVarLen, then delta
  // 5.
  int64_t Delta = std::max<int64_t>(0, Tick - LastTick);
  while (Delta > kMaxVarLen) {
    PutVarLen(Out, kMaxVarLen);
    Out.insert(Out.end(), {0xFF, 0x01, 0x00});
    Delta -= kMaxVarLen;
  }
  PutVarLen(Out, static_cast<uint32_t>(Delta));
  LastTick = std::max(LastTick, Tick);
}

void PutTempo(std::vector<uint8_t>& Out, int64_t& LastTick, const TTempoChange& T) {
  PutDelta(Out, LastTick, T.Tick);
  Out.insert(Out.end(), {0xFF, 0x51, 0x03});
  // The tempo is stored as three big-endian bytes, so only the low 24 bits are kept.
  PutBigEndian(Out, T.MicrosPerQuarter & 0xFFFFFF, 3);
}

void PutChannelMessage(std::vector<uint8_t>& Out, const TMidiFileEvent& E) {
  Out.push_back(E.Status);
  // Data bytes are masked to 7 bits so that no data byte can be read back as a status byte.
  Out.push_back(E.Data1 & 0x7F);
  if (DataBytes(E.Status) == 2) Out.push_back(E.Data2 & 0x7F);
}

}  // namespace

TMidiFile TMidiFile::Parse(const std::vector<uint8_t>& Bytes) {
  TMidiFile File;
  // The outer reader walks the chunks, and each track gets its own reader so that it cannot read
  // past its chunk.
  TByteReader R(Bytes, 0, Bytes.size(), "the file");
  const int TrackCount = ReadHeader(R, File);
  int Found = 0;
  // Only MTrk chunks count toward the announced track count, and any other chunk is passed over.
  while (Found < TrackCount) {
    if (R.Remaining() < 8)
      throw EMidiFileError("the file announces " + std::to_string(TrackCount) +
                           (TrackCount == 1 ? " track" : " tracks") + " but holds only " + std::to_string(Found));
    const size_t ChunkAt = R.Position();
    const std::string Type = R.ReadText(4);
    const uint32_t Length = R.ReadBigEndian32();
    if (Length > R.Remaining())
      throw EMidiFileError("the chunk at byte " + std::to_string(ChunkAt) + " claims " + std::to_string(Length) +
                           " bytes but only " + std::to_string(R.Remaining()) + " remain");
    if (Type == "MTrk") {
      ++Found;
      if (Length == 0) throw EMidiFileError("track " + std::to_string(Found) + " holds no data");
      TByteReader Track(Bytes, R.Position(), R.Position() + Length, "track " + std::to_string(Found));
      ReadTrack(Track, File);
    }
    // Skip runs for track chunks too: ReadTrack moved only its own reader, and it may stop at end
    // of track before the chunk ends.
    R.Skip(Length);  // chunks of other types are not ours to read
  }
  SortByTick(File.Events);
  SortByTick(File.Tempos);
  return File;
}

int TMidiFile::ReadHeader(TByteReader& R, TMidiFile& File) {
  if (R.Remaining() < 4 || R.ReadText(4) != "MThd")
    throw EMidiFileError("it is not a Standard MIDI File (it does not start with \"MThd\")");
  if (R.Remaining() < 4) throw EMidiFileError("the file ends inside its header");
  const uint32_t Length = R.ReadBigEndian32();
  // Headers longer than 6 bytes are accepted, and the extra bytes are skipped below.
  if (Length < 6) throw EMidiFileError("the file header is " + std::to_string(Length) + " bytes long, not 6");
  if (Length > R.Remaining()) throw EMidiFileError("the file ends inside its header");
  File.Format = R.ReadBigEndian16();
  const uint16_t TrackCount = R.ReadBigEndian16();
  const uint16_t Division = R.ReadBigEndian16();
  R.Skip(Length - 6);
  if (File.Format > 1)
    throw EMidiFileError("MIDI file format " + std::to_string(File.Format) + " is not supported (only 0 and 1)");
  // A set top bit marks SMPTE timing instead of ticks per quarter note.
  if (Division & 0x8000)
    throw EMidiFileError("SMPTE time division is not supported (only ticks per quarter note)");
  if (Division == 0) throw EMidiFileError("the time division is 0 ticks per quarter note");
  if (TrackCount == 0) throw EMidiFileError("the file announces no tracks");
  File.Division = Division;
  return TrackCount;
}

void TMidiFile::ReadTrack(TByteReader& R, TMidiFile& File) {
  int64_t Tick = 0;
  uint8_t Running = 0;
  // Running status is kept across meta and system-exclusive events: that reads every valid file
  // and also the files of writers that rely on it.
  while (!R.AtEnd()) {
    // Ticks are absolute within the track, summed from the deltas.
    Tick += R.ReadVarLen();
    // The byte is only peeked, because under running status it is the first data byte and must be
    // left for ReadChannelMessage.
    uint8_t Status = R.Peek();
    if (Status & 0x80) {
      R.ReadByte();
    } else if (Running == 0) {
      throw EMidiFileError("a data byte at byte " + std::to_string(R.Position()) + " has no status byte before it");
    } else {
      Status = Running;
    }
    if (Status == 0xFF) {
      bool EndOfTrack = false;
      ReadMeta(R, Tick, File, EndOfTrack);
      if (EndOfTrack) return;
    } else if (Status == 0xF0 || Status == 0xF7) {
      // The length prefix is read, then the payload is passed over without touching running
      // status.
      R.Skip(R.ReadVarLen());
    } else if (Status >= 0xF0) {
      throw EMidiFileError("status byte " + Hex(Status) + " at byte " + std::to_string(R.Position() - 1) +
                           " is not allowed in a MIDI file");
    } else {
      // Only channel messages set running status.
      Running = Status;
      File.Events.push_back(ReadChannelMessage(R, Tick, Status));
    }
  }
}

void TMidiFile::ReadMeta(TByteReader& R, int64_t Tick, TMidiFile& File, bool& EndOfTrack) {
  const uint8_t Type = R.ReadByte();
  const uint32_t Length = R.ReadVarLen();
  // End of track still falls through to Skip, so a nonzero length is consumed.
  if (Type == 0x2F) {
    EndOfTrack = true;
  } else if (Type == 0x51) {
    if (Length != 3) throw EMidiFileError("a tempo event is " + std::to_string(Length) + " bytes long, not 3");
    uint32_t Micros = 0;
    // Three big-endian bytes give microseconds per quarter note. The method returns right after,
    // since they are already consumed.
    for (int i = 0; i < 3; ++i) Micros = (Micros << 8) | R.ReadByte();
    if (Micros == 0)
      throw EMidiFileError("a tempo event at tick " + std::to_string(Tick) + " sets 0 microseconds per quarter note");
    File.Tempos.push_back({Tick, Micros});
    return;
  }
  R.Skip(Length);
}

TMidiFileEvent TMidiFile::ReadChannelMessage(TByteReader& R, int64_t Tick, uint8_t Status) {
  TMidiFileEvent E;
  E.Tick = Tick;
  E.Status = Status;
  // Data bytes go into Data1, then Data2. For one-byte messages Data2 keeps its default of 0.
  uint8_t* Data[2] = {&E.Data1, &E.Data2};
  for (int i = 0; i < DataBytes(Status); ++i) {
    const uint8_t B = R.ReadByte();
    // A byte with the top bit set where data is expected means the message was cut short.
    if (B & 0x80)
      throw EMidiFileError("a message with status " + Hex(Status) + " is cut short by byte " + Hex(B) + " at byte " +
                           std::to_string(R.Position() - 1));
    *Data[i] = B;
  }
  return E;
}

// Tempo changes go before the events of their tick, so that those events play in the new tempo.
std::vector<uint8_t> TMidiFile::TrackBytes() const {
  // Sorting copies keeps the method const and correct even when callers appended out of order.
  std::vector<TTempoChange> SortedTempos = Tempos;
  std::vector<TMidiFileEvent> SortedEvents = Events;
  SortByTick(SortedTempos);
  SortByTick(SortedEvents);
  std::vector<uint8_t> Track;
  int64_t LastTick = 0;
  size_t t = 0;
  for (const TMidiFileEvent& E : SortedEvents) {
    // Only channel messages 0x80..0xEF are written. Anything else in Events is left out.
    if (E.Status < 0x80 || E.Status >= 0xF0) continue;
    // The tempo index t is shared across events, so each tempo change is written once, before the
    // first event at or after its tick.
    for (; t < SortedTempos.size() && SortedTempos[t].Tick <= E.Tick; ++t) PutTempo(Track, LastTick, SortedTempos[t]);
    PutDelta(Track, LastTick, E.Tick);
    PutChannelMessage(Track, E);
  }
  // Tempo changes after the last event still go out, followed by end of track at delta 0.
  for (; t < SortedTempos.size(); ++t) PutTempo(Track, LastTick, SortedTempos[t]);
  PutVarLen(Track, 0);
  Track.insert(Track.end(), {0xFF, 0x2F, 0x00});
  return Track;
}

std::vector<uint8_t> TMidiFile::Serialize() const {
  const std::vector<uint8_t> Track = TrackBytes();
  std::vector<uint8_t> Out = {'M', 'T', 'h', 'd'};
  PutBigEndian(Out, 6, 4);
  PutBigEndian(Out, 0, 2);  // format 0
  PutBigEndian(Out, 1, 2);  // one track
  PutBigEndian(Out, Division, 2);
  Out.insert(Out.end(), {'M', 'T', 'r', 'k'});
  // The chunk length is known only after TrackBytes, which is why the track is built first.
  PutBigEndian(Out, static_cast<uint32_t>(Track.size()), 4);
  Out.insert(Out.end(), Track.begin(), Track.end());
  return Out;
}
