// The editor window's heading bar and main menu, and the binding of parameter controls to the
// plug-in's parameters by name.
#pragma once
#include "klVSTEditorBase.h"

// [ui] every member.
class TfrmVSTEditorMenu : public TfrmVSTEditorBase {
public:
  explicit TfrmVSTEditorMenu(IEditorPlugin& Plugin);
};
