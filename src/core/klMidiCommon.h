// Plain note helpers and the process-wide display octave offset.
#pragma once
#include <atomic>
#include <cstdint>

inline int32_t NoteOctave(int32_t Note) { return Note / 12; }
inline int32_t NotePitchClass(int32_t Note) { return Note % 12; }

// Lowest octave number shown to the user (-2, -1 or 0); written by the settings code. [any]
extern std::atomic<int8_t> DisplayOctaveOffset;
