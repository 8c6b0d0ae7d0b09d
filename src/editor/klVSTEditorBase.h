// The editor window's base: the tiled background, the main panel, keyboard focus, and the two
// operations through which the plug-in refreshes the window.
#pragma once
#include "klEditorPlugin.h"
#include "klGuiPanel.h"
#include "klImage.h"
#include "klPluginEditor.h"
#include "klTimer.h"
#include "klWindow.h"

// [ui] every member.
class TfrmVSTEditorBase : public TWindow, public IPluginEditor {
public:
  explicit TfrmVSTEditorBase(IEditorPlugin& Plugin);
  ~TfrmVSTEditorBase() override;
  IEditorPlugin& Plugin() const { return FPlugin; }

  // Brings every parameter control up to the plug-in's values (the note editor fills it in).
  void UpdateControls() override {}
  // Refreshes the preset-name button (the menu window fills it in).
  void UpdatePresetButton() override {}

  // Opens the window in the host's window at 0, 0 with its designed size, with the controls
  // already showing the plug-in's values, and runs the show steps.
  void ShowIn(void* ParentHandle);
  // The show steps; ShowIn runs them, and so does the first idle of a window opened otherwise.
  virtual void FormShow();
  bool Shown() const { return FShown; }
  // Gives the keyboard focus to the control under the mouse pointer, unless it is a button.
  void FocusControlUnderCursor();

  TklGuiPanel* panMain;
  TTimer timFormActivated;
  // True while UpdateControl writes a value into a control, whose change events then do nothing.
  bool Updating = false;

  // ---- the plug-in's side of the window -------------------------------------------------
  // The window's size in device pixels, as the host sizes its frame.
  int Width() const override { return ToDevice(TWidget::Width()); }
  int Height() const override { return ToDevice(TWidget::Height()); }
  // Input, timers and repaints of every toolkit window, without blocking.
  void Idle() override;
  void ShowInfo(const std::string&) override {}
  bool ChordSetupPageOpen() const override { return false; }
  void SetLearnedOctave(int) override {}
  void FocusControlUnderMouse() override { FocusControlUnderCursor(); }
  // The native window, which message boxes take as their owner; null while the window is closed.
  void* NativeWindow() const override;

  // ---- the window's own events ------------------------------------------------------------
  void SetBounds(const TRect& R) override;
  // FormPaint. Final: the backdrop's key holds everything it paints, the tile.
  void Paint(TCanvas& C) final;
  bool BackdropKey(std::string& Key) const override;
  void MouseUp(const TMouseEvent& E) override;  // FormClick: a click on the window itself
  bool MouseWheel(int Delta, TShiftState Shift, TPoint Pos) override;

protected:
  virtual void panMainClick();
  void timFormActivatedTimer();
  // panMain's distance from the top of the client area (below a heading bar, if any).
  void SetMainPanelTop(int Top);

private:
  IEditorPlugin& FPlugin;
  TImage FBackground;
  int FMainTop = 4;
  bool FShown = false;
};
