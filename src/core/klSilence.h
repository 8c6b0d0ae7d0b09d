// Silence written into a block's audio outputs: the one sample loop every block runs.
#pragma once
#include <cstdint>

// [any] Whether this processor takes the 32-byte stores of WriteSilence's wide path: ask once
// (an instance's constructor) and keep the answer.
bool SilenceWideStores();

// [audio] Zeroes Frames samples at Samples; Wide: the answer of SilenceWideStores().
void WriteSilence(float* Samples, uint32_t Frames, bool Wide);
