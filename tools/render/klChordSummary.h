// What the render did, for people: events in and out, and every chord played with its name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "klRender.h"

struct TPlayedChord {
  int64_t Tick = 0;       // of the incoming note-on
  int Key = 0;            // the incoming note
  std::vector<int> Notes; // sent note-ons, lowest first
  std::string Name;       // dictionary name, "single note" or "custom"
};

class TChordSummary {
public:
  TChordSummary(const std::vector<TRenderedEvent>& In, const std::vector<TRenderedEvent>& Out);

  // Keys of the plug-in's default octave switch (84..95) select slots and release nothing.
  static bool IsSwitchKey(int Key) { return Key / 12 == 7; }

  const std::vector<TPlayedChord>& Chords() const { return FChords; }
  std::string Text() const;

private:
  void Group(const std::vector<TRenderedEvent>& In, const std::vector<TRenderedEvent>& Out);

  size_t FInCount;
  size_t FOutCount;
  std::vector<TPlayedChord> FChords;
};

// C4 is note 60; sharps, not flats.
std::string NoteName(int Note);
// The first dictionary chord with the same intervals above the lowest note; else "single note"
// for one note, "custom" for more.
std::string ChordName(const std::vector<int>& Notes);
