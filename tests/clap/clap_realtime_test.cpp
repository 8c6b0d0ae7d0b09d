// A CLAP block allocates and frees nothing over thousands of random blocks: notes in either
// dialect, MIDI controllers, parameter values at their frames, chords of every size, the transport
// starting, stopping and jumping, and a host that now and then has no room for the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "klAllocationCounter.h"
#include "klClapHost.h"

namespace {

constexpr int kBlocks = 6000;

TEST(ClapRealtime, ProcessAllocatesNothing) {
  TClapTestHost Host(HarmoloClapPath());
  Host.Activate(44100, 4096);
  // The counter sees the plug-in's process() only; the host takes its output into room it
  // reserved before the block.
  Host.AroundProcess = [](const std::function<void()>& Run) {
    TAudioCallScope Audio;
    Run();
  };
  std::mt19937 Random(0x4B6C3035);
  auto Pick = [&Random](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Random); };
  const uint32_t Sizes[] = {1, 32, 64, 256, 441, 512, 1024, 4096};
  TAllocationCounts Before{};
  for (int b = 0; b < kBlocks; ++b) {
    const uint32_t Frames = Sizes[Pick(0, 7)];
    const int Count = Pick(0, 6);
    std::vector<std::pair<uint32_t, int>> Times;
    for (int e = 0; e < Count; ++e) Times.push_back({static_cast<uint32_t>(Pick(0, static_cast<int>(Frames) - 1)), e});
    std::sort(Times.begin(), Times.end());
    for (const auto& [Frame, e] : Times) {
      const int Kind = Pick(0, 11);
      // Now and then a switch key (84..95) picks another slot, so chords of every size play.
      const int Key = Pick(0, 20) == 0 ? Pick(84, 95) : Pick(36, 80);
      if (Kind < 3) Host.Note(Frame, Kind < 2, Pick(0, 3), Key, Pick(0, 127) / 127.0);
      else if (Kind < 8) Host.Midi(Frame, static_cast<uint8_t>((Kind < 6 ? 0x90 : 0x80) | Pick(0, 3)), static_cast<uint8_t>(Key), static_cast<uint8_t>(Pick(0, 127)));
      else if (Kind < 10) Host.Midi(Frame, static_cast<uint8_t>(Kind == 8 ? 0xB0 : 0xE0), static_cast<uint8_t>(Pick(0, 127)), static_cast<uint8_t>(Pick(0, 127)));
      else {
        const int i = Pick(0, 30);
        Host.Param(Frame, static_cast<uint32_t>(i), i == 30 ? Pick(-36, 36) : i % 6 == 4 ? Pick(-100, 100) : Pick(0, 60));
      }
    }
    if (Pick(0, 40) == 0) Host.Transport.Playing = !Host.Transport.Playing;
    if (Pick(0, 80) == 0) Host.Transport.SamplePos = Pick(0, 1 << 20);
    if (Pick(0, 60) == 0) Host.Transport.Present = !Host.Transport.Present;
    Host.OutRoom = Pick(0, 30) == 0 ? static_cast<size_t>(Pick(0, 4)) : SIZE_MAX;
    if (b == 200) Before = CountedAllocations();  // the instance's first blocks are its warm-up
    Host.Process(Frames);
  }
  const TAllocationCounts After = CountedAllocations();
  EXPECT_EQ(After.Allocations - Before.Allocations, 0u) << AllocationCountingMethod();
  EXPECT_EQ(After.Frees - Before.Frees, 0u) << AllocationCountingMethod();
}

}  // namespace
