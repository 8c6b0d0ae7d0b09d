// The gallery's page of value controls: note-editor rows of sliders, numeric inputs and numeric
// edit boxes, and the two input dialogs over it.
#pragma once
#include <string>
#include <vector>

#include "klImage.h"
#include "klNumericEdit.h"
#include "klNumericInput.h"
#include "klSlider.h"
#include "klWindow.h"

class TValueControlsWindow : public TWindow {
public:
  static constexpr int kWidth = 860, kHeight = 300;
  TValueControlsWindow();
  std::vector<TklSlider*> Sliders;
  TklNumericInput* numTranspose;
  TklNumericInput* numOctave;
  TklNumericEdit* txtNumber;
  void Paint(TCanvas& C) override;
};

enum class TValuesState { Plain, Menu, InputText, InputNumber };

// [ui] The page in one skin and state, rendered headless.
TImage RenderValueControls(const std::string& Skin, TValuesState State);
// [ui] Every skin in every state as PNG files in Folder; returns their paths.
std::vector<std::string> WriteValueControlShots(const std::string& Folder);
