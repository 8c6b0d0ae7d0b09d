// The preset browser: the preset files of a folder to pick one from, open, delete, or show.
#pragma once
#include <functional>
#include <string>

#include "klWindow.h"

// [ui] every member.
class TfrmPresets : public TWindow {
public:
  TfrmPresets();
  ~TfrmPresets() override;
  std::string PresetsFolder;  // with a trailing path delimiter
  std::string CurrentPreset;
  // PresetsFolder + the selected entry + ".kelvanep".
  std::string SelectedFile() const;
  // Covers Owner's client area but for a 16-pixel frame, shown modal over it; Done gets OK or Cancel.
  void ShowOver(TWindow& Owner, std::function<void(TModalResult)> Done);
};
