// Velocity between VST 3's 0..1 and MIDI's 0..127, exactly both ways.
//
// In: the nearest step, v * 127 rounded (a host's n / 127 gives n back, whatever its rounding);
// a note-on above 0 keeps at least 1, since 0 would end the note. Out: n / 127, nudged up to the
// first float whose product with 127 reaches n in float and in double arithmetic, so a host that
// multiplies and truncates gets n back as surely as one that rounds.
#pragma once
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

inline uint8_t MidiVelocity(float Value) {
  if (!(Value > 0)) return 0;
  if (Value >= 1) return 127;
  const auto Step = static_cast<int>(static_cast<double>(Value) * 127 + 0.5);  // positive: a cast rounds down
  return static_cast<uint8_t>(Step < 1 ? 1 : Step);
}

namespace vst3velocity {
constexpr std::array<float, 128> MakeTable() {
  std::array<float, 128> T{};
  for (int n = 0; n < 128; ++n) {
    float F = static_cast<float>(n) / 127.0f;
    while (static_cast<double>(F) * 127.0 < n || F * 127.0f < static_cast<float>(n))
      F = std::bit_cast<float>(std::bit_cast<uint32_t>(F) + 1);
    T[static_cast<size_t>(n)] = F;
  }
  return T;
}
inline constexpr std::array<float, 128> kTable = MakeTable();
}  // namespace vst3velocity

inline float HostVelocity(uint8_t Midi) { return vst3velocity::kTable[Midi & 0x7F]; }
