#include "klVSTEditorMenu.h"

TfrmVSTEditorMenu::TfrmVSTEditorMenu(IEditorPlugin& Plugin) : TfrmVSTEditorBase(Plugin) {
  SetBounds({0, 0, 656, 396});
}
