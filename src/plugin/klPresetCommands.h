// The presets: the init preset, the menu's preset commands and the factory presets shipped beside
// the library. [ui], through the plug-in's stored state.
#pragma once
#include <string>

class TVSTPluginBase;

class TPresetCommands {
public:
  explicit TPresetCommands(TVSTPluginBase& Plugin) : FPlugin(Plugin) {}  // [ui] with the module

  std::string PresetFile(const std::string& Name) const;  // [any] PresetsFolder + Name + ".kelvanep"
  void LoadInitPreset();                                   // [ui] at creation and for "Init"
  void Init();                                             // [ui] menu "Init", asked first
  void LoadPreset();                                       // [ui] menu "Load Preset"
  void SavePreset();                                       // [ui] menu "Save Preset"
  void InstallFactoryPresetsOnce();  // [ui] at creation: a first start fills the presets folder it makes
  int FactoryPresetCount() const;    // [ui] presets shipped beside the library
  void RestoreFactoryPresets();      // [ui] menu "Restore Factory Presets"

private:
  void LoadPresetFile(const std::string& Path);                           // Load Preset with OK
  void SavePresetFile(const std::string& Name, const std::string& Path);  // Save Preset, once allowed

  TVSTPluginBase& FPlugin;
  std::string FFactoryPresetsFolder;
};
