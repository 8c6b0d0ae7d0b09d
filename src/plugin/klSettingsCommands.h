// The settings as the menu and the editor change them: skin, zoom and lowest octave, each stored at
// once, a failed write told in a message box. [ui], on the settings part.
#pragma once
#include <cstdint>

class TVSTPluginBase;

class TSettingsCommands {
public:
  explicit TSettingsCommands(TVSTPluginBase& Plugin) : FPlugin(Plugin) {}  // [ui] with the module

  void Load();                         // [ui] at creation
  bool Save();                         // [ui] false (after its message box) when the file was not written
  void Write();                        // [ui] raises when the file cannot be written
  void SetStyle(int32_t V);            // [ui]
  void ChooseZoom(int32_t Zoom);       // [ui] the zoom item of the menu
  void SetLowestOctave(int32_t V);     // [ui]
  void ChooseSkin(int32_t Index);      // [ui] a skin item of the menu
  // [ui] Activates the skin of Style before the editor window is created; when that fails, the
  // "Load Skin" box (no owner) and the skin that was active stays.
  void ApplySkin();

private:
  TVSTPluginBase& FPlugin;
};
