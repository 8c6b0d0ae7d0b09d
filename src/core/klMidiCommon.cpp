/*
 * Defines the shared display octave offset, starting at 0.
 */
#include "klMidiCommon.h"

std::atomic<int8_t> DisplayOctaveOffset{0};
