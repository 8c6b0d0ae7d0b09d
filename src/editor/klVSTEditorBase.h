// The editor window's base: the tiled background, the main panel, keyboard focus, and the two
// operations through which the plug-in refreshes the window.
#pragma once
#include "klEditorPlugin.h"
#include "klPluginEditor.h"
#include "klWindow.h"

// [ui] every member.
class TfrmVSTEditorBase : public TWindow, public IPluginEditor {
public:
  explicit TfrmVSTEditorBase(IEditorPlugin& Plugin);
  ~TfrmVSTEditorBase() override;
  IEditorPlugin& Plugin() const { return FPlugin; }

  virtual void UpdateControls() {}
  void UpdatePresetButton() override {}

  // ---- the plug-in's side of the window -------------------------------------------------
  int Width() const override { return TWidget::Width(); }
  int Height() const override { return TWidget::Height(); }
  // Input, timers and repaints of every toolkit window, without blocking.
  void Idle() override;
  void ShowInfo(const std::string&) override {}
  void ReloadControls() override { UpdateControls(); }
  bool ChordSetupPageOpen() const override { return false; }
  void SetLearnedOctave(int) override {}
  void FocusControlUnderMouse() override {}
  void* NativeWindow() const override;

private:
  IEditorPlugin& FPlugin;
};
