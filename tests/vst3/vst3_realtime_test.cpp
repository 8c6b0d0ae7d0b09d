// A VST 3 block allocates and frees nothing over thousands of random blocks: notes, mapped
// controllers, pitch bend and pressure, parameter changes at their frames, chords of every size,
// the transport starting, stopping, jumping or absent, and a host that now and then has no room
// for the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "klAllocationCounter.h"
#include "klVst3Host.h"

namespace {

constexpr int kBlocks = 6000;

TEST(Vst3Realtime, ProcessAllocatesNothing) {
  TVst3TestHost Host(HarmoloVst3Path());
  Host.Activate(44100, 4096);
  // The counter sees the plug-in's process() only; the host takes its output into room it
  // reserved before the block.
  Host.AroundProcess = [](const std::function<void()>& Run) {
    TAudioCallScope Audio;
    Run();
  };
  std::mt19937 Random(0x4B6C3035);
  auto Pick = [&Random](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Random); };
  const int32_t Sizes[] = {1, 32, 64, 256, 441, 512, 1024, 4096};
  TAllocationCounts Before{};
  for (int b = 0; b < kBlocks; ++b) {
    const int32_t Frames = Sizes[Pick(0, 7)];
    const int Count = Pick(0, 6);
    std::vector<std::pair<int32_t, int>> Times;
    for (int e = 0; e < Count; ++e) Times.push_back({Pick(0, Frames - 1), e});
    std::sort(Times.begin(), Times.end());
    for (const auto& [Frame, e] : Times) {
      const int Kind = Pick(0, 11);
      // Now and then a switch key (84..95) picks another slot, so chords of every size play.
      const int Key = Pick(0, 20) == 0 ? Pick(84, 95) : Pick(36, 80);
      if (Kind < 7)
        Host.Note(Frame, Kind < 5, Pick(0, 3), Key, static_cast<float>(Pick(0, 127)) / 127.0f);
      else if (Kind < 10)
        Host.Controller(Frame, Pick(0, 3), Kind == 7 ? Pick(0, 127) : Kind == 8 ? 128 : 129, Pick(0, 127) / 127.0);
      else {
        const int i = Pick(0, 30);
        Host.Param(Frame, static_cast<vst3::TParamId>(i), Pick(0, 1000) / 1000.0);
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
