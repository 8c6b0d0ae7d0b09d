#include "klClapGui.h"

#include "klClapPlugin.h"

const void* ClapEditorExtension(TClapHarmolo& Plugin, const char* Id) {
  (void)Plugin, (void)Id;
  return nullptr;
}
