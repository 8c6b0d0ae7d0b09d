// A key pressed while the host restores project chunks on another thread plays either the chord
// of the state before the load or that of the state after it, never the default chord or a mix.
// The library is loaded by path and driven through its exported entry point, as a host does.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "klSlotState.h"
#include "klTestHost.h"

namespace {

constexpr int kKeys = 400;
constexpr int kKey = 60;

// The selected slots hold chords that no default slot holds, and the other slots yet other
// chords, so that one state's slots played with the other's selected slot shows as well.
struct TChordState {
  int32_t Selected;
  TSlotOffsets Chord;
  TSlotOffsets Others;
};
const TChordState kStates[2] = {{3, {0, 1}, {0, 11}}, {8, {0, 6}, {0, 10}}};

std::vector<uint8_t> StateBytes(const TChordState& S) {
  std::vector<TSlotOffsets> Slots(12, S.Others);
  Slots[static_cast<size_t>(S.Selected)] = S.Chord;
  return StateWithSlots(Slots, {}, S.Selected);
}

std::set<int> ChordNotes(const TChordState& S) {
  std::set<int> Notes;
  for (int32_t Offset : S.Chord) Notes.insert(kKey + Offset);
  return Notes;
}

std::string Text(const std::set<int>& Notes) {
  std::string T;
  for (int N : Notes) T += (T.empty() ? "" : ",") + std::to_string(N);
  return T;
}

TEST(StateLoadWhilePlaying, AKeyPlaysTheOldOrTheNewChordNeverTheDefault) {
  TTestHost Host(HarmoloLibraryPath());
  Host.SetSampleRate(48000);
  Host.SetBlockSize(256);
  Host.Resume();
  std::vector<uint8_t> Bytes[2] = {StateBytes(kStates[0]), StateBytes(kStates[1])};
  Host.SetChunk(Bytes[0], true);

  // The host's other thread restores the two states in turn, as fast as it can.
  TVstEffect* Effect = Host.Effect();
  std::atomic<bool> Done{false};
  std::atomic<int> Loads{0};
  std::thread Loader([&] {
    for (int i = 1; !Done.load(); ++i) {
      std::vector<uint8_t>& State = Bytes[i % 2];
      Effect->dispatcher(Effect, vst::effSetChunk, 1, static_cast<intptr_t>(State.size()), State.data(), 0);
      Loads.fetch_add(1);
    }
  });

  const std::set<int> Expected[2] = {ChordNotes(kStates[0]), ChordNotes(kStates[1])};
  int Seen[2] = {0, 0};
  std::vector<std::string> Wrong;
  for (int k = 0; k < kKeys; ++k) {
    const int LoadsBefore = Loads.load();
    Host.Received.clear();
    Host.ProcessBlock({TTestHost::Midi(0x90, kKey, 100, 0)}, 256);
    std::set<int> Played;
    for (const auto& E : Host.Received)
      if ((E.Status & 0xF0) == 0x90) Played.insert(E.Data1);
    if (Played == Expected[0])
      ++Seen[0];
    else if (Played == Expected[1])
      ++Seen[1];
    else if (Wrong.size() < 5)
      Wrong.push_back(Text(Played));
    Host.ProcessBlock({TTestHost::Midi(0x80, kKey, 0, 0)}, 256);
    // At least one load between two keys, whatever the threads' speeds.
    while (Loads.load() == LoadsBefore) std::this_thread::yield();
  }
  Done.store(true);
  Loader.join();

  EXPECT_TRUE(Wrong.empty()) << "played " << ::testing::PrintToString(Wrong) << ", expected "
                             << Text(Expected[0]) << " or " << Text(Expected[1]);
  EXPECT_GT(Seen[0], 0);
  EXPECT_GT(Seen[1], 0);
}

}  // namespace
