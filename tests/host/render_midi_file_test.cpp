// The Standard MIDI File reader and writer of harmolo-render.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "klExampleMelody.h"
#include "klMidiFile.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Builds the 14-byte MThd chunk: the tag, a big-endian length of 6, then format, track count and
// division as big-endian 16-bit fields. For example, division 96 becomes the bytes 0x00 0x60.
TBytes Header(uint16_t Format, uint16_t Tracks, uint16_t Division) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, uint8_t(Format >> 8), uint8_t(Format), uint8_t(Tracks >> 8), uint8_t(Tracks),
          uint8_t(Division >> 8), uint8_t(Division)};
}

// Prefixes the body with the MTrk tag and its 32-bit big-endian length; an empty body gives length
// 0, which the malformed-input table uses.
TBytes Track(const TBytes& Body) {
  const uint32_t n = static_cast<uint32_t>(Body.size());
  TBytes T = {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  T.insert(T.end(), Body.begin(), Body.end());
  return T;
}

// Concatenates the parts in the given order, so tests can build whole files, including foreign
// chunks placed between header and track.
TBytes Cat(std::initializer_list<TBytes> Parts) {
  TBytes All;
  for (const TBytes& P : Parts) All.insert(All.end(), P.begin(), P.end());
  return All;
}

// Format 0, one track, 96 ticks per quarter note.
TBytes OneTrackFile(const TBytes& Body) { return Cat({Header(0, 1, 96), Track(Body)}); }

// Delta 0 followed by the end-of-track meta event FF 2F with a zero length.
const TBytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// Returns the EMidiFileError text, or "(parsed)" when Parse succeeds. Any other exception type
// escapes and fails the calling test.
std::string ParseError(const TBytes& Bytes) {
  try {
    TMidiFile::Parse(Bytes);
  } catch (const EMidiFileError& E) {
    return E.what();
  }
  return "(parsed)";
}

// Only tick, status and the two data bytes are compared.
bool SameEvent(const TMidiFileEvent& A, const TMidiFileEvent& B) {
  return A.Tick == B.Tick && A.Status == B.Status && A.Data1 == B.Data1 && A.Data2 == B.Data2;
}

}  // namespace

TEST(RenderMidiFile, ReadsTheExampleMelodyWithItsTempoTrack) {
  const TMidiFile F = TMidiFile::Parse(BuildExampleMelody());
  EXPECT_EQ(F.Format, 1);
  EXPECT_EQ(F.Division, 480);
  // 500000 µs per quarter is 120 BPM and 666667 is about 90 BPM. The change comes at tick 3840,
  // which is eight quarters at 480 ticks.
  ASSERT_EQ(F.Tempos.size(), 2u);
  EXPECT_EQ(F.Tempos[0].Tick, 0);
  EXPECT_EQ(F.Tempos[0].MicrosPerQuarter, 500000u);
  EXPECT_EQ(F.Tempos[1].Tick, 3840);
  EXPECT_EQ(F.Tempos[1].MicrosPerQuarter, 666667u);
  // Program change and volume come first, then one note-on and one note-off for each of the 13
  // melody notes.
  ASSERT_EQ(F.Events.size(), 2u + 13 * 2);
  EXPECT_TRUE(SameEvent(F.Events[0], {0, 0xC0, 0, 0}));
  EXPECT_TRUE(SameEvent(F.Events[1], {0, 0xB0, 7, 100}));
  EXPECT_TRUE(SameEvent(F.Events[2], {0, 0x90, 60, 100}));
  // The note-off arrives as a velocity-0 note-on under running status. It is kept as status 0x90
  // with Data2 0, not turned into 0x80.
  EXPECT_TRUE(SameEvent(F.Events[3], {420, 0x90, 60, 0}));  // running status
  // 12*480 + 4*480 - 60 = 7620, which is the last note-off.
  EXPECT_TRUE(SameEvent(F.Events.back(), {12 * 480 + 4 * 480 - 60, 0x90, 72, 0}));
}

TEST(RenderMidiFile, MergesTracksByTickKeepingTrackThenFileOrderOnTies) {
  const TBytes File = Cat({Header(1, 2, 96),
                           Track({0x00, 0x90, 10, 1, 0x10, 0x90, 11, 1, 0x00, 0x90, 12, 1, 0x00, 0xFF, 0x2F, 0x00}),
                           Track({0x00, 0x91, 20, 1, 0x08, 0x91, 21, 1, 0x08, 0x91, 22, 1, 0x00, 0xFF, 0x2F, 0x00})});
  const TMidiFile F = TMidiFile::Parse(File);
  // Deltas accumulate per track, so track 1 is at ticks 0, 16, 16 and track 2 at 0, 8, 16. At tick
  // 0 track 1 comes before track 2. At tick 16 track 1's two events keep their file order (11, 12)
  // ahead of track 2's 22.
  const std::vector<std::pair<int64_t, int>> Want = {{0, 10}, {0, 20}, {8, 21}, {16, 11}, {16, 12}, {16, 22}};
  ASSERT_EQ(F.Events.size(), Want.size());
  for (size_t i = 0; i < Want.size(); ++i) {
    EXPECT_EQ(F.Events[i].Tick, Want[i].first) << i;
    EXPECT_EQ(F.Events[i].Data1, Want[i].second) << i;
  }
}

TEST(RenderMidiFile, SkipsSysexAndOtherMetaEventsAndKeepsRunningStatus) {
  const TBytes Body = {0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7,        // system exclusive
                       0x00, 0xFF, 0x01, 0x02, 'h', 'i',          // text
                       0x05, 0xC3, 0x05,                          // program change: one data byte
                       0x05, 0x06,                                // running status
                       0x00, 0xF7, 0x01, 0x00,                    // escape
                       0x00, 0xE2, 0x00, 0x40,                    // pitch bend
                       0x01, 0x80, 0x3C, 0x40,                    // note-off
                       0x00, 0xFF, 0x2F, 0x00,                    // end of track
                       0x00, 0x90, 0x3C, 0x40};                   // after the end: ignored
  const TMidiFile F = TMidiFile::Parse(OneTrackFile(Body));
  // Sysex, the text meta event, the F7 escape and everything after end-of-track produce no events.
  // Only the four channel messages remain, at ticks 5, 10, 10 and 11 from the accumulated deltas.
  ASSERT_EQ(F.Events.size(), 4u);
  EXPECT_TRUE(SameEvent(F.Events[0], {5, 0xC3, 5, 0}));
  // The bare data byte 0x06 reuses status 0xC3; a program change takes one data byte, so Data2
  // stays 0.
  EXPECT_TRUE(SameEvent(F.Events[1], {10, 0xC3, 6, 0}));
  EXPECT_TRUE(SameEvent(F.Events[2], {10, 0xE2, 0x00, 0x40}));
  EXPECT_TRUE(SameEvent(F.Events[3], {11, 0x80, 0x3C, 0x40}));
}

TEST(RenderMidiFile, ReadsATrackWithoutEndOfTrackAndSkipsForeignChunks) {
  // An unknown chunk tag with a declared length of 2; the reader skips it by that length and still
  // finds the MTrk after it.
  const TBytes Foreign = {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2};
  // The track has no end-of-track event; reading stops at the chunk's end and keeps the note it
  // read.
  const TMidiFile F = TMidiFile::Parse(Cat({Header(0, 1, 96), Foreign, Track({0x00, 0x90, 60, 100})}));
  ASSERT_EQ(F.Events.size(), 1u);
  EXPECT_EQ(F.Events[0].Data1, 60);
}

TEST(RenderMidiFile, WritesFormatZeroThatReadsBackTheSame) {
  TMidiFile In;
  In.Division = 960;
  // Two tempos share tick 1000, and both must come back in their original order.
  In.Tempos = {{0, 400000}, {1000, 600000}, {1000, 700000}, {5000, 300000}};
  In.Events = {{0, 0xB0, 7, 90},      {0, 0x90, 60, 100},  {10, 0x90, 64, 90}, {500, 0x80, 60, 0},
               {1000, 0xC1, 3, 0},   {1000, 0x90, 67, 1}, {4999, 0xD2, 9, 0}, {6000, 0xE3, 0x7F, 0x7F},
               {6000, 0x80, 67, 64}};
  // Only Division, Tempos and Events are set on In; the file that is written reads back as format
  // 0.
  const TMidiFile Out = TMidiFile::Parse(In.Serialize());
  EXPECT_EQ(Out.Format, 0);
  EXPECT_EQ(Out.Division, 960);
  ASSERT_EQ(Out.Tempos.size(), In.Tempos.size());
  for (size_t i = 0; i < In.Tempos.size(); ++i) {
    EXPECT_EQ(Out.Tempos[i].Tick, In.Tempos[i].Tick);
    EXPECT_EQ(Out.Tempos[i].MicrosPerQuarter, In.Tempos[i].MicrosPerQuarter);
  }
  ASSERT_EQ(Out.Events.size(), In.Events.size());
  // Event order must survive, including the two events at tick 6000 and the event at 4999 just
  // before a tempo change.
  for (size_t i = 0; i < In.Events.size(); ++i) EXPECT_TRUE(SameEvent(Out.Events[i], In.Events[i])) << i;
}

TEST(RenderMidiFile, WriterBridgesGapsWiderThanOneDelta) {
  TMidiFile In;
  // 0x0FFFFFFF is the largest value a four-byte variable-length number holds. Far = 3*268435455 +
  // 5 = 805306370, so one delta cannot reach it, and the test checks only that the exact tick
  // reads back.
  const int64_t Far = 3 * int64_t(0x0FFFFFFF) + 5;
  In.Events = {{0, 0x90, 60, 1}, {Far, 0x80, 60, 0}};
  // This tempo sits one tick after the last event, so the tempo map has to reach past the events.
  In.Tempos = {{Far + 1, 250000}};
  const TMidiFile Out = TMidiFile::Parse(In.Serialize());
  ASSERT_EQ(Out.Events.size(), 2u);
  EXPECT_EQ(Out.Events[1].Tick, Far);
  ASSERT_EQ(Out.Tempos.size(), 1u);
  EXPECT_EQ(Out.Tempos[0].Tick, Far + 1);
}

TEST(RenderMidiFile, WriterSortsByTickAndClampsNegativeTicks) {
  TMidiFile In;
  // The -5 tick is written as 0 and sorts first. The two events at tick 20 keep their input order,
  // 2 before 3.
  In.Events = {{20, 0x90, 2, 1}, {-5, 0x90, 1, 1}, {20, 0x90, 3, 1}};
  const TMidiFile Out = TMidiFile::Parse(In.Serialize());
  ASSERT_EQ(Out.Events.size(), 3u);
  EXPECT_TRUE(SameEvent(Out.Events[0], {0, 0x90, 1, 1}));
  EXPECT_TRUE(SameEvent(Out.Events[1], {20, 0x90, 2, 1}));
  EXPECT_TRUE(SameEvent(Out.Events[2], {20, 0x90, 3, 1}));
}

// One table row: a label for failure output, the input bytes, and a phrase the error text must
// contain.
struct TMalformedRow {
  const char* What;
  TBytes Bytes;
  const char* Message;
};

TEST(RenderMidiFile, RejectsEveryMalformedInputWithOneClearSentence) {
  // Covered cases: foreign or cut headers, a header length other than 6, format 2, SMPTE division
  // (top bit set), zero division, zero or too few tracks, chunks longer than the file, an empty
  // track, cut messages and deltas, a five-byte number, data with no status, a status byte inside
  // a message, a bad tempo length or zero tempo, system status 0xF3, and sysex or meta lengths
  // past the end.
  const TMalformedRow Rows[] = {
      {"empty", {}, "not a Standard MIDI File"},
      {"other format", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, "not a Standard MIDI File"},
      {"header cut", {'M', 'T', 'h', 'd', 0, 0}, "ends inside its header"},
      {"header fields cut", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, "ends inside its header"},
      {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1}, "not 6"},
      {"format 2", Cat({Header(2, 1, 96), Track(kEnd)}), "format 2 is not supported"},
      {"SMPTE", Cat({Header(0, 1, 0xE728), Track(kEnd)}), "SMPTE time division is not supported"},
      {"division 0", Cat({Header(0, 1, 0), Track(kEnd)}), "division is 0"},
      {"no tracks", Header(0, 0, 96), "announces no tracks"},
      {"missing track", Cat({Header(1, 2, 96), Track(kEnd)}), "announces 2 tracks but holds only 1"},
      {"chunk past end", Cat({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 9, 0, 0xFF, 0x2F, 0}}), "claims 9 bytes"},
      {"chunk header cut", Cat({Header(0, 1, 96), {'M', 'T', 'r'}}), "holds only 0"},
      {"empty track", Cat({Header(0, 1, 96), Track({})}), "track 1 holds no data"},
      {"message cut", OneTrackFile({0x00, 0x90, 0x3C}), "ends in the middle"},
      {"delta cut", OneTrackFile({0x81}), "ends in the middle"},
      {"long number", OneTrackFile({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40}), "longer than four bytes"},
      {"no status", OneTrackFile({0x00, 0x3C, 0x40}), "has no status byte"},
      {"status inside message", OneTrackFile({0x00, 0x90, 0x3C, 0x90, 0x3C, 0x40}), "cut short"},
      {"tempo size", OneTrackFile({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x2F, 0x00}), "not 3"},
      {"tempo zero", OneTrackFile({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}), "0 microseconds"},
      {"system status", OneTrackFile({0x00, 0xF3, 0x01}), "0xF3"},
      {"sysex past end", OneTrackFile({0x00, 0xF0, 0x0A, 0x01, 0x02}), "ends in the middle"},
      {"meta past end", OneTrackFile({0x00, 0xFF, 0x01, 0x7F, 'a'}), "ends in the middle"},
      {"meta length cut", OneTrackFile({0x00, 0xFF, 0x01}), "ends in the middle"},
  };
  for (const TMalformedRow& Row : Rows) {
    const std::string Message = ParseError(Row.Bytes);
    // The phrase must appear somewhere in the error text; the row label and the actual text are
    // printed on failure.
    EXPECT_NE(Message.find(Row.Message), std::string::npos) << Row.What << ": " << Message;
    // A single sentence here means the message holds no line break.
    EXPECT_EQ(Message.find('\n'), std::string::npos) << Row.What;
  }
}

// Every cut and every damaged byte of a real file either reads or fails cleanly; the sanitizers
// see any read out of bounds.
TEST(RenderMidiFile, DamagedCopiesOfARealFileNeverReadOutOfBounds) {
  // Every strict prefix of the example, from empty to one byte short, must be rejected.
  const TBytes Good = BuildExampleMelody();
  for (size_t Cut = 0; Cut < Good.size(); ++Cut) {
    const TBytes Bytes(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Cut));
    EXPECT_NE(ParseError(Bytes), "(parsed)") << "cut at " << Cut;
  }
  for (size_t i = 0; i < Good.size(); ++i) {
    // Each byte is set in turn to the two ends of the data range and the two ends of the status
    // range. Parse may succeed or throw EMidiFileError; any other exception, or an out-of-bounds
    // read seen by the sanitizers, fails the test.
    for (uint8_t Value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
      TBytes Bytes = Good;
      Bytes[i] = Value;
      try {
        TMidiFile::Parse(Bytes);
      } catch (const EMidiFileError&) {
      }
    }
  }
}
