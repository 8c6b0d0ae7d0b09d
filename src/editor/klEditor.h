// The plug-in's editor: five note rows, the transpose input and the way to the chord setup page.
#pragma once
#include "klVSTEditorMenu.h"

// [ui] every member.
class TfrmEditor : public TfrmVSTEditorMenu {
public:
  static constexpr int kWidth = 708, kHeight = 552;
  explicit TfrmEditor(IEditorPlugin& Plugin);
};
