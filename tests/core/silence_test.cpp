#include "klSilence.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every length a host may hand, around the wide path's rounds of 64 samples and its 8-sample
// stores: exactly the block is silent, nothing before or after it is touched.
TEST(WriteSilence, ZeroesExactlyTheBlockOnEitherPath) {
  const uint32_t Lengths[] = {0, 1, 7, 8, 9, 63, 64, 65, 127, 128, 200, 512, 1000, 4096};
  for (bool Wide : {false, SilenceWideStores()}) {
    for (uint32_t Frames : Lengths) {
      for (uint32_t Misalign : {0u, 1u, 3u}) {
        std::vector<float> Buffer(Frames + Misalign + 16, 1.0f);
        WriteSilence(Buffer.data() + Misalign, Frames, Wide);
        for (size_t i = 0; i < Buffer.size(); ++i) {
          const bool Inside = i >= Misalign && i < Misalign + Frames;
          ASSERT_EQ(Buffer[i], Inside ? 0.0f : 1.0f)
              << "wide " << Wide << ", " << Frames << " frames, offset " << Misalign << ", sample " << i;
        }
      }
    }
  }
}

}  // namespace
