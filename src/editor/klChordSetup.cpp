#include "klChordSetup.h"

TfrmChordSetup::TfrmChordSetup(IEditorPlugin& Plugin) : TWindow(TWindowKind::Dialog), FPlugin(Plugin) {
  SetBounds({0, 0, 620, 494});
}

TfrmChordSetup::~TfrmChordSetup() = default;

void TfrmChordSetup::ShowOver(TWindow& Owner, std::function<void()> Done) {
  (void)Owner;
  if (Done) Done();
}

void TfrmChordSetup::SetLearnedOctave(int Octave) { (void)Octave; }
