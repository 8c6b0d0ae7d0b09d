// The editor window's heading bar and main menu, and the binding of parameter controls to the
// plug-in's parameters by name.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "klLabel.h"
#include "klMenuButton.h"
#include "klParameterTable.h"
#include "klPopupMenu.h"
#include "klSpTBXSpeedButton.h"
#include "klValueControl.h"
#include "klVSTEditorBase.h"

// [ui] every member.
class TfrmVSTEditorMenu : public TfrmVSTEditorBase {
public:
  explicit TfrmVSTEditorMenu(IEditorPlugin& Plugin);
  ~TfrmVSTEditorMenu() override;

  // ---- the heading bar ----------------------------------------------------------------------
  TklGuiPanel* panHeading;
  TklMenuButton* btnMenu;
  TLabel* lblName;
  TklSpTBXSpeedButton* btnPresets;
  TklGuiPanel* panInfo;
  TLabel* lblInfo;
  TTimer timInfo;
  // Full path of the user guide, or empty when there is none to open.
  std::string UserGuidePath;

  // ---- the main menu ------------------------------------------------------------------------
  TklPopupMenu ddmMenu;
  TMenuItem* ddmMenu_Init;
  TMenuItem* ddmMenu_LoadPreset;
  TMenuItem* ddmMenu_SavePreset;
  TMenuItem* ddmMenu_RestoreFactoryPresets;
  TMenuItem* ddmMenu_MidiCCLearn;
  TMenuItem* ddmMenu_MidiSetCC;
  TMenuItem* ddmMenu_MidiCCRemove;
  TMenuItem* ddmMain_LowestOctave;
  TMenuItem* ddmMain_LowestOctave_0;
  TMenuItem* ddmMain_LowestOctave_min1;
  TMenuItem* ddmMain_LowestOctave_min2;
  TMenuItem* ddmMain_Skin;
  TMenuItem* ddmMain_Skin_Carbon;
  TMenuItem* ddmMain_Skin_Black;
  TMenuItem* ddmMain_Skin_Light;
  TMenuItem* ddmMain_Skin_Luna;
  TMenuItem* ddmMain_Skin_Smokey;
  TMenuItem* ddmMain_Zoom;  // "Follow System" and the factors, tagged with their percent
  TMenuItem* ddmMenu_OpenUserGuide;
  TMenuItem* ddmMenu_About;

  // ---- operations the pages build on ----------------------------------------------------------
  // Learn mode 0 and the idle line.
  virtual void CancelLearn();
  // A parameter's control changed or was pressed (the note editor tells its value).
  virtual void ParameterChanged(TParameterId Id) { (void)Id; }
  virtual void LowestOctaveChanged();
  // What a press on a parameter's control means before the control acts on it: picks the learn
  // target, asks for a controller number, resets the parameter (Ctrl+left) or tells the host
  // that the user touches it. Refresh brings that one control up to date. False: the control
  // must ignore the press.
  virtual bool ControlMouseDown(TParameterId Id, const std::function<void()>& Refresh, TShiftState Shift);
  // A control's value changed: written to the parameter unless it came from UpdateControl.
  virtual void ControlChanged(TParameterId Id, IValueControl& Control);
  // Sets a control from its parameter, leaving it alone when it already shows that value.
  virtual void UpdateControl(TParameterId Id, IValueControl& Control);
  // The information line: a text for 3 seconds; "" empties it (the note editor shows its idle line).
  void ShowInfo(const std::string& Text) override;
  void UpdatePresetButton() override;
  void FormShow() override;
  // The preset browser, and after it the preset chosen (or the name of a deleted one cleared).
  void BrowsePresets();

  // ---- event handlers ----------------------------------------------------------------------------
  virtual void ddmMenuPopup();
  void ddmMenu_InitClick();
  void ddmMenu_LoadPresetClick() { BrowsePresets(); }
  void ddmMenu_SavePresetClick();
  void ddmMenu_RestoreFactoryPresetsClick();
  void ddmMenu_MidiCCLearnClick();
  void ddmMenu_MidiSetCCClick();
  void ddmMain_LowestOctaveClick(int32_t Value);  // the three items of "Lowest Octave"
  void ddmMain_Skin_CarbonClick(TMenuItem* Item);  // the five items of "Skin"
  void ddmMain_ZoomClick(int32_t Zoom);
  // Brings the open window to the zoom setting, as far as the host lets it change its size.
  void ApplyZoom();
  void ddmMenu_OpenUserGuideClick();
  void ddmMenu_AboutClick();
  void btnPresetsClick() { BrowsePresets(); }
  void timInfoTimer();
  void panHeadingClick() { FocusControlUnderCursor(); }

  void SetBounds(const TRect& R) override;

protected:
  void panMainClick() override;
  // A left release ends the gesture its press began.
  void MouseReleased(TMouseButton B) override;

private:
  // Gestures: the changes of one press, or of one run of wheel steps and keys, reach the host
  // between one begin and one end per parameter, so that it records them as one pass.
  void JoinGesture(int Index);
  void EndGesture(bool Refresh = true);
  bool InGesture(int Index) const;
  std::vector<int> FGesture;  // the parameters' indices, in the order they joined
  bool FPointerGesture = false;
  TTimer timGesture;          // ends a run of wheel steps and keys once it has been quiet a while
  void BuildMenu();
  void FillMidiCCRemove();
  // Only the zooms whose editor fits the screen can be chosen; the others say why.
  void EnableZoomsThatFit();
  std::string FindUserGuide() const;
  TMenuItem* FSeparatorBeforeAbout = nullptr;
};
