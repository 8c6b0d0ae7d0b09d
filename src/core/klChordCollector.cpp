/*
 * Turns a set of collected notes into the offsets text and the name that a chord slot takes.
 */
#include "klChordCollector.h"

#include "klChordList.h"
#include "klCommon.h"
#include "klMidiCommon.h"

namespace {
const char* const kPitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
}  // namespace

std::vector<int32_t> TNoteSet::Notes() const {
  std::vector<int32_t> Result;
  // Scanning 0 to 127 upward yields the notes lowest first.
  for (int32_t Note = 0; Note < 128; ++Note)
    if (Has(Note)) Result.push_back(Note);
  return Result;
}

std::string LearnedChordNotesText(const std::vector<int32_t>& Notes) {
  std::string Text;
  for (int32_t Note : Notes) {
    if (!Text.empty()) Text += ",";
    // Offsets count from the first note: 48, 52, 55 give "0,4,7". An empty list gives empty text
    // without reading front().
    Text += std::to_string(Note - Notes.front());
  }
  return Text;
}

std::string LearnedChordName(const std::vector<int32_t>& Notes, const TChordList& Dictionary) {
  const std::string Offsets = LearnedChordNotesText(Notes);
  // The first dictionary entry whose offsets text matches exactly gives the name; the spelled-out
  // notes are the fallback.
  for (int I = 0; I < Dictionary.Count(); ++I)
    if (Dictionary.Items(I).GetNotesText() == Offsets) return Dictionary.Items(I).Name;
  std::string Name;
  for (int32_t Note : Notes) {
    if (!Name.empty()) Name += " ";
    Name += kPitchNames[NotePitchClass(Note)] + IntToText(NoteOctave(Note) + DisplayOctaveOffset.load(), false);
  }
  return Name;
}
