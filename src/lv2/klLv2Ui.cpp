#include "klLv2Ui.h"

#if defined(HARMOLO_EDITOR)
#include "klEditorHosting.h"
#endif

void RegisterLv2Editor() {
#if defined(HARMOLO_EDITOR)
  RegisterHarmoloEditor();
#endif
}
