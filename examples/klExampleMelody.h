// The bundled example melody.mid, built byte by byte: a format-1 file with a tempo track
// (120 BPM, then 90 BPM from bar 3) and a melody track of 13 notes.
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> BuildExampleMelody();
