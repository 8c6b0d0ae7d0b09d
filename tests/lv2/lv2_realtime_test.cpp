// The LV2 run() allocates and frees nothing and takes no lock over thousands of random blocks:
// notes and controllers, chords of every size, the transport starting, stopping and jumping,
// and the host moving control ports, kept in one array or each in a record of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "klAllocationCounter.h"
#include "klLv2TestHost.h"

namespace {

constexpr int kBlocks = 6000;

TEST(Lv2Realtime, RunAllocatesNothing) {
  for (const TControlLayout Layout : {TControlLayout::OneArray, TControlLayout::OwnRecords}) {
    SCOPED_TRACE(Layout == TControlLayout::OneArray ? "one array" : "own records");
    TLv2TestHost Host(HarmoloBundlePath(), 44100, Layout);
    std::mt19937 Random(0x4B6C3035);
    auto Pick = [&Random](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Random); };
    const uint32_t Sizes[] = {1, 32, 64, 256, 441, 512, 1024, 4096};
    int64_t Frame = 0;
    bool Rolling = false;
    TAllocationCounts Before{};
    for (int b = 0; b < kBlocks; ++b) {
      const uint32_t Frames = Sizes[Pick(0, 7)];
      std::vector<TLv2Midi> In;
      const int Count = Pick(0, 6);
      for (int e = 0; e < Count; ++e) {
        const int Kind = Pick(0, 9);
        const uint8_t Status = Kind < 4 ? 0x90 : Kind < 8 ? 0x80 : Kind == 8 ? 0xB0 : 0xE0;
        // Now and then a switch key (84..95) picks another slot, so chords of every size play.
        In.push_back({Pick(0, static_cast<int>(Frames) - 1), static_cast<uint8_t>(Status | Pick(0, 3)),
                      static_cast<uint8_t>(Pick(0, 20) == 0 ? Pick(84, 95) : Pick(36, 80)), static_cast<uint8_t>(Pick(0, 127))});
      }
      std::sort(In.begin(), In.end(), [](const TLv2Midi& A, const TLv2Midi& B) { return A.Frame < B.Frame; });
      TLv2TestHost::TPosition Position{Frame, Rolling};
      bool Tell = b == 0;
      if (Pick(0, 40) == 0) Position.Rolling = Rolling = !Rolling, Tell = true;
      if (Pick(0, 80) == 0) Position.Frame = Frame = Pick(0, 1 << 20), Tell = true;
      if (Pick(0, 3) == 0) {
        const int i = Pick(0, 30);
        Host.Controls[static_cast<size_t>(i)] = static_cast<float>(i == 30 ? Pick(-36, 36) : i % 6 == 4 ? Pick(-100, 100) : Pick(0, 60));
      }
      Host.Prepare(In, Tell ? &Position : nullptr);
      if (b == 200) Before = CountedAllocations();  // the instance's first blocks are its warm-up
      {
        TAudioCallScope Audio;
        Host.RunPrepared(Frames);
      }
      if (Rolling) Frame += Frames;
    }
    const TAllocationCounts After = CountedAllocations();
    EXPECT_EQ(After.Allocations - Before.Allocations, 0u) << AllocationCountingMethod();
    EXPECT_EQ(After.Frees - Before.Frees, 0u) << AllocationCountingMethod();
  }
}

}  // namespace
