// Stored states with extreme values (offsets at both ends of 32 bits, values of +-1e30, NaN and
// infinities), handed over through the host's chunk call and played through the exported entry
// point: the notes that come out are what the chord formulas give, a note outside 0..127 is
// skipped, and the sanitizer build sees no overflow on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "klSlotState.h"
#include "klTestHost.h"

namespace {

// Both ends of int32. kMin is also what an offset saturates to in the expected notes of the start
// -1e30 and end -1e30 cases.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
// These values lie far outside any parameter's range. kHuge still fits in a float, while the 1e300
// used in one case does not.
constexpr double kHuge = 1e30;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Column indices of S.Rows[0], in the order Row() writes them; kScale is the velocity scale.
enum { kStart, kStartRandom, kEnd, kEndRandom, kScale, kVelocityRandom };

using TNote = std::tuple<int, int, int, int, int>;  // block, status, note, velocity, offset
using TNotes = std::vector<TNote>;

// Note-ons in block 0 and their note-offs in block 1, all at offset 0, for notes with a velocity.
TNotes PlayedAndReleased(std::vector<std::pair<int, int>> NoteVelocities) {
  // Builds the expected notes for one key pressed in block 0 and released in block 1: every
  // note-on, then every note-off in the same order. Each note-off repeats its note-on's velocity,
  // because Played() records Data2 for both.
  TNotes R;
  for (auto [Note, Velocity] : NoteVelocities) R.push_back({0, 0x90, Note, Velocity, 0});
  for (auto [Note, Velocity] : NoteVelocities) R.push_back({1, 0x80, Note, Velocity, 0});
  return R;
}
// This is the major chord on key 60, with one velocity per note. The velocity cases change only
// the first value: Major60(0) is 60 at velocity 0, with 64 and 67 at 100.
TNotes Major60(int V60 = 100, int V64 = 100, int V67 = 100) { return PlayedAndReleased({{60, V60}, {64, V64}, {67, V67}}); }

// One stored state and how it is played. Played() reads Keys, Release and the two block counts,
// then compares the notes it collects with Expected. kCases lists these fields positionally in
// this order.
struct TCase {
  std::string Name;
  std::function<void(TStoredState&)> Store;
  std::vector<int> Keys = {60};  // pressed one a block from block 0, at offset 0
  bool Release = true;           // the last key's note-off in the block after
  int PlayingBlocks = 2;         // blocks of 512 frames with the transport playing from 0
  int StoppedBlocks = 0;         // then blocks with it stopped
  TNotes Expected;
};

// Writes one column of the first row. The expected notes show such a value acting only on the
// key's own note, never on 64 or 67.
void Row(TStoredState& S, int Kind, double Value) { S.Rows[0][Kind] = Value; }

// The 1000 ms caps come to 44100 frames at 44100 Hz. A start due at 44100 falls in block 86 (which
// begins at 44032), at offset 68. An end 44100 frames after the release at frame 512 is due at
// 44612, which is in block 87 (begins at 44544), again at offset 68.
const std::vector<TCase> kCases = {
    {"offsets at both ends of 32 bits are skipped",
     [](TStoredState& S) { S.Slots = {{kMax, -kMax, kMin, 0, 7}}; }, {60}, true, 2, 0,
     PlayedAndReleased({{60, 100}, {67, 100}})},
    {"transpose 1e30 (the highest integer) comes back into range with an offset near the lowest",
     [](TStoredState& S) { S.Transpose = kHuge; S.Slots = {{-kMax, -2147483600, 0}}; }, {60}, true, 2, 0,
     PlayedAndReleased({{60, 100}, {107, 100}})},
    {"transpose 1e300, beyond a float, acts as the largest float",
     [](TStoredState& S) { S.Transpose = 1e300; S.Slots = {{-kMax, -2147483600, 0}}; }, {60}, true, 2, 0,
     PlayedAndReleased({{60, 100}, {107, 100}})},
    {"velocity scale -1e300", [](TStoredState& S) { Row(S, kScale, -1e300); S.StoreSlots = false; }, {60}, true, 2,
     0, Major60(0)},
    {"transpose -1e30 with offset 2147483647",
     [](TStoredState& S) { S.Transpose = -kHuge; S.Slots = {{kMax, 0}}; }, {60}, true, 2, 0,
     PlayedAndReleased({{59, 100}})},
    {"transpose +infinity", [](TStoredState& S) { S.Transpose = kInf; S.Slots = {{0, -kMax}}; }, {60}, true, 2, 0,
     PlayedAndReleased({{60, 100}})},
    {"transpose NaN counts as 0", [](TStoredState& S) { S.Transpose = kNaN; S.StoreSlots = false; }, {60}, true,
     2, 0, Major60()},
    {"a pass-through slot with transpose 1e30 sounds nothing",
     [](TStoredState& S) { S.Transpose = kHuge; S.SelectedIndex = 11; S.StoreSlots = false; }, {60}, true, 2, 0,
     {}},
    {"velocity scale -1e30", [](TStoredState& S) { Row(S, kScale, -kHuge); S.StoreSlots = false; }, {60}, true, 2, 0,
     Major60(0)},
    {"velocity scale +1e30", [](TStoredState& S) { Row(S, kScale, kHuge); S.StoreSlots = false; }, {60}, true, 2, 0,
     Major60(127)},
    {"velocity scale -infinity", [](TStoredState& S) { Row(S, kScale, -kInf); S.StoreSlots = false; }, {60}, true,
     2, 0, Major60(0)},
    {"velocity scale +infinity", [](TStoredState& S) { Row(S, kScale, kInf); S.StoreSlots = false; }, {60}, true, 2,
     0, Major60(127)},
    {"velocity scale NaN counts as 0", [](TStoredState& S) { Row(S, kScale, kNaN); S.StoreSlots = false; }, {60},
     true, 2, 0, Major60(100)},
    {"velocity scale 150 clamps", [](TStoredState& S) { Row(S, kScale, 150); S.StoreSlots = false; }, {60}, true, 2,
     0, Major60(127)},
    {"velocity scale -150 clamps", [](TStoredState& S) { Row(S, kScale, -150); S.StoreSlots = false; }, {60}, true,
     2, 0, Major60(0)},
    {"velocity scale 50 as the formula gives", [](TStoredState& S) { Row(S, kScale, 50); S.StoreSlots = false; },
     {60}, true, 2, 0, Major60(114)},
    {"velocity scale 1e30 with velocity random 1e30 is capped at 100",
     [](TStoredState& S) { Row(S, kScale, kHuge); Row(S, kVelocityRandom, kHuge); S.StoreSlots = false; }, {60},
     true, 2, 0, Major60(127)},
    {"start 1e30: the note waits and its release cancels it",
     [](TStoredState& S) { Row(S, kStart, kHuge); S.StoreSlots = false; }, {60}, true, 2, 0,
     PlayedAndReleased({{64, 100}, {67, 100}})},
    {"start -1e30 is due at once, its offset saturated",
     [](TStoredState& S) { Row(S, kStart, -kHuge); S.StoreSlots = false; }, {60}, false, 1, 0,
     {{0, 0x90, 60, 100, kMin}, {0, 0x90, 64, 100, 0}, {0, 0x90, 67, 100, 0}}},
    {"start NaN counts as 0", [](TStoredState& S) { Row(S, kStart, kNaN); S.StoreSlots = false; }, {60}, true, 2, 0,
     Major60()},
    {"start random -1e30: no draw",
     [](TStoredState& S) { Row(S, kStart, 10); Row(S, kStartRandom, -kHuge); S.StoreSlots = false; }, {60}, true,
     2, 0,
     {{0, 0x90, 60, 100, 441}, {0, 0x90, 64, 100, 0}, {0, 0x90, 67, 100, 0}, {1, 0x80, 60, 100, 0},
      {1, 0x80, 64, 100, 0}, {1, 0x80, 67, 100, 0}}},
    {"start 1e30 with start random 1e30 is capped at 1000 ms",
     [](TStoredState& S) { Row(S, kStart, kHuge); Row(S, kStartRandom, kHuge); S.StoreSlots = false; }, {60}, false,
     90, 0, {{0, 0x90, 64, 100, 0}, {0, 0x90, 67, 100, 0}, {86, 0x90, 60, 100, 44100 - 86 * 512}}},
    {"end 1e30 waits until the transport stops",
     [](TStoredState& S) { Row(S, kEnd, kHuge); S.StoreSlots = false; }, {60}, true, 5, 1,
     {{0, 0x90, 60, 100, 0}, {0, 0x90, 64, 100, 0}, {0, 0x90, 67, 100, 0}, {1, 0x80, 64, 100, 0},
      {1, 0x80, 67, 100, 0}, {5, 0x80, 60, 100, 0}}},
    {"end -1e30 is due at once, its offset saturated",
     [](TStoredState& S) { Row(S, kEnd, -kHuge); S.StoreSlots = false; }, {60}, true, 2, 0,
     {{0, 0x90, 60, 100, 0}, {0, 0x90, 64, 100, 0}, {0, 0x90, 67, 100, 0}, {1, 0x80, 60, 100, kMin},
      {1, 0x80, 64, 100, 0}, {1, 0x80, 67, 100, 0}}},
    {"end NaN counts as 0", [](TStoredState& S) { Row(S, kEnd, kNaN); S.StoreSlots = false; }, {60}, true, 2, 0,
     Major60()},
    {"end 1e30 with end random 1e30 is capped at 1000 ms",
     [](TStoredState& S) { Row(S, kEnd, kHuge); Row(S, kEndRandom, kHuge); S.StoreSlots = false; }, {60}, true, 90,
     0,
     {{0, 0x90, 60, 100, 0}, {0, 0x90, 64, 100, 0}, {0, 0x90, 67, 100, 0}, {1, 0x80, 64, 100, 0},
      {1, 0x80, 67, 100, 0}, {87, 0x80, 60, 100, 512 + 44100 - 87 * 512}}},
    {"octave switch 1e30: no key switches", [](TStoredState& S) { S.OctaveSwitch = kHuge; S.StoreSlots = false; },
     {84}, false, 1, 0, {{0, 0x90, 84, 100, 0}, {0, 0x90, 88, 100, 0}, {0, 0x90, 91, 100, 0}}},
    {"octave switch -1e30: no key switches", [](TStoredState& S) { S.OctaveSwitch = -kHuge; S.StoreSlots = false; },
     {0}, false, 1, 0, {{0, 0x90, 0, 100, 0}, {0, 0x90, 4, 100, 0}, {0, 0x90, 7, 100, 0}}},
    {"octave switch NaN is octave 0", [](TStoredState& S) { S.OctaveSwitch = kNaN; S.StoreSlots = false; }, {4, 60},
     false, 2, 0, {{1, 0x90, 60, 100, 0}, {1, 0x90, 64, 100, 0}, {1, 0x90, 67, 100, 0}, {1, 0x90, 71, 100, 0}}},
    {"selected slot 2147483647 is the last slot",
     [](TStoredState& S) { S.SelectedIndex = kMax; S.StoreSlots = false; }, {60}, true, 2, 0,
     PlayedAndReleased({{60, 100}})},
    {"selected slot -2147483648 is the first slot",
     [](TStoredState& S) { S.SelectedIndex = kMin; S.StoreSlots = false; }, {60}, true, 2, 0, Major60()},
};

// Plays a case on a fresh host, so no case inherits another's held notes or state. Sample rate and
// block size are set before Resume, and the stored state goes in through the chunk call before any
// block is processed.
TNotes Played(const TCase& C) {
  TTestHost Host(HarmoloLibraryPath());
  Host.SetSampleRate(44100);
  Host.SetBlockSize(512);
  Host.Resume();
  TStoredState State;
  C.Store(State);
  Host.SetChunk(StateBytes(State), true);
  Host.Transport.Playing = true;
  // Block b presses Keys[b], and the block right after the last press releases only the last key.
  // With PlayingBlocks 2 and one key, that is block 0 for the press and block 1 for the release.
  for (int Block = 0; Block < C.PlayingBlocks + C.StoppedBlocks; ++Block) {
    std::vector<TVstMidiEvent> In;
    // Every key is pressed at velocity 100 and offset 0, which is why unscaled expected notes
    // carry 100 and offset 0.
    if (Block < static_cast<int>(C.Keys.size())) In.push_back(TTestHost::Midi(0x90, uint8_t(C.Keys[Block]), 100, 0));
    if (C.Release && Block == static_cast<int>(C.Keys.size()))
      In.push_back(TTestHost::Midi(0x80, uint8_t(C.Keys.back()), 0, 0));
    // This is set in every block, before processing. The first block past PlayingBlocks is
    // therefore the one that sees the transport stop. The end 1e30 case relies on this: its
    // waiting note-off comes out in block 5 of 5 playing plus 1 stopped.
    Host.Transport.Playing = Block < C.PlayingBlocks;
    Host.ProcessBlock(In, 512);
  }
  TNotes R;
  // The mask (Status & 0xE0) == 0x80 keeps note-offs and note-ons (0x80 to 0x9F) on any channel.
  // Controllers and all other messages are dropped.
  for (const TTestHost::TReceived& E : Host.Received)
    if ((E.Status & 0xE0) == 0x80) R.push_back({int(E.Block), E.Status, E.Data1, E.Data2, E.DeltaFrames});
  return R;
}

TEST(ExtremeValuesHostTest, ChordsFromExtremeStoredValuesFollowTheFormulas) {
  // EXPECT rather than ASSERT, so every case runs and each mismatch is reported under its case's
  // name.
  for (const TCase& C : kCases) EXPECT_EQ(Played(C), C.Expected) << C.Name;
}

}  // namespace
