// The chord setup page: the twelve slots' names and notes, the chord dictionary per row, and the
// octave switch, set or learned from a played key. Written back to the plug-in when it closes.
#pragma once
#include <functional>

#include "klEditorPlugin.h"
#include "klWindow.h"

// [ui] every member.
class TfrmChordSetup : public TWindow {
public:
  explicit TfrmChordSetup(IEditorPlugin& Plugin);
  ~TfrmChordSetup() override;
  // Covers Owner's client area and is shown modal over it; Done runs once the page has closed and
  // stored the slots. The opener frees the page afterwards.
  void ShowOver(TWindow& Owner, std::function<void()> Done);
  // An octave caught by octave-switch learning.
  void SetLearnedOctave(int Octave);

private:
  IEditorPlugin& FPlugin;
};
