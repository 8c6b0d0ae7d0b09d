// The tests' window on an instance's audio-side state, which the module keeps to itself.
#pragma once
#include <atomic>
#include <cstdint>

#include "klPlugin.h"

// Static accessors into the private state of a TVSTPlugin's engine and of the plugin itself. Each
// returns a live reference, so a test can read or overwrite the field directly. A reference is
// valid only while the plugin instance lives.
struct TPluginInternals {
  static TChordSwitches& Slots(TVSTPlugin& P) { return P.FEngine.Switches(); }
  // FEvents and FNotes are dereferenced here, so Queue and Sounding need the engine to have them
  // set.
  static TMidiEvents& Queue(TVSTPlugin& P) { return *P.FEngine.FEvents; }
  static TMidiNoteList& Sounding(TVSTPlugin& P) { return *P.FEngine.FNotes; }
  static uint32_t& SampleCounter(TVSTPlugin& P) { return P.FEngine.FSampleCounter; }
  static std::atomic<int32_t>& TransposeValue(TVSTPlugin& P) { return P.FEngine.FTranspose; }
  static std::atomic<int32_t>& LearnedOctave(TVSTPlugin& P) { return P.LearnedOctave; }
  static bool& TransportPlaying(TVSTPlugin& P) { return P.FEngine.FTransportPlaying; }
};

// Free-function spellings of the same accessors, one each, forwarding unchanged.
inline TChordSwitches& SlotsOf(TVSTPlugin& P) { return TPluginInternals::Slots(P); }
inline TMidiEvents& QueueOf(TVSTPlugin& P) { return TPluginInternals::Queue(P); }
inline TMidiNoteList& SoundingOf(TVSTPlugin& P) { return TPluginInternals::Sounding(P); }
inline uint32_t& SampleCounterOf(TVSTPlugin& P) { return TPluginInternals::SampleCounter(P); }
inline std::atomic<int32_t>& TransposeValueOf(TVSTPlugin& P) { return TPluginInternals::TransposeValue(P); }
inline std::atomic<int32_t>& LearnedOctaveOf(TVSTPlugin& P) { return TPluginInternals::LearnedOctave(P); }
inline bool& TransportPlayingOf(TVSTPlugin& P) { return TPluginInternals::TransportPlaying(P); }
