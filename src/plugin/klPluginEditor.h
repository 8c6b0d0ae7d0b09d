// What the plug-in needs of its editor and of the editor's dialogs. The editor implements these;
// the plug-in, the render tool and the tests build without any UI code.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TVSTModule.h"

class IPluginEditor : public IModuleEditor {
public:
  virtual void ShowInfo(const std::string& Text) = 0;  // [ui] information line; "" shows the chord
  virtual void UpdateControls() = 0;                  // [ui] at edit idle and after Init: controls up to the state
  virtual void UpdatePresetButton() = 0;              // [ui]
  virtual bool ChordSetupPageOpen() const = 0;        // [ui]
  virtual void SetLearnedOctave(int Octave) = 0;      // [ui] hands a learned octave to the setup page
  // [ui] hands a chord learned by playing it (its MIDI notes, lowest first) to the setup page
  virtual void SetLearnedChord(int Row, const std::vector<int32_t>& Notes) { (void)Row, (void)Notes; }
  virtual void FocusControlUnderMouse() = 0;          // [ui] for the host's mouse-wheel notice
  virtual void* NativeWindow() const = 0;             // [ui] owner of message boxes
};

// Dialogs report their result through a callback: modality never blocks. [ui]
class IPluginDialogs {
public:
  virtual ~IPluginDialogs() = default;
  // EmptyAllowed: OK may be pressed while the text is blank.
  virtual void InputText(const std::string& Caption, const std::string& Prompt, const std::string& Initial,
                         int MaxLength, bool EmptyAllowed,
                         std::function<void(bool Ok, const std::string& Text)> Done) = 0;
  virtual void InputNumber(const std::string& Caption, const std::string& Prompt, double Initial, int Decimals,
                           double Min, double Max, std::function<void(bool Ok, double Value)> Done) = 0;
  // Ok with the chosen file's path, or not Ok.
  virtual void BrowsePresets(const std::string& Folder, const std::string& Current,
                             std::function<void(bool Ok, const std::string& Path)> Done) = 0;
  // Drops the mouse input still waiting for the editor's thread, so that the click that closed a
  // window does not reach the window below.
  virtual void FlushMouseMessages() = 0;
};
