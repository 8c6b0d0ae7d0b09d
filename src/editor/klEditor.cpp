#include "klEditor.h"

TfrmEditor::TfrmEditor(IEditorPlugin& Plugin) : TfrmVSTEditorMenu(Plugin) { SetBounds({0, 0, kWidth, kHeight}); }
