// The plug-in's editor: five note rows, the transpose input and the way to the chord setup page.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "klChoiceButton.h"
#include "klGuiStitchedDial.h"
#include "klNumericInput.h"
#include "klParameterTable.h"
#include "klSlider.h"
#include "klVSTEditorMenu.h"

class TfrmChordSetup;

// [ui] every member.
class TfrmEditor : public TfrmVSTEditorMenu {
public:
  static constexpr int kWidth = 708, kHeight = 552;
  static constexpr int kRowCount = 5;
  explicit TfrmEditor(IEditorPlugin& Plugin);
  ~TfrmEditor() override;

  // One note row: its label, its panel and the controls on it.
  struct TNoteRow {
    TLabel* lblNote;
    TklGuiPanel* panNote;
    TLabel* lblStartNote;
    TklSlider* sliderStart;
    TLabel* lblEndNote;
    TklSlider* sliderEnd;
    TLabel* lblVelocity;
    TLabel* lblVelocityRandom;
    TklGuiStitchedDial* dialVelocity;
    TklGuiStitchedDial* dialVelocityRandom;
  };
  TNoteRow Rows[kRowCount];
  TLabel* lblTranspose;
  TklNumericInput* inputTranspose;
  TklSpTBXSpeedButton* btnSetup;
  // The settings between Transpose and "Chord Setup": each a caption and a button of its choices.
  TLabel* lblDelayUnit;
  TklChoiceButton* btnDelayUnit;
  TLabel* lblStrum;
  TklChoiceButton* btnStrum;
  TLabel* lblProgramSlots;
  TklChoiceButton* btnProgramSlots;
  // The chord setup page while it is open.
  TfrmChordSetup* ChordSetupPage = nullptr;

  // A parameter control and the parameters it shows.
  struct TBinding {
    TWidget* Control;
    IValueControl* Shows;  // the control's value
    TParameterId Value;
    IValueControl* ShowsRandom;  // a slider's random band, or none
    std::optional<TParameterId> Random;
  };
  // In the order UpdateControls brings them in: end sliders, start sliders, transpose,
  // velocity-scale knobs, velocity-random knobs, then the settings' buttons.
  const std::vector<TBinding>& Bindings() const { return FBindings; }

  // ---- operations of the menu window, filled in -----------------------------------------------
  void UpdateControls() override;
  void ParameterChanged(TParameterId Id) override;
  // An empty text becomes the idle line: "Chord: " and the selected slot's name.
  void ShowInfo(const std::string& Text) override;
  void FormShow() override;
  void ddmMenuPopup() override;
  bool ChordSetupPageOpen() const override { return ChordSetupPage != nullptr; }
  void SetLearnedOctave(int Octave) override;
  void SetLearnedChord(int Row, const std::vector<int32_t>& Notes) override;

  // Opens the chord setup page over this window; the idle line follows the slots once it closes.
  void OpenChordSetup();
  // The value menu of a delay slider: 1000 down to 0, and the same values for the random band;
  // with delays in note values, the note values from the longest down.
  void PopulateDelayMenu(TklSlider* Slider, TPopupMenu* Menu);
  // Whether the delays count in note values, as the sliders show it now.
  bool DelaysInNoteValues() const { return FNoteValues; }

  // ---- texts the controls ask for ---------------------------------------------------------------
  static std::string SliderText(float Value, float Random);  // sliderStart1GetText
  // A delay counted in note values: "1/8", and "1/8 <=> 1/4" with a band of another 1/8 (a band
  // ending between note values reads "1/4 <=> 1/4 + 1/16").
  static std::string NoteSliderText(float Value, float Random);
  static std::string TransposeText(float Value);             // inputTransposeGetText
  static std::string TransposeMenuText(int Value);           // inputTransposeGetTextMenu
  static std::string TransposeGroup(int Value);              // inputTransposeGetPopupGroup

private:
  void BuildRow(int Row);
  void BuildSettings();
  void BuildBindings();
  // The sliders' texts, steps and value menus follow the delay unit when it changed.
  void ApplyDelayUnit();
  // The before-press handler of every bound control; Alt on a slider addresses its random band.
  bool BindingMouseDown(const TBinding& B, TMouseButton Button, TShiftState Shift);
  void RefreshBinding(const TBinding& B);
  // The binding showing the parameter of that name, and which of its parameters it is.
  // The control that shows Id's value; null when none does.
  IValueControl* ControlOf(TParameterId Id) const;
  void ChordSetupClosed();
  std::vector<TBinding> FBindings;
  std::unique_ptr<TfrmChordSetup> FChordSetupPage;
  bool FClosing = false;
  bool FNoteValues = false;
};
