// Small per-instance random generator (xoshiro128**): no allocation, usable on [audio].
#pragma once
#include <cstdint>

class TklRandom {
public:
  explicit TklRandom(uint64_t Seed = 0x9E3779B97F4A7C15ull) { SetSeed(Seed); }
  void SetSeed(uint64_t Seed) {
    for (auto& S : FState) {  // splitmix64 spreads any seed over the whole state
      Seed += 0x9E3779B97F4A7C15ull;
      uint64_t Z = Seed;
      Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
      Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
      S = static_cast<uint32_t>(Z ^ (Z >> 31));
    }
    if ((FState[0] | FState[1] | FState[2] | FState[3]) == 0) FState[0] = 1;
  }
  uint32_t Next() {
    uint32_t Result = Rotl(FState[1] * 5, 7) * 9;
    uint32_t T = FState[1] << 9;
    FState[2] ^= FState[0];
    FState[3] ^= FState[1];
    FState[1] ^= FState[2];
    FState[0] ^= FState[3];
    FState[2] ^= T;
    FState[3] = Rotl(FState[3], 11);
    return Result;
  }
  // Uniform integer in 0..N inclusive (N >= 0), without modulo bias.
  int32_t UpTo(int32_t N) {
    if (N <= 0) return 0;
    uint64_t Range = static_cast<uint64_t>(N) + 1;
    uint64_t Limit = (0x100000000ull / Range) * Range;
    uint64_t X;
    do X = Next(); while (X >= Limit);
    return static_cast<int32_t>(X % Range);
  }

private:
  static uint32_t Rotl(uint32_t X, int K) { return (X << K) | (X >> (32 - K)); }
  uint32_t FState[4];
};
