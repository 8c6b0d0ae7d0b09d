#include "klSilence.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define KL_WIDE_SILENCE 1
#endif

namespace {

#if defined(KL_WIDE_SILENCE)
// Sixteen 32-byte stores a round: a block's few kilobytes in a quarter of the rounds of the C
// library's general memset, whose entry alone costs a tenth of the whole.
[[gnu::target("avx"), gnu::optimize("no-tree-loop-distribute-patterns")]] void ZeroWide(float* P, uint32_t Frames) {
  const __m256 Zero = _mm256_setzero_ps();
  float* const RoundsEnd = P + (Frames & ~127u);
  for (; P != RoundsEnd; P += 128)
    for (int i = 0; i < 128; i += 8) _mm256_storeu_ps(P + i, Zero);
  if (Frames & 64u) {
    for (int i = 0; i < 64; i += 8) _mm256_storeu_ps(P + i, Zero);
    P += 64;
  }
  if (Frames & 63u) std::memset(P, 0, (Frames & 63u) * sizeof(float));
}
#endif

}  // namespace

bool SilenceWideStores() {
#if defined(KL_WIDE_SILENCE)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

void WriteSilence(float* Samples, uint32_t Frames, bool Wide) {
#if defined(KL_WIDE_SILENCE)
  if (Wide) return ZeroWide(Samples, Frames);
#else
  (void)Wide;
#endif
  std::memset(Samples, 0, static_cast<size_t>(Frames) * sizeof(float));
}
