#include "klSilence.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define KL_WIDE_SILENCE 1
#endif

namespace {

#if defined(KL_WIDE_SILENCE)
// Eight 32-byte stores a round: a block's few kilobytes in half the rounds of the C library's
// general memset, whose entry alone costs a tenth of the whole.
[[gnu::target("avx"), gnu::optimize("no-tree-loop-distribute-patterns")]] void ZeroWide(float* Samples,
                                                                                      uint32_t Frames) {
  const __m256 Zero = _mm256_setzero_ps();
  float* P = Samples;
  float* const RoundsEnd = Samples + (Frames & ~63u);
  for (; P != RoundsEnd; P += 64) {
    _mm256_storeu_ps(P, Zero), _mm256_storeu_ps(P + 8, Zero), _mm256_storeu_ps(P + 16, Zero);
    _mm256_storeu_ps(P + 24, Zero), _mm256_storeu_ps(P + 32, Zero), _mm256_storeu_ps(P + 40, Zero);
    _mm256_storeu_ps(P + 48, Zero), _mm256_storeu_ps(P + 56, Zero);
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
